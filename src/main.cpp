// Parses the command line, builds the real platform and hands it to the run.
#include <cstdio>

#include "platform/command_line.h"
#include "platform/native_platform.h"
#include "run/run_driver.h"

int main(int argc, char* argv[]) {
  const tiksweep::CommandLine command = tiksweep::parseCommandLine(argc, argv);
  switch (command.action) {
    case tiksweep::CommandLine::Action::showHelp:
    case tiksweep::CommandLine::Action::showVersion:
      std::fputs(command.message.c_str(), stdout);
      return 0;
    // A refusal goes to standard error and ends with status 2, so a script can tell it from help
    // or version text, which ends with 0.
    case tiksweep::CommandLine::Action::refuse:
      std::fputs(command.message.c_str(), stderr);
      return tiksweep::kCommandLineStatus;
    // Only this action leaves the switch; the others return before the file system and the
    // terminal are made.
    case tiksweep::CommandLine::Action::run:
      break;
  }
  const auto fileSystem = tiksweep::makeNativeFileSystem();
  const auto terminal = tiksweep::makeNativeTerminal();
  tiksweep::RunOptions options;
  options.minimumAgeSeconds = command.minimumAgeSeconds;
  return tiksweep::runProgram(*fileSystem, *terminal, options);
}
