// What the run says about each TIC file it deals with and about its start and its end: each
// event shown on the console (in screen_report's lines), counted in the run's state and written
// to the log, all three in one place, so that the sweep only decides what happened.
//
// Only what happened is counted. A line the log cannot take is said on standard error once,
// and no later line is written; the run's end then tells of it. Without a log nothing is
// logged, and no log line is even made.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/run_error.h"
#include "platform/file_system.h"
#include "platform/name_slot.h"
#include "run/run_options.h"

namespace tiksweep {

class Console;
class RunLog;
struct RunState;

class RunReport {
 public:
  // log may be nullptr: nothing is logged.
  RunReport(Console& console, RunState& state, const RunOptions& options, RunLog* log);
  RunReport(const RunReport&) = delete;
  RunReport& operator=(const RunReport&) = delete;

  // Where the log lies, as its opening found it; nullptr without a log.
  const FilePlace* logPlace() const;

  // The log's first line: which directory the run cleans (fileSystem's current one), and how.
  void started(FileSystem& fileSystem);

  // An unmatched TIC file is about to be deleted, or moved: shown before the request, so that
  // the screen tells what the run was doing whatever the request then does.
  void removing(const NameSlot& slot);
  // The outcomes of a removal shown by removing().
  void deleted(const NameSlot& slot);
  // movedAs: where the move put it.
  void moved(const NameSlot& slot, std::string_view movedAs);
  // Someone else removed it since the listing: counted as gone, not as removed.
  void gone(const NameSlot& slot);
  // The request failed with code; systemText holds the system's words, empty when it gave
  // none. Said on standard error and in the log, and the run's end tells that a removal failed.
  void failed(const NameSlot& slot, std::int16_t code, std::string_view systemText);

  // Unmatched, but spared: changed too lately to be an orphan.
  void tooNew(const NameSlot& slot);
  // Unmatched, but left alone: another program holds it open.
  void inUse(const NameSlot& slot);
  // A dry run's orphan, counted as a deletion would be.
  void orphaned(const NameSlot& slot);

  // The log's lines for a run the error stop ends, with the error stop's status; then the log
  // is given up: nothing more is written to it, and the next run need not wait for a key
  // pressed here.
  void stopped(const RunError& failure);
  // The log's lines for a run that came to its end with status: what of the report could not be
  // written, when something could not, and the end line with every count.
  void ended(int status);

 private:
  bool logging() const;
  void logLine(std::string_view text);

  Console& console_;
  RunState& state_;
  const RunOptions& options_;
  RunLog* log_;
};

// The log's lines for a run that could not start (its directory cannot be entered, its holding
// directory takes no move): why, and the end with its status, counted in the run's own words.
void logStartRefused(RunLog& log, std::string_view reason, int status,
                     SweepMode mode = SweepMode::deleting);

}  // namespace tiksweep
