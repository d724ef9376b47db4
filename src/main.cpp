// Parses the command line, builds the real platform and hands it to the run.
#include <cstdio>

#include "platform/command_line.h"
#include "platform/posix_file_system.h"
#include "platform/posix_terminal.h"
#include "run/run_driver.h"

int main(int argc, char* argv[]) {
  const tiksweep::CommandLine command = tiksweep::parseCommandLine(argc, argv);
  switch (command.action) {
    case tiksweep::CommandLine::Action::showHelp:
    case tiksweep::CommandLine::Action::showVersion:
      std::fputs(command.message.c_str(), stdout);
      return 0;
    case tiksweep::CommandLine::Action::refuse:
      std::fputs(command.message.c_str(), stderr);
      return tiksweep::kCommandLineStatus;
    case tiksweep::CommandLine::Action::run:
      break;
  }
  tiksweep::PosixFileSystem fileSystem;
  tiksweep::PosixTerminal terminal;
  tiksweep::RunOptions options;
  options.minimumAgeSeconds = command.minimumAgeSeconds;
  return tiksweep::runProgram(fileSystem, terminal, options);
}
