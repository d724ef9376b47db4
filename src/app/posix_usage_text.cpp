/*
 * Supplies the wording of the help text that belongs to one kind of system, here with mv, find,
 * crontab and tmpfiles.d examples. The pieces are not texts of their own: usageText() in
 * program_texts.cpp fetches them through systemUsageParts() and sets each between two fixed
 * passages or at the end. A piece therefore has to begin and stop exactly where its neighbours
 * leave off, line ends and blank lines included. Nothing is computed here and no state changes.
 */
#include "app/usage_parts.h"

namespace tiksweep {

// The reference stays good after the call, because kParts has static storage and is built at
// compile time.
const UsageParts& systemUsageParts() {
  // The order of the strings decides where each lands in the help. The second starts inside the
  // bracket that usageText() leaves open after "left", so neither side can be reworded alone. In
  // find's pattern, \? prints a plain question mark and keeps two of them before a hyphen from
  // being read as a trigraph: the shell sees 20, then two, two and two question marks parted by
  // hyphens. A doubled backslash prints one, the shell's line continuation. Exit status 2 repeats
  // kCommandLineStatus by hand, so the two must change together.
  static constexpr UsageParts kParts{
      "--help | -h",
      "behind), then deletes every *.TIC file the keep list does not name. Names\n"
      "are compared byte for byte, so letter case matters. If no queue line names\n"
      "a TIC file, every TIC file is deleted; with no queue file, nothing is.\n"
      "\n"
      "Safe beside a working mailer: one run at a time per directory (a second\n"
      "one stops at once and changes nothing); a TIC file written less than the\n"
      "minimum age before the run started, or since, is never deleted and is shown\n"
      "as TOO NEW; a TIC file that a queue line names in any layout (a tab, a path\n"
      "with spaces, quotes, lower case) is never deleted either, though only the\n"
      "line rule's names are kept and shown; every queue file is read whole before\n"
      "the first deletion: one being rewritten is read again once it has stood\n"
      "still for half a second (or the minimum age, if shorter), and every queue\n"
      "file that appeared or changed during the run is read (a queue that keeps\n"
      "changing for three looks stops the run, and so does a queue file whose\n"
      "name is too long to keep, before anything is deleted). Not covered: a queue\n"
      "line written during the deletions that names a TIC file older than the\n"
      "minimum age, and a TIC file that a writer left open and idle for longer\n"
      "than the minimum age. A keep list that is a link, or has a second name, is\n"
      "refused.\n"
      "\n"
      "On a terminal it shows its progress full-screen; with output redirected, or\n"
      "TERM unset or dumb, it writes plain lines ended by CR LF.\n"
      "\n",
      "  -h, --help             show this help and exit\n",
      "Errors, each deletion or move that fails and a report that cannot be written\n"
      "told on standard error (after the full-screen report, when it is drawn on\n"
      "that same terminal). A log in the queue directory named like a TIC file, a\n"
      "queue file or the keep list is refused. NO_COLOR set draws the report\n"
      "without colours. In a shell, quote the keep list's name: 'Tiksweep.$$$'.\n"
      "\n"
      "A file moved with -m goes back when it is moved into the queue directory\n"
      "again (mv /var/spool/held/2026-12-25/5A1B0001.TIC /var/spool/outbound/).\n"
      "The moves keep the files' own dates; the day directories are what a purge\n"
      "goes by, such as this one of those older than 14 days:\n"
      "  find /var/spool/held -mindepth 1 -maxdepth 1 -type d \\\n"
      "      -name '20?\?-?\?-?\?' -mtime +14 -exec rm -r {} +\n"
      "or, by the time of each move, this line in /etc/tmpfiles.d/tiksweep.conf:\n"
      "  e /var/spool/held - - - 14d\n"
      "\n"
      "A scheduled run that mails only when something went wrong (in a crontab, as\n"
      "one line without the backslash):\n"
      "  /usr/local/bin/tiksweep -C /var/spool/outbound \\\n"
      "      --log=/var/log/tiksweep.log >/dev/null\n"
      "\n"
      "Exit status: 0 when the run did all its work (dry runs included); 1 after an\n"
      "error stop (see the report's last line or standard error), or when a deletion\n"
      "or move failed or the report or the log could not be written; 2 for a bad\n"
      "command line, a directory that cannot be entered, a log that cannot be used\n"
      "or a holding directory that takes no move (nothing touched). See\n"
      "tiksweep(1) for the line rule, the screen report, the errors and the limits.\n",
  };
  return kParts;
}

}  // namespace tiksweep
