/*
 * Holds the complete help text as one compile-time string and hands it out as a view, so asking
 * for it allocates nothing. The option names, the default minimum age of 60 seconds, its range of
 * 0 to 86400 and the exit statuses 0, 1 and 2 are spelt out by hand here, not taken from the code
 * that applies them, so a change to one of those has to be repeated in this text.
 */
#include "platform/usage_text.h"

namespace tiksweep {
namespace {

// Adjacent literals join into one array with nothing put between them, so each piece carries its
// own newline; without it, two lines of the help would run together. The view made from the array
// ends at the first zero byte, so none may stand inside the text.
constexpr char kUsage[] =
    "Usage: tiksweep [-n] [-C DIR] [--min-age=SECONDS] [--log=FILE]\n"
    "       tiksweep --help | -h\n"
    "       tiksweep --version\n"
    "\n"
    "Delete the orphaned TIC files of a mailer's outbound queue.\n"
    "\n"
    "It works on the queue directory: the current one, or DIR with -C.\n"
    "It reads every queue file (Q-*.*), writes the TIC file names their lines\n"
    "mention to the keep list Tiksweep.$$$ (rewritten by every run and left\n"
    "behind), then deletes every *.TIC file the keep list does not name. Names\n"
    "are compared byte for byte, so letter case matters. If no queue line names\n"
    "a TIC file, every TIC file is deleted; with no queue file, nothing is.\n"
    "\n"
    "Safe beside a working mailer: one run at a time per directory (a second\n"
    "one stops at once and changes nothing); a TIC file written less than the\n"
    "minimum age before the run started, or since, is never deleted and is shown\n"
    "as TOO NEW; before the first deletion every queue file that appeared or\n"
    "changed during the run is read (a queue whose changes still keep more TIC\n"
    "files after three looks stops the run, and so does a queue file whose name\n"
    "is too long to keep, before anything is deleted). Not covered: a queue line\n"
    "written during the deletions that names a TIC file older than the minimum\n"
    "age. A keep list that is a link, or has a second name, is refused.\n"
    "\n"
    "On a terminal it shows its progress full-screen; with output redirected, or\n"
    "TERM unset or dumb, it writes plain lines ended by CR LF.\n"
    "\n"
    "  -n, --dry-run          do the whole run, keep list included, but delete\n"
    "                         nothing: each TIC file that would go is shown as\n"
    "                         ORPHANED and counted as Number Orphaned\n"
    "  -C, --directory=DIR    work in DIR instead of the current directory\n"
    "      --min-age=SECONDS  keep every TIC file written less than SECONDS before\n"
    "                         the run started, or since (0 to 86400, default 60)\n"
    "      --log=FILE         append a line per deleted file, per failed deletion,\n"
    "                         per file too new and per run to FILE (named from\n"
    "                         where tiksweep was started, before -C), each with\n"
    "                         the local time\n"
    "  -h, --help             show this help and exit\n"
    "      --version          show the version and exit\n"
    "\n"
    "Errors, and each deletion that fails, are also told on standard error (not\n"
    "while the full-screen report is drawn on that same terminal).\n"
    "\n"
    "A scheduled run, from cron, that mails only when something went wrong:\n"
    "  tiksweep -C /var/spool/outbound --min-age=60 --log=/var/log/tiksweep.log >/dev/null\n"
    "\n"
    "Exit status: 0 after a normal end (dry runs included), 1 after an error stop\n"
    "(the run stopped; see the report's last line or standard error), 2 for a bad\n"
    "command line, a directory that cannot be entered or a log that cannot be\n"
    "opened (nothing touched). See tiksweep(1) for the line rule, the screen\n"
    "report, the errors and the limits.\n";

}  // namespace

// The conversion finds the length by scanning to the terminating zero, which the view leaves out.
// The array has static storage, so a caller may keep the view for the whole run without copying
// it.
std::string_view usageText() { return kUsage; }

}  // namespace tiksweep
