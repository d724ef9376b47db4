// The command line. Without arguments the program runs; options may change how it runs;
// -h/--help and --version only print; anything else (an unknown option, a bad value, any
// operand) is refused before anything is touched, so that a stray argument can never start a
// deleting run.
#pragma once

#include <optional>
#include <string>

namespace tiksweep {

inline constexpr int kCommandLineStatus = 2;
inline constexpr int kMaxMinimumAgeSeconds = 86'400;

struct CommandLine {
  enum class Action { run, showHelp, showVersion, refuse };
  Action action = Action::run;
  // For showHelp and showVersion the text for standard output; for refuse the one line for
  // standard error, naming the argument; each ends with a newline.
  std::string message;
  // --min-age=SECONDS, 0 to kMaxMinimumAgeSeconds; nothing when not given.
  std::optional<int> minimumAgeSeconds;
  bool dryRun = false;                   // -n, --dry-run
  std::optional<std::string> directory;  // -C DIR, --directory=DIR
  std::optional<std::string> logFile;    // --log=FILE
};

// Parses with getopt_long; argv[0] names the program in the messages.
CommandLine parseCommandLine(int argc, char* argv[]);

// Parses the command line the program was started with, as the system gives it
// (program_arguments.h: on Windows the wide command line, "/?" for help). An argument whose
// characters the names' code page cannot carry is refused, never changed.
CommandLine parseProgramCommandLine(int argc, char* argv[]);

}  // namespace tiksweep
