#include "run/tic_sweep.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/error_stop.h"
#include "console/run_error.h"
#include "fileservices/file_services.h"
#include "run/counter.h"
#include "run/file_service_errors.h"
#include "run/keep_list_search.h"
#include "run/name_list.h"
#include "run/queue_phase.h"
#include "run/screen_report.h"

namespace tiksweep {
namespace {

// A slot's name, without the spaces that fill the slot.
std::string_view nameIn(std::string_view slot) {
  return slot.substr(0, slot.find_last_not_of(' ') + 1);
}

void loadKeepList(RunContext& run) {
  RunState& state = run.state;
  state.keepList.size(state.keptCount);
  std::int16_t handle = -1;
  fileOpen(run.services, kKeepListFileName, handle);
  stopOnFileError(run.services, kKeepListFileName);
  const std::int32_t count = static_cast<std::int32_t>(state.keptCount) * NameSlot::kSize;
  fileRead(run.services, handle, state.keepList.data(), count);
  const std::int16_t readCode = getFileError(run.services);
  const std::string readText = run.services.failureText;
  fileClose(run.services, handle);
  if (readCode != 0)
    throw RunError(readCode, SourceLocation::current(), kKeepListFileName, readText);
}

// A slot that the listing left unwritten holds twelve zero bytes; no file has such a name.
bool isUnwritten(std::string_view slot) { return slot.front() == '\0'; }

bool changedSince(const FileTimes& times, const FileTime& moment) {
  return times.modified >= moment || times.changed >= moment;
}

// The run's start moved back by the minimum age: a file changed at or after it is new.
FileTime newFileMoment(const RunContext& run) {
  FileTime moment = run.state.runStart;
  moment.seconds -= run.options.minimumAgeSeconds;
  return moment;
}

// Whether the named file changed at or after moment. A file that is gone is not new; a file
// whose times cannot be read stops the run, since it might be.
bool isNew(RunContext& run, std::string_view slot, const FileTime& moment) {
  FileTimes times;
  fileTimes(run.services, slot, times);
  const std::int16_t code = getFileError(run.services);
  if (code == error_number::kFileNotFound) return false;
  if (code != 0)
    throw RunError(code, SourceLocation::current(), nameIn(slot), run.services.failureText);
  return changedSince(times, moment);
}

// The position of slot in list, searched from hint on and then from the start: a listing of an
// unchanged directory comes in the same order, so the search is short.
int positionIn(const NameList& list, std::string_view slot, int hint) {
  for (int pass = 0; pass < 2; ++pass) {
    const int first = pass == 0 ? hint : 1;
    const int last = pass == 0 ? list.count() : hint - 1;
    for (int k = first; k <= last; ++k)
      if (NameSlot::equal(list.slotData(k), slot.data())) return k;
  }
  return 0;
}

// The queue as it is now, against the queue that was scanned: a queue file that was not
// scanned, or one changed since the run started, may name a TIC file that the keep list does
// not hold. Then the run stops before anything is deleted; the next run sees the new queue.
void recheckQueue(RunContext& run) {
  RunState& state = run.state;
  // The queue file that is new or changed, when it is known which.
  auto changed = [](std::string_view queueFile) {
    throw RunError(error_number::kTooManyFiles, SourceLocation::current(), queueFile);
  };
  const std::int16_t count = fileCount(run.services, kQueuePattern);
  stopOnFileError(run.services, kQueuePattern);
  if (run.services.unlistableMatches > 0) changed(run.services.firstUnlistableName);
  if (count == 0) return;
  // More than a list can hold is more than were scanned; fewer are looked at one by one, so
  // that the stop names the queue file that is new.
  if (count > kMaxListCount) changed(kQueuePattern);
  NameList listing;
  listing.size(count);
  const bool moreThanCounted = fileList(run.services, kQueuePattern, listing.data(), count);
  // This look must see the whole queue, or it cannot tell that nothing changed.
  stopOnFileError(run.services, kQueuePattern);
  if (moreThanCounted) changed(kQueuePattern);
  if (run.services.unlistableMatches > 0) changed(run.services.firstUnlistableName);
  int hint = 1;
  for (int i = 1; i <= count; ++i) {
    const std::string_view slot = listing.slot(i);
    if (isUnwritten(slot)) continue;  // gone between the count and the listing
    const int position = positionIn(state.scannedQueueFiles, slot, hint);
    if (position == 0) changed(nameIn(slot));
    hint = position < state.scannedQueueFiles.count() ? position + 1 : 1;
    if (isNew(run, slot, state.runStart)) changed(nameIn(slot));
  }
  // Each name listed was scanned, so there cannot be more of them; unless one was listed twice.
  if (count > state.scannedQueueFiles.count()) changed(kQueuePattern);
}

// The deletion line stands before the request; only a deletion that happened is counted, and
// one that failed is said, with the system's reason, on standard error and in the log.
void deleteTicFile(RunContext& run, std::string_view slot) {
  showDeletion(run.console, slot);
  fileDelete(run.services, std::string(slot));
  const std::int16_t code = getFileError(run.services);
  const std::string name(nameIn(slot));
  if (code == 0) {
    countOne(run.state.deletedCount);
    logLine(run, "deleted " + name);
    return;
  }
  // A slot the listing left unwritten names no file: there was nothing to delete.
  if (isUnwritten(slot)) return;
  const std::string reason = run.services.failureText.empty()
                                 ? std::string(messageText(code))
                                 : run.services.failureText;
  consoleDiagnostic(run.console, "cannot delete " + name + ": " + reason);
  logLine(run, "failed " + name + ": " + reason);
}

}  // namespace

SweepOutcome ticSweep(RunContext& run) {
  RunState& state = run.state;
  if (state.keptCount > 0) loadKeepList(run);

  state.ticCount = fileCount(run.services, kTicPattern);
  stopOnFileError(run.services, kTicPattern);
  if (state.ticCount == 0) return SweepOutcome::noTicFiles;
  state.directoryListing.size(state.ticCount);
  fileList(run.services, kTicPattern, state.directoryListing.data(), state.ticCount);

  KeepListSearch keptNames;
  keptNames.append(state.keepList.data(), state.keepList.count());
  const FileTime newFiles = newFileMoment(run);
  bool queueRechecked = false;
  for (std::int16_t i = 1; i <= state.ticCount; ++i) {
    const std::string_view slot = state.directoryListing.slot(i);
    if (keptNames.firstEqual(slot) != 0) continue;
    // A file the mailer may still be writing, or wrote after the queue was read, is spared
    // like a kept one.
    if (!isUnwritten(slot) && isNew(run, slot, newFiles)) continue;
    if (!queueRechecked) {
      recheckQueue(run);
      queueRechecked = true;
    }
    if (run.options.dryRun) {
      showOrphan(run.console, slot);
      countOne(state.deletedCount);
      continue;
    }
    deleteTicFile(run, slot);
  }
  return SweepOutcome::swept;
}

}  // namespace tiksweep
