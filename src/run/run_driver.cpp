#include "run/run_driver.h"

#include "console/console.h"
#include "console/error_stop.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_service_state.h"
#include "run/queue_phase.h"
#include "run/run_report.h"
#include "run/run_state.h"
#include "run/tic_sweep.h"
#include "runfiles/file_lock.h"
#include "runfiles/run_log.h"

namespace tiksweep {

namespace {

// The normal ends, through endProgram; gives its status.
int cleaningRun(RunContext& run) {
  Console& console = run.console;
  const RunState& state = run.state;
  showBanner(console);
  if (queuePhase(run) == QueueOutcome::emptyQueue) {
    showQueueEmpty(console);
    return endProgram(console, run.files);
  }
  if (ticSweep(run) == SweepOutcome::noTicFiles) {
    showNoTicFiles(console);
    return endProgram(console, run.files);
  }
  showTotals(console, state.ticCount, state.deletedCount, state.keptCount,
             state.tooNewCount + state.inUseCount, sweepMode(run.options));
  return endProgram(console, run.files);
}

}  // namespace

int runProgram(FileSystem& fileSystem, Terminal& terminal, const RunOptions& options,
               RunLog* log) {
  // Built first, so it is given up last, after every file of the run is closed.
  FileLock lock(fileSystem);
  Console console(terminal);
  OpenFileTable files(fileSystem);
  FileServiceState services(fileSystem);
  RunState state;
  RunReport report(console, state, options, log);
  RunContext run{console, files, services, lock, state, options, report};
  report.started(fileSystem);
  int status = 0;
  try {
    status = cleaningRun(run);
  } catch (const RunError& failure) {
    report.stopped(failure);
    return errorStop(console, files, failure, &lock);
  }
  // The work is done, but a scheduler must still learn of what went wrong on the way; each of
  // these was said on standard error.
  if (state.deletionFailed || state.logWriteFailed || console.reportFailed()) status = 1;
  report.ended(status);
  // A last line that could not be written changes the end it tells of.
  if (state.logWriteFailed) status = 1;
  return status;
}

}  // namespace tiksweep
