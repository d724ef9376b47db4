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

// The log's line for a run that ended normally, after the files are closed.
int endAndLog(RunContext& run, const std::string& summary) {
  const int status = endProgram(run.console, run.files);
  logLine(run, summary);
  return status;
}

int cleaningRun(RunContext& run) {
  Console& console = run.console;
  const RunState& state = run.state;
  showBanner(console);
  if (queuePhase(run) == QueueOutcome::emptyQueue) {
    showQueueEmpty(console);
    return endAndLog(run, "run: the queue is empty, nothing deleted");
  }
  if (ticSweep(run) == SweepOutcome::noTicFiles) {
    showNoTicFiles(console);
    return endAndLog(run, "run: no TIC files, nothing deleted");
  }
  const bool dryRun = run.options.dryRun;
  showTotals(console, state.ticCount, state.deletedCount, state.keptCount, dryRun);
  // Left means left in place: the TIC files less those deleted (or, in a dry run, less those
  // that would have been) and those that were gone before their deletion.
  const int left = state.ticCount - state.deletedCount - state.goneCount;
  return endAndLog(run, std::string(dryRun ? "dry run: " : "run: ") +
                            std::to_string(state.ticCount) + " TIC files, " +
                            std::to_string(state.deletedCount) +
                            (dryRun ? " orphaned, " : " deleted, ") +
                            std::to_string(state.tooNewCount) + " too new, " +
                            std::to_string(left) + " left");
}

std::string stopLine(const RunError& failure) {
  std::string text = "stopped: " + std::to_string(failure.errorNumber()) + " ";
  text += messageText(failure.errorNumber());
  if (!failure.subject().empty()) text += " (" + failure.subject() + ")";
  if (!failure.reason().empty()) text += ": " + failure.reason();
  return text;
}

// The log's first line of a run: which directory it cleans, so that one log can serve many.
std::string startLine(FileSystem& fileSystem, const RunOptions& options) {
  std::string directory;
  if (!fileSystem.currentDirectory(directory).ok()) directory = "(the current directory)";
  return "start: " + directory + ", minimum age " + std::to_string(options.minimumAgeSeconds) +
         " s";
}

}  // namespace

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
    // Nothing more is logged, and the next run need not wait for a key pressed here.
    if (log != nullptr) log->close();
    return errorStop(console, files, failure, &lock);
  }
  // The work is done, but a scheduler must still learn of what went wrong on the way; each of
  // these was said on standard error.
  if (state.deletionFailed || state.logWriteFailed || console.reportFailed()) status = 1;
  return status;
}

}  // namespace tiksweep
