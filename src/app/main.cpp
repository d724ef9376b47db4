// Parses the command line, builds the real platform, opens the log and enters the directory the
// command line names, then hands it all to the run.
#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "platform/native_platform.h"
#include "platform/program_output.h"
#include "platform/standard_error.h"
#include "run/holding_directory.h"
#include "run/log_check.h"
#include "run/run_driver.h"
#include "run/run_report.h"
#include "runfiles/run_log.h"

namespace {

// A refusal that cannot be written has nobody left to tell; the status still says it.
int refuse(const std::string& line) {
  (void)tiksweep::writeTextToStandardError("tiksweep: " + line + "\n");
  return tiksweep::kCommandLineStatus;
}

}  // namespace

int main(int argc, char* argv[]) {
  const tiksweep::CommandLine command = tiksweep::parseProgramCommandLine(argc, argv);
  switch (command.action) {
    case tiksweep::CommandLine::Action::showHelp:
    case tiksweep::CommandLine::Action::showVersion:
      // A text that never arrived is no success: a script reading it must learn so.
      if (const auto failure = tiksweep::writeProgramText(command.message)) {
        (void)tiksweep::writeTextToStandardError("tiksweep: write error: " + *failure + "\n");
        return 1;
      }
      return 0;
    case tiksweep::CommandLine::Action::refuse:
      (void)tiksweep::writeTextToStandardError(command.message);  // as in refuse()
      return tiksweep::kCommandLineStatus;
    case tiksweep::CommandLine::Action::run:
      break;
  }
  // The file platform first: it holds the standard streams' numbers before anything is opened.
  const auto fileSystem = tiksweep::makeNativeFileSystem();
  const auto system = tiksweep::makeNativeSystem();
  tiksweep::RunLog log(*fileSystem, *system);
  // The log's name is taken from where the program was started, as with make -C, so it is
  // opened before the directory changes; either failure touches nothing of the queue.
  if (command.logFile) {
    // A log the run would read, write into or delete is no log.
    if (const auto refusal = tiksweep::openRunLog(log, *fileSystem, *command.logFile,
                                                  command.directory.value_or(".")))
      return refuse(*refusal);
  }
  // A run refused before it started touches nothing; a log that was asked for learns why.
  const auto refuseStart = [&log](const std::string& why, tiksweep::SweepMode mode) {
    if (log.isOpen()) tiksweep::logStartRefused(log, why, tiksweep::kCommandLineStatus, mode);
    return refuse(why);
  };
  // Taken from where the program was started, as the log's name is.
  std::string holding;
  if (const auto named = command.holdingDirectory
                             ? fileSystem->fullName(*command.holdingDirectory, holding)
                             : tiksweep::RequestStatus::success();
      !named.ok()) {
    return refuseStart("cannot move to '" + *command.holdingDirectory +
                           "': " + named.wordsOr("it cannot be named"),
                       tiksweep::SweepMode::moving);
  }
  if (const auto entered = command.directory ? fileSystem->changeDirectory(*command.directory)
                                             : tiksweep::RequestStatus::success();
      !entered.ok()) {
    return refuseStart("cannot change to the directory '" + *command.directory +
                           "': " + entered.wordsOr("it cannot be used"),
                       tiksweep::SweepMode::deleting);
  }
  tiksweep::RunOptions options = command.run;
  if (command.holdingDirectory) {
    // A run that cannot keep what it removes removes nothing: it is refused before the queue
    // is touched.
    const tiksweep::HoldingPlace place =
        tiksweep::prepareHolding(*fileSystem, *system, holding, options.dryRun);
    if (!place.refusal.empty()) return refuseStart(place.refusal, tiksweep::sweepMode(options));
    options.holdingDirectory = place.dated;
  }
  const auto terminal = tiksweep::makeNativeTerminal();
  return tiksweep::runProgram(*fileSystem, *terminal, options, command.logFile ? &log : nullptr);
}
