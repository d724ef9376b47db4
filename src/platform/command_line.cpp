#include "platform/command_line.h"

#include <getopt.h>

namespace tiksweep {

namespace {

constexpr char kProgramName[] = "tiksweep";

constexpr char kUsage[] =
    "Usage: tiksweep [--help] [--version]\n"
    "\n"
    "Removes orphaned TIC files from a mailer's outbound queue. Run it without arguments in the\n"
    "queue directory: it works in the current directory only. It reads every queue file\n"
    "(\"Q-*.*\"), keeps the TIC file names those files refer to, writes them to the keep-list\n"
    "file \"Tiksweep.$$$\" (left in the directory), and deletes every \"*.TIC\" file that no\n"
    "queue file names. Progress and totals are shown in the terminal, or as plain lines when\n"
    "output is redirected.\n"
    "\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Exit status: 0 after a normal end, 1 after an error stop (the report names the error),\n"
    "2 for a bad command line (nothing is touched).\n";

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
