/*
 * Supplies the Windows wording for the four parts of the help text that vary by system. They sit
 * in one constant table, and the caller gets a reference to it, so nothing is built or copied at
 * run time. The description starts in the middle of a sentence, and each part but the first
 * carries its own line ends, so the pieces read properly only when joined to the shared text at
 * the right places. The wording restates behaviour decided elsewhere, such as the exit status
 * errorStop returns and the key wait that depends on personAtTerminal; a change there needs a
 * change here.
 */
#include "app/usage_parts.h"

namespace tiksweep {

// The returned reference stays valid until the program ends, because the table and the literals
// its views point to have static storage. Without static on the table, the reference would dangle
// as soon as the function returned.
const UsageParts& systemUsageParts() {
  // The initialisers fill the members by position: helpForms, description, helpOption, afterwords.
  // Adjacent literals join into one, so the comma after a part's last literal is what ends that
  // part; dropping one would merge two parts, shift the later ones and leave afterwords empty, and
  // would normally still compile. Joining adds no line end, so each printed line needs its own \n.
  // In the schtasks example \\\" in the source prints as \", which keeps the inner quotes inside
  // the /tr argument.
  static constexpr UsageParts kParts{
      "--help | -h | /?",
      "behind), then deletes every *.TIC file the keep list does not name. Letter\n"
      "case is ignored, as Windows ignores it: a line naming 5a1b0001.TIC keeps\n"
      "5A1B0001.TIC, and so for accented letters too. If no queue line names a\n"
      "TIC file, every TIC file is deleted; with no queue file, nothing is.\n"
      "\n"
      "Names are read and shown in the system's OEM code page (not what chcp sets;\n"
      "437 on most PCs), the one the mailer writes its queue files in. A file whose\n"
      "name that code page cannot hold, or that Windows cannot use (a name holding\n"
      "\\ / : * ? \" < > |, one ending in a dot or a space, a device name such as\n"
      "CON or NUL.TIC), as a share may hold, is never touched; a queue file so\n"
      "named stops the run.\n"
      "\n"
      "Safe beside a working mailer: one run at a time per directory, also from\n"
      "Windows and Linux machines that share it (a second one stops at once and\n"
      "changes nothing); a TIC file written less than the minimum age before the\n"
      "run started, or since, is never deleted and is shown as TOO NEW; a TIC file\n"
      "that a queue line names in any layout (a tab, a path with spaces, quotes)\n"
      "is never deleted either, though only the line rule's names are kept and\n"
      "shown; every queue file is read whole before the first deletion: one being\n"
      "rewritten is read again once it has stood still for half a second (or the\n"
      "minimum age, if shorter), and every queue file that appeared or changed\n"
      "during the run is read (a queue that keeps changing for three looks stops\n"
      "the run, and so does a queue file whose name is too long to keep, before\n"
      "anything is deleted). Not covered: a queue line written during the\n"
      "deletions that names a TIC file older than the minimum age, and a TIC file\n"
      "that a writer left open and idle for longer than the minimum age. A keep\n"
      "list that is a link, or has a second name, is refused.\n"
      "\n"
      "In a console window it shows its progress full-screen; with its output\n"
      "redirected it writes plain lines ended by CR LF. The only key it waits for\n"
      "comes after an error stop, and only when a person at a visible console can\n"
      "answer it: never with its input or output redirected, and never from the\n"
      "Task Scheduler as below, nor in a task run whether its user is logged on\n"
      "or not, whose console nobody sees.\n"
      "\n",
      "  -h, --help, /?         show this help and exit\n",
      "Errors, each deletion that fails and a report that cannot be written are also\n"
      "told on standard error (after the full-screen report, when it is drawn in\n"
      "that same console). A log in the queue directory named like a TIC file, a\n"
      "queue file or the keep list is refused. NO_COLOR set draws the report\n"
      "without colours.\n"
      "\n"
      "A scheduled run every hour from the Task Scheduler, beside a live mailer,\n"
      "through cmd /c, which alone can redirect its input and output to NUL (in\n"
      "cmd.exe or a batch file, ^ at the end of a line joins the next line to it,\n"
      "and ^< and ^> pass the signs on to the task):\n"
      "  schtasks /create /tn Tiksweep /sc hourly ^\n"
      "    /tr \"cmd /c \\\"C:\\Tools\\tiksweep.exe -C D:\\DB\\OUTBOUND ^\n"
      "    --min-age=60 --log=D:\\DB\\tiksweep.log ^<NUL ^>NUL\\\"\"\n"
      "\n"
      "Exit status, in %ERRORLEVEL% after the run: 0 when the run did all its work\n"
      "(dry runs included); 1 after an error stop (see the report's last line or\n"
      "standard error), or when a deletion failed or the report or the log could\n"
      "not be written; 2 for a bad command line, a directory that cannot be entered\n"
      "or a log that cannot be used (nothing touched). In a batch file,\n"
      "\"if errorlevel 1\" holds for 1 and for 2:\n"
      "  C:\\Tools\\tiksweep.exe -C D:\\DB\\OUTBOUND --log=D:\\DB\\tiksweep.log > NUL\n"
      "  if errorlevel 1 echo tiksweep ended with status %ERRORLEVEL%\n"
      "See tiksweep.txt for the line rule, the screen report, the errors and the\n"
      "limits.\n",
  };
  return kParts;
}

}  // namespace tiksweep
