#include "run/run_driver.h"

#include "console/console.h"
#include "console/console_state.h"
#include "console/error_stop.h"
#include "console/file_lock.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_service_state.h"
#include "run/run_state.h"

namespace tiksweep {

namespace {

int cleaningRun(RunContext& run) {
  Console& console = run.console;
  showBanner(console);
  if (queuePhase(run) == QueueOutcome::emptyQueue) {
    showQueueEmpty(console);
    return endProgram(console, run.files);
  }
  if (ticSweep(run) == SweepOutcome::noTicFiles) {
    showNoTicFiles(console);
    return endProgram(console, run.files);
  }
  showTotals(console, run.state.ticCount, run.state.deletedCount, run.state.keptCount);
  return endProgram(console, run.files);
}

}  // namespace

int runProgram(FileSystem& fileSystem, Terminal& terminal, const RunOptions& options) {
  // Built first, so it is given up last, after every file of the run is closed.
  FileLock lock(fileSystem);
  Console console(terminal);
  OpenFileTable files(fileSystem);
  FileServiceState services(fileSystem);
  RunState state;
  RunContext run{console, files, services, lock, state, options};
  try {
    return cleaningRun(run);
  } catch (const RunError& failure) {
    return errorStop(console, files, failure);
  }
}

}  // namespace tiksweep
