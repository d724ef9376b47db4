#include "run/tic_sweep.h"

#include <cstdint>
#include <string>

#include "console/run_error.h"
#include "fileservices/file_services.h"
#include "run/change_times.h"
#include "run/file_service_errors.h"
#include "run/keep_list_search.h"
#include "run/name_list.h"
#include "run/queue_look.h"
#include "run/queue_phase.h"
#include "run/run_report.h"

namespace tiksweep {
namespace {

// Listings of the TIC files that may find more than their count before the sweep goes on with
// what the last one found.
constexpr int kTicListings = 3;

void loadKeepList(FileServiceState& services, RunState& state) {
  state.keepList.size(state.keptCount, "kept names");
  std::int16_t handle = -1;
  fileOpen(services, state.keepListName, handle);
  stopOnFileError(services, state.keepListName);
  const std::int32_t count = static_cast<std::int32_t>(state.keptCount) * NameSlot::kSize;
  fileRead(services, handle, state.keepList.data(), count);
  const std::int16_t readCode = getFileError(services);
  const RequestStatus readFailure = services.failure;
  // Only read through: a close that fails cannot lose what was read, and the read's own
  // failure, if any, is the one to tell.
  fileClose(services, handle);
  if (readCode != 0)
    throw RunError(readCode, SourceLocation::current(), state.keepListName,
                   std::string(readFailure.words()));
}

// A TIC file the mailer makes between the count and the listing may push an old one out of
// the listing; counting and listing again gives every old one its turn in this run. Gives
// false when there is none to list.
bool listTicFiles(FileServiceState& services, RunState& state) {
  for (int listing = 1;; ++listing) {
    state.ticCount = fileCount(services, kTicPattern);
    stopOnFileError(services, kTicPattern);
    if (state.ticCount == 0) return false;
    state.directoryListing.size(state.ticCount, "TIC files");
    const bool moreThanCounted =
        fileList(services, kTicPattern, state.directoryListing.data(), state.ticCount);
    if (!moreThanCounted || listing == kTicListings) return true;
  }
}

// The run's start moved back by the minimum age: a file changed at or after it is new.
FileTime newFileMoment(FileTime runStart, const RunOptions& options) {
  runStart.seconds -= options.minimumAgeSeconds;
  return runStart;
}

// The code the file services leave for a file that another program holds without sharing its
// deletion.
constexpr std::int16_t kFileInUse = conditionTable[condition::kSharingViolation];

// Deletes what fileOpenForDelete opened, or moves it to the holding directory, or gives the
// code with which the opening failed. movedAs receives where a move put it.
std::int16_t removeOpened(FileServiceState& services, const RunOptions& options,
                          RemovalTarget& target, std::int16_t openCode, std::string& movedAs) {
  if (openCode != 0) return openCode;
  if (sweepMode(options) == SweepMode::moving)
    fileMoveOpened(services, target, options.holdingDirectory, movedAs);
  else
    fileDeleteOpened(services, target);
  return getFileError(services);
}

// The file is opened for its deletion first, so that a file in use or one that a name leads
// to elsewhere is told before anything is shown; the deletion line stands before the deletion
// itself.
void deleteTicFile(FileServiceState& services, const RunOptions& options, RunReport& report,
                   const NameSlot& slot) {
  RemovalTarget target;
  fileOpenForDelete(services, slot, target);
  const std::int16_t openCode = getFileError(services);
  // A file that another program (the mailer) is working with is no orphan of its queue yet: it
  // is left, as a file too new is, and the next run looks at it again.
  if (openCode == kFileInUse) return report.inUse(slot);
  // A name that leads out of its own file is passed over, as a name the listing cannot
  // address is: nothing is shown, counted or logged.
  if (openCode == 0 && target.elsewhere) return;
  report.removing(slot);
  std::string movedAs;
  const std::int16_t code = removeOpened(services, options, target, openCode, movedAs);
  if (code == 0) {
    if (sweepMode(options) == SweepMode::moving) return report.moved(slot, movedAs);
    return report.deleted(slot);
  }
  // A slot the listing left unwritten names no file: there was nothing to delete.
  if (slot.unwritten()) return;
  // Gone since the listing: the mailer sent it and removed it with its queue file. Nothing is
  // left to delete and nothing failed.
  if (code == error_number::kFileNotFound) return report.gone(slot);
  report.failed(slot, code, services.failure.words());
}

// An unmatched TIC file: spared when it is too new to be an orphan, else deleted, or in a dry
// run shown as the orphan it is.
void sweepUnmatched(FileServiceState& services, const RunOptions& options, RunReport& report,
                    const FileTime& runStart, const NameSlot& slot, const FileTime& newFiles) {
  // A file the mailer may still be writing, or wrote after the queue was read, is no orphan.
  if (!slot.unwritten() && changedAtOrAfter(services, slot, newFiles, runStart))
    return report.tooNew(slot);
  if (!options.dryRun) return deleteTicFile(services, options, report, slot);
  // A slot the listing left unwritten names no file, so no orphan either.
  if (slot.unwritten()) return;
  report.orphaned(slot);
}

}  // namespace

SweepOutcome ticSweep(RunContext& run) {
  RunState& state = run.state;
  if (state.keptCount > 0) loadKeepList(run.services, state);
  if (!listTicFiles(run.services, state)) return SweepOutcome::noTicFiles;

  state.keptNames.append(state.keepList.slotsFrom(1));
  const FileTime newFiles = newFileMoment(state.runStart, run.options);
  bool queueRead = false;
  for (std::int16_t i = 1; i <= state.ticCount; ++i) {
    const NameSlot& slot = state.directoryListing.slot(i);
    if (isProtected(state, slot)) continue;
    // Before anything is done about an unmatched file, the queue is brought up to date: a
    // queue file changed since it was read may name this one.
    if (!queueRead) {
      readChangedQueue(run);
      queueRead = true;
      if (isProtected(state, slot)) continue;
    }
    sweepUnmatched(run.services, run.options, run.report, state.runStart, slot, newFiles);
  }
  return SweepOutcome::swept;
}

}  // namespace tiksweep
