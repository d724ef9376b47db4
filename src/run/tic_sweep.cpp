#include "run/tic_sweep.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error_stop.h"
#include "console/file_lock.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_services.h"
#include "run/counter.h"
#include "run/file_service_errors.h"
#include "run/keep_list_search.h"
#include "run/name_list.h"
#include "run/queue_phase.h"
#include "run/screen_report.h"

namespace tiksweep {
namespace {

// Looks at the queue that may find changes before the run gives up on it.
constexpr int kQueueLookRounds = 3;
// Listings of the TIC files that may find more than their count before the sweep goes on with
// what the last one found.
constexpr int kTicListings = 3;
// A file time further ahead of the run's start than this comes from a clock that was wrong.
constexpr std::int64_t kClockSkewSeconds = 86'400;

// A slot's name, without the spaces that fill the slot.
std::string_view nameIn(std::string_view slot) {
  return slot.substr(0, slot.find_last_not_of(' ') + 1);
}

void loadKeepList(RunContext& run) {
  RunState& state = run.state;
  state.keepList.size(state.keptCount, "kept names");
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

bool isKept(const RunState& state, std::string_view slot) {
  return state.keptNames.firstEqual(slot) != 0;
}

// A slot that the listing left unwritten holds twelve zero bytes; no file has such a name.
bool isUnwritten(std::string_view slot) { return slot.front() == '\0'; }

// Whether times say the file changed at or after moment. A time more than a day after the
// run's start cannot be true, so it does not count; the other time then decides.
bool changedSince(const FileTimes& times, const FileTime& moment, const FileTime& runStart) {
  const FileTime latest{runStart.seconds + kClockSkewSeconds, runStart.nanoseconds};
  auto counts = [&](const FileTime& time) { return time <= latest && time >= moment; };
  return counts(times.modified) || counts(times.changed);
}

// The run's start moved back by the minimum age: a file changed at or after it is new.
FileTime newFileMoment(const RunContext& run) {
  FileTime moment = run.state.runStart;
  moment.seconds -= run.options.minimumAgeSeconds;
  return moment;
}

// Whether the named file changed at or after moment. A file that is gone has not; a file
// whose times cannot be read stops the run, since it might have.
bool changedAtOrAfter(RunContext& run, std::string_view slot, const FileTime& moment) {
  FileTimes times;
  fileTimes(run.services, slot, times);
  const std::int16_t code = getFileError(run.services);
  if (code == error_number::kFileNotFound) return false;
  if (code != 0)
    throw RunError(code, SourceLocation::current(), nameIn(slot), run.services.failureText);
  return changedSince(times, moment, run.state.runStart);
}

// The position of slot in the scanned queue files, searched from hint on and then from the
// start: a listing of an unchanged directory comes in the same order, so the search is short.
// Gives the position after the one found (0 when none was).
std::size_t positionAfter(const std::vector<RunState::ScannedQueueFile>& scanned,
                          const char* slot, std::size_t hint) {
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t first = pass == 0 ? hint : 0;
    const std::size_t last = pass == 0 ? scanned.size() : hint;
    for (std::size_t k = first; k < last; ++k)
      if (NameSlot::equal(scanned[k].name.data(), slot)) return k + 1;
  }
  return 0;
}

// One look at the queue, begun at lookStarted: the queue files that were not scanned, or that
// changed since a change to them was last looked for. Every other one has not changed up to
// the moment its times were read, which came after lookStarted, so from then on only a change
// at or after lookStarted is news.
std::vector<NameSlot> lookAtQueue(RunContext& run, const FileTime& lookStarted) {
  RunState& state = run.state;
  // One listing into room for as many queue files as a run can keep track of: more than that
  // stops the run, and a count first would only make the look take longer.
  NameList listing;
  listing.size(kMaxListCount, "queue files");
  const bool moreThanTheLimit =
      fileList(run.services, kQueuePattern, listing.data(), kMaxListCount);
  // This look must see the whole queue, or it cannot tell what changed.
  stopOnListingError(run.services, kQueuePattern, listing.data());
  stopOnUnlistableQueueFile(run);
  if (moreThanTheLimit)
    throw RunError(error_number::kSubscriptOutOfRange, SourceLocation::current(), {},
                   "more than 5,461 queue files");
  std::vector<NameSlot> toRead;
  std::size_t hint = 0;
  for (int i = 1; i <= listing.count(); ++i) {
    const std::string_view slot = listing.slot(i);
    if (isUnwritten(slot)) break;
    const std::size_t after = positionAfter(state.scannedQueueFiles, slot.data(), hint);
    if (after == 0) {
      toRead.push_back(NameSlot::at(slot.data()));
      continue;
    }
    hint = after < state.scannedQueueFiles.size() ? after : 0;
    RunState::ScannedQueueFile& scanned = state.scannedQueueFiles[after - 1];
    if (changedAtOrAfter(run, slot, scanned.unseenFrom))
      toRead.push_back(scanned.name);
    else
      scanned.unseenFrom = lookStarted;
  }
  return toRead;
}

// Whether slot equals the slot of a TIC file the sweep has listed.
bool isListed(const RunState& state, const char* slot) {
  for (int k = 1; k <= state.directoryListing.count(); ++k)
    if (NameSlot::equal(state.directoryListing.slotData(k), slot)) return true;
  return false;
}

// Takes the keep list's slots from position first on into the search, and gives whether one of
// them protects a TIC file that the sweep has listed and that the slots before them did not:
// only such a slot changes what the sweep does.
bool takeNewSlots(RunState& state, int first) {
  const int added = state.keepList.count() - first;
  if (added == 0) return false;
  state.keptNames.append(state.keepList.slotData(first + 1), added);
  for (int k = first + 1; k <= state.keepList.count(); ++k) {
    const char* slot = state.keepList.slotData(k);
    // The search gives the first equal slot: one from before these was kept already.
    if (state.keptNames.firstEqual({slot, NameSlot::kSize}) > first && isListed(state, slot))
      return true;
  }
  return false;
}

// The queue as it is now, against the queue that was scanned: a queue file that was not
// scanned, or one changed since the run started, may name a TIC file that the keep list does
// not hold, so it is read as the queue phase reads one, its names appended to the keep list
// and to the loaded list. Reading takes time in which the mailer may change the queue again,
// so the look is repeated, each time for changes not seen yet, until one finds none, or none
// that protects a listed TIC file the keep list did not: what the mailer does after that is as
// much out of sight as after a look that found nothing. A queue that still changes the sweep's
// outcome at the last look stops the run.
void readChangedQueue(RunContext& run) {
  RunState& state = run.state;
  bool keepListOpen = false;
  for (int look = 1;; ++look) {
    // Taken before the look, so that a change made while it goes on counts in the next one.
    const FileTime lookStarted = run.lock.now();
    const std::vector<NameSlot> toRead = lookAtQueue(run, lookStarted);
    if (toRead.empty()) break;
    if (!keepListOpen) {
      sequentialOpen(run.files, kKeepListFileName, kKeepListFile, FileMode::append);
      keepListOpen = true;
    }
    // What a file holds once this moment has passed is what its reading sees; a change to it
    // from then on is for the next look.
    const FileTime readStarted = run.lock.now();
    std::optional<NameSlot> protectedMore;  // the first queue file that protected more
    for (const NameSlot& queueFile : toRead) {
      showQueueFile(run.console, queueFile.text());
      const int before = state.keepList.count();
      if (!scanQueueFile(run, queueFile.text(), &state.keepList)) continue;
      if (takeNewSlots(state, before) && !protectedMore) protectedMore = queueFile;
      const std::size_t after = positionAfter(state.scannedQueueFiles, queueFile.data(), 0);
      if (after == 0)
        state.scannedQueueFiles.push_back({queueFile, readStarted});
      else
        state.scannedQueueFiles[after - 1].unseenFrom = readStarted;
    }
    if (!protectedMore) break;
    if (look == kQueueLookRounds)
      throw RunError(error_number::kTooManyFiles, SourceLocation::current(),
                     nameIn(protectedMore->text()), "the queue kept changing during the run");
  }
  if (keepListOpen) sequentialClose(run.files, kKeepListFile);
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
  run.state.deletionFailed = true;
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

  // A TIC file the mailer makes between the count and the listing may push an old one out of
  // the listing; counting and listing again gives every old one its turn in this run.
  for (int listing = 1;; ++listing) {
    state.ticCount = fileCount(run.services, kTicPattern);
    stopOnFileError(run.services, kTicPattern);
    if (state.ticCount == 0) return SweepOutcome::noTicFiles;
    state.directoryListing.size(state.ticCount, "TIC files");
    const bool moreThanCounted =
        fileList(run.services, kTicPattern, state.directoryListing.data(), state.ticCount);
    if (!moreThanCounted || listing == kTicListings) break;
  }

  state.keptNames.append(state.keepList.data(), state.keepList.count());
  const FileTime newFiles = newFileMoment(run);
  bool queueRead = false;
  for (std::int16_t i = 1; i <= state.ticCount; ++i) {
    const std::string_view slot = state.directoryListing.slot(i);
    if (isKept(state, slot)) continue;
    // Before anything is done about an unmatched file, the queue is brought up to date: a
    // queue file changed since it was read may name this one.
    if (!queueRead) {
      readChangedQueue(run);
      queueRead = true;
      if (isKept(state, slot)) continue;
    }
    // A file the mailer may still be writing, or wrote after the queue was read, is no orphan.
    if (!isUnwritten(slot) && changedAtOrAfter(run, slot, newFiles)) {
      showTooNew(run.console, slot);
      countOne(state.tooNewCount);
      logLine(run, "too new " + std::string(nameIn(slot)));
      continue;
    }
    if (run.options.dryRun) {
      showOrphan(run.console, slot);
      countOne(state.deletedCount);
      logLine(run, "orphaned " + std::string(nameIn(slot)));
      continue;
    }
    deleteTicFile(run, slot);
  }
  return SweepOutcome::swept;
}

}  // namespace tiksweep
