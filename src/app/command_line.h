// The command line. Without arguments the program runs; options may change how it runs;
// -h/--help and --version only print; anything else (an unknown option, a bad value, any
// operand) is refused before anything is touched, so that a stray argument can never start a
// deleting run.
//
// Options are read as GNU tools read them: short ones may be grouped ("-nC DIR") and take a
// value joined or as the next argument; long ones may be shortened to any unambiguous prefix
// and take a value after '=' or as the next argument; "--" ends the options; the first operand
// ends them too, and is refused.
#pragma once

#include <optional>
#include <string>

#include "run/run_options.h"

namespace tiksweep {

inline constexpr int kCommandLineStatus = 2;
inline constexpr int kMaxMinimumAgeSeconds = 86'400;

struct CommandLine {
  enum class Action { run, showHelp, showVersion, refuse };
  Action action = Action::run;
  // For showHelp and showVersion the text for standard output; for refuse the one line for
  // standard error, naming the argument; each ends with a newline.
  std::string message;
  // -n/--dry-run and --min-age=SECONDS (0 to kMaxMinimumAgeSeconds); the run's own defaults
  // when not given.
  RunOptions run;
  std::optional<std::string> directory;  // -C DIR, --directory=DIR
  std::optional<std::string> logFile;    // --log=FILE
  // -m DIR, --move-to=DIR, as given: relative to where the program was started.
  std::optional<std::string> holdingDirectory;
};

// Parses argv[1] to argv[argc - 1].
CommandLine parseCommandLine(int argc, char* argv[]);

// Parses the command line the program was started with, as the system gives it
// (platform/program_arguments.h: on Windows the wide command line, "/?" for help). An argument
// whose characters the names' code page cannot carry is refused, never changed.
CommandLine parseProgramCommandLine(int argc, char* argv[]);

}  // namespace tiksweep
