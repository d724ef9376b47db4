#include "platform/command_line.h"

#include <getopt.h>

namespace tiksweep {

namespace {

constexpr char kProgramName[] = "tiksweep";

constexpr char kUsage[] =
    "Usage: tiksweep\n"
    "       tiksweep --help | -h\n"
    "       tiksweep --version\n"
    "\n"
    "Delete the orphaned TIC files of a mailer's outbound queue.\n"
    "\n"
    "Run it without arguments in the queue directory; it works on the\n"
    "current directory only. It reads every queue file (Q-*.*), writes the TIC\n"
    "file names their lines mention to the keep list Tiksweep.$$$ (rewritten by\n"
    "every run and left behind), then deletes every *.TIC file the keep list\n"
    "does not name. Names are compared byte for byte, so letter case matters.\n"
    "If no queue line names a TIC file, every TIC file is deleted; with no\n"
    "queue file, nothing is.\n"
    "\n"
    "On a terminal it shows its progress full-screen; with output redirected, or\n"
    "TERM unset or dumb, it writes plain lines ended by CR LF.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after a normal end, 1 after an error stop, 2 for a bad command\n"
    "line (nothing touched). See tiksweep(1) for the line rule, the screen report,\n"
    "the errors and the limits.\n";

enum : int { kVersionOption = 1000 };

}  // namespace

CommandLine parseCommandLine(int argc, char* argv[]) {
  static const option kOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, kVersionOption},
      {nullptr, 0, nullptr, 0},
  };
  // getopt_long keeps its place between calls; 0 makes it start afresh. Its own messages are
  // off so that exactly one line names what was refused.
  optind = 0;
  opterr = 0;
  bool help = false;
  bool version = false;
  for (;;) {
    const int option = getopt_long(argc, argv, "+h", kOptions, nullptr);
    if (option == -1) break;
    if (option == 'h') {
      help = true;
    } else if (option == kVersionOption) {
      version = true;
    } else {
      // A refused long option is the whole argument just taken (optopt then holds the option's
      // value, not what was typed); a refused short option is the letter in optopt.
      const std::string taken = optind > 0 && optind <= argc ? argv[optind - 1] : "";
      const std::string named = taken.rfind("--", 0) == 0
                                    ? taken
                                    : std::string("-") + static_cast<char>(optopt);
      return {CommandLine::Action::refuse,
              std::string(kProgramName) + ": unrecognized option '" + named +
                  "' (try 'tiksweep --help')\n"};
    }
  }
  if (optind < argc) {
    return {CommandLine::Action::refuse, std::string(kProgramName) + ": unexpected argument '" +
                                             argv[optind] + "' (it takes none; try 'tiksweep --help')\n"};
  }
  if (help) return {CommandLine::Action::showHelp, kUsage};
  if (version) return {CommandLine::Action::showVersion, std::string("tiksweep ") + TIKSWEEP_VERSION + "\n"};
  return {};
}

}  // namespace tiksweep
