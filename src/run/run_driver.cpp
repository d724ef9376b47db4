#include "run/run_driver.h"

#include <optional>
#include <string>

#include "console/console.h"
#include "console/error_stop.h"
#include "console/file_lock.h"
#include "console/run_error.h"
#include "console/run_log.h"
#include "console/sequential_files.h"
#include "fileservices/file_service_state.h"
#include "run/queue_phase.h"
#include "run/run_state.h"
#include "run/tic_sweep.h"

namespace tiksweep {

namespace {

// Every count of the run and its exit status, in the log's last line of every run: one form
// for every end, so a script reads it alike after a sweep, an empty queue or a stop.
std::string endLine(const RunState& state, SweepMode mode, int status) {
  // Left means left in place: the TIC files less those deleted (or, in a dry run, less those
  // that would have been) and those that were gone before their deletion.
  const int left = state.ticCount - state.deletedCount - state.goneCount;
  return "end: " + std::to_string(state.ticCount) + " TIC files, " +
         std::to_string(state.deletedCount) +
         (mode == SweepMode::dryRun   ? " orphaned, "
          : mode == SweepMode::moving ? " moved, "
                                      : " deleted, ") +
         std::to_string(state.tooNewCount) + " too-new, " + std::to_string(state.inUseCount) +
         " in-use, " + std::to_string(state.failedCount) + " failed, " + std::to_string(left) +
         " left, status " + std::to_string(status);
}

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

std::string stopLine(const RunError& failure) {
  std::string text = "stopped: " + std::to_string(failure.errorNumber()) + " ";
  text += messageText(failure.errorNumber());
  if (!failure.subject().empty()) text += " (" + failure.subject() + ")";
  if (!failure.reason().empty()) text += ": " + failure.reason();
  return text;
}

// The log's first line of a run: which directory it cleans, so that one log can serve many,
// and how.
std::string startLine(FileSystem& fileSystem, const RunOptions& options) {
  std::string directory;
  if (!fileSystem.currentDirectory(directory).ok()) directory = "(the current directory)";
  std::string how = "deleting";
  if (options.dryRun)
    how = "dry run";
  else if (!options.holdingDirectory.empty())
    how = "moving to " + options.holdingDirectory;
  return "start: " + directory + ", minimum age " + std::to_string(options.minimumAgeSeconds) +
         " s, " + how;
}

}  // namespace

void logStartRefused(RunLog& log, std::string_view reason, int status, SweepMode mode) {
  // Nothing was touched and there is nobody else to tell: the refusal is on standard error.
  (void)log.line("stopped: " + std::string(reason));
  (void)log.line(endLine(RunState{}, mode, status));
}

void logLine(RunContext& run, std::string_view text) {
  if (run.log == nullptr || run.state.logWriteFailed) return;
  if (const std::optional<std::string> failed = run.log->line(text)) {
    run.state.logWriteFailed = true;
    consoleDiagnostic(run.console, "cannot write to the log " + run.log->name() + ": " + *failed);
  }
}

int runProgram(FileSystem& fileSystem, Terminal& terminal, const RunOptions& options,
               RunLog* log) {
  // Built first, so it is given up last, after every file of the run is closed.
  FileLock lock(fileSystem);
  Console console(terminal);
  OpenFileTable files(fileSystem);
  FileServiceState services(fileSystem);
  RunState state;
  RunContext run{console, files, services, lock, state, options, log};
  if (log != nullptr) logLine(run, startLine(fileSystem, options));
  int status = 0;
  try {
    status = cleaningRun(run);
  } catch (const RunError& failure) {
    logLine(run, stopLine(failure));
    logLine(run, endLine(state, sweepMode(options), kErrorStopStatus));
    // Nothing more is logged, and the next run need not wait for a key pressed here.
    if (log != nullptr) log->close();
    return errorStop(console, files, failure, &lock);
  }
  if (console.reportFailed()) logLine(run, "failed report: " + console.reportFailure());
  // The work is done, but a scheduler must still learn of what went wrong on the way; each of
  // these was said on standard error.
  if (state.deletionFailed || state.logWriteFailed || console.reportFailed()) status = 1;
  logLine(run, endLine(state, sweepMode(options), status));
  // A last line that could not be written changes the end it tells of.
  if (state.logWriteFailed) status = 1;
  return status;
}

}  // namespace tiksweep
