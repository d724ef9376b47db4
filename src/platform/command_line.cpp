#include "platform/command_line.h"

#include <getopt.h>

#include <utility>

namespace tiksweep {

namespace {

constexpr char kProgramName[] = "tiksweep";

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

enum : int { kVersionOption = 1000, kMinimumAgeOption, kLogOption };

CommandLine only(CommandLine::Action action, std::string message) {
  CommandLine command;
  command.action = action;
  command.message = std::move(message);
  return command;
}

CommandLine refusal(const std::string& what) {
  return only(CommandLine::Action::refuse,
              std::string(kProgramName) + ": " + what + " (try 'tiksweep --help')\n");
}

// Decimal digits only, so that "60s", "-1", " 60" or "0x3C" are refused rather than guessed at.
bool parseSeconds(const char* text, int& seconds) {
  if (text == nullptr || *text == '\0') return false;
  long value = 0;
  for (const char* c = text; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return false;
    value = value * 10 + (*c - '0');
    if (value > kMaxMinimumAgeSeconds) return false;
  }
  seconds = static_cast<int>(value);
  return true;
}

}  // namespace

CommandLine parseCommandLine(int argc, char* argv[]) {
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {"min-age", required_argument, nullptr, kMinimumAgeOption},
      {"dry-run", no_argument, nullptr, 'n'},
      {"directory", required_argument, nullptr, 'C'},
      {"log", required_argument, nullptr, kLogOption},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long keeps its place between calls; 0 makes it start afresh. Its own messages are
  // off so that exactly one line names what was refused; the leading ':' tells a missing value
  // apart from an unknown option.
  optind = 0;
  opterr = 0;
  bool help = false;
  bool version = false;
  CommandLine command;
  for (;;) {
    const int option = getopt_long(argc, argv, "+:hnC:", kOptions, nullptr);
    if (option == -1) break;
    // The argument just taken, as typed.
    const std::string taken = optind > 0 && optind <= argc ? argv[optind - 1] : "";
    if (option == 'h') {
      help = true;
    } else if (option == kVersionOption) {
      version = true;
    } else if (option == 'n') {
      command.dryRun = true;
    } else if (option == 'C' || option == kLogOption) {
      if (*optarg == '\0') {
        // What was typed when it was the option itself ("--log="); else the option's letter.
        const std::string named = taken.rfind("--", 0) == 0 ? taken
                                  : option == 'C'            ? std::string("-C")
                                                             : std::string("--log");
        return refusal("option '" + named + "' needs a " +
                       (option == 'C' ? "directory" : "file name"));
      }
      (option == 'C' ? command.directory : command.logFile) = optarg;
    } else if (option == kMinimumAgeOption) {
      int seconds = 0;
      if (!parseSeconds(optarg, seconds))
        return refusal("invalid --min-age '" + std::string(optarg) +
                       "': give whole seconds from 0 to 86400");
      command.minimumAgeSeconds = seconds;
    } else if (option == ':') {
      // A short option missing its value is the letter in optopt; a long one, what was typed.
      const std::string named =
          taken.rfind("--", 0) == 0 ? taken : std::string("-") + static_cast<char>(optopt);
      return refusal("option '" + named + "' needs a value");
    } else {
      // A refused long option is the whole argument just taken (optopt then holds the option's
      // value, not what was typed); a refused short option is the letter in optopt.
      const std::string named = taken.rfind("--", 0) == 0
                                    ? taken
                                    : std::string("-") + static_cast<char>(optopt);
      return refusal("unrecognized option '" + named + "'");
    }
  }
  if (optind < argc)
    return refusal("unexpected argument '" + std::string(argv[optind]) + "': it takes options only");
  if (help) return only(CommandLine::Action::showHelp, kUsage);
  if (version)
    return only(CommandLine::Action::showVersion, std::string("tiksweep ") + TIKSWEEP_VERSION + "\n");
  return command;
}

}  // namespace tiksweep
