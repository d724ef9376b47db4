// The command line. The program takes no arguments: without any it runs; -h/--help and
// --version only print; anything else is refused before anything is touched, so that a stray
// argument can never start a deleting run.
#pragma once

#include <string>

namespace tiksweep {

inline constexpr int kCommandLineStatus = 2;

struct CommandLine {
  enum class Action { run, showHelp, showVersion, refuse };
  Action action = Action::run;
  // For showHelp and showVersion the text for standard output; for refuse the one line for
  // standard error, naming the argument; each ends with a newline.
  std::string message;
};

// Parses with getopt_long; argv[0] names the program in the messages.
CommandLine parseCommandLine(int argc, char* argv[]);

}  // namespace tiksweep
