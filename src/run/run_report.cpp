#include "run/run_report.h"

#include <optional>

#include "console/console.h"
#include "console/error_stop.h"
#include "run/counter.h"
#include "run/run_state.h"
#include "run/screen_report.h"
#include "runfiles/run_log.h"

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
  const SweepMode mode = sweepMode(options);
  const std::string how = mode == SweepMode::dryRun   ? "dry run"
                          : mode == SweepMode::moving ? "moving to " + options.holdingDirectory
                                                      : "deleting";
  return "start: " + directory + ", minimum age " + std::to_string(options.minimumAgeSeconds) +
         " s, " + how;
}

}  // namespace

RunReport::RunReport(Console& console, RunState& state, const RunOptions& options, RunLog* log)
    : console_(console), state_(state), options_(options), log_(log) {}

const FilePlace* RunReport::logPlace() const { return log_ != nullptr ? &log_->place() : nullptr; }

bool RunReport::logging() const { return log_ != nullptr && !state_.logWriteFailed; }

void RunReport::logLine(std::string_view text) {
  if (!logging()) return;
  if (const std::optional<std::string> failed = log_->line(text)) {
    state_.logWriteFailed = true;
    consoleDiagnostic(console_, "cannot write to the log " + log_->name() + ": " + *failed);
  }
}

void RunReport::started(FileSystem& fileSystem) {
  // Asking for the directory is a request of its own, made only for a log that takes it.
  if (log_ != nullptr) logLine(startLine(fileSystem, options_));
}

void RunReport::removing(const NameSlot& slot) {
  if (sweepMode(options_) == SweepMode::moving)
    showMoving(console_, slot);
  else
    showDeletion(console_, slot);
}

void RunReport::deleted(const NameSlot& slot) {
  countOne(state_.deletedCount);
  if (logging()) logLine("deleted " + std::string(slot.name()));
}

void RunReport::moved(const NameSlot& slot, std::string_view movedAs) {
  countOne(state_.deletedCount);
  if (logging()) logLine("moved " + std::string(slot.name()) + " " + std::string(movedAs));
}

void RunReport::gone(const NameSlot& slot) {
  countOne(state_.goneCount);
  if (logging()) logLine("gone " + std::string(slot.name()));
}

void RunReport::failed(const NameSlot& slot, std::int16_t code, std::string_view systemText) {
  state_.deletionFailed = true;
  countOne(state_.failedCount);
  const std::string name(slot.name());
  const std::string reason = systemText.empty() ? std::string(messageText(code))
                                                : std::string(systemText);
  consoleDiagnostic(console_, (sweepMode(options_) == SweepMode::moving
                                   ? "cannot move " + name + " to " + options_.holdingDirectory
                                   : "cannot delete " + name) +
                                  ": " + reason);
  logLine("failed " + name + ": " + reason);
}

void RunReport::tooNew(const NameSlot& slot) {
  showTooNew(console_, slot);
  countOne(state_.tooNewCount);
  if (logging()) logLine("too-new " + std::string(slot.name()));
}

void RunReport::inUse(const NameSlot& slot) {
  showInUse(console_, slot);
  countOne(state_.inUseCount);
  if (logging()) logLine("in-use " + std::string(slot.name()));
}

void RunReport::orphaned(const NameSlot& slot) {
  showOrphan(console_, slot);
  countOne(state_.deletedCount);
  if (logging()) logLine("orphaned " + std::string(slot.name()));
}

void RunReport::stopped(const RunError& failure) {
  logLine(stopLine(failure));
  logLine(endLine(state_, sweepMode(options_), kErrorStopStatus));
  if (log_ != nullptr) log_->close();
}

void RunReport::ended(int status) {
  if (console_.reportFailed()) logLine("failed report: " + console_.reportFailure());
  logLine(endLine(state_, sweepMode(options_), status));
}

void logStartRefused(RunLog& log, std::string_view reason, int status, SweepMode mode) {
  // Nothing was touched and there is nobody else to tell: the refusal is on standard error.
  (void)log.line("stopped: " + std::string(reason));
  (void)log.line(endLine(RunState{}, mode, status));
}

}  // namespace tiksweep
