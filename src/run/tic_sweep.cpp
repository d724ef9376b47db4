#include "run/tic_sweep.h"

#include <cstdint>
#include <cstring>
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
#include "run/name_list.h"
#include "run/queue_phase.h"
#include "run/screen_report.h"

namespace tiksweep {
namespace {

// Rounds of the look at the queue that may find changes before the run gives up on it.
constexpr int kQueueLookRounds = 3;
// A file time further ahead of the run's start than this comes from a clock that was wrong.
constexpr std::int64_t kClockSkewSeconds = 86'400;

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

// Keep-list slots 1, 2, ... in order, stopping at the first equal one.
bool isKept(const RunState& state, const char* slot) {
  const auto count = static_cast<std::size_t>(state.keepList.count());
  return NameSlot::firstEqual(state.keepList.data(), count, slot) < count;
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
std::size_t positionAfter(const std::vector<NameSlot>& scanned, const char* slot,
                          std::size_t hint) {
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t first = pass == 0 ? hint : 0;
    const std::size_t last = pass == 0 ? scanned.size() : hint;
    for (std::size_t k = first; k < last; ++k)
      if (NameSlot::equal(scanned[k].data(), slot)) return k + 1;
  }
  return 0;
}

// What one look at the queue found: the queue files that were not scanned or that changed
// since the moment given, and whether the queue held more than the look could see.
struct QueueLook {
  std::vector<NameSlot> toRead;
  bool grewWhileListed = false;

  bool foundChanges() const { return grewWhileListed || !toRead.empty(); }
};

QueueLook lookAtQueue(RunContext& run, const FileTime& since) {
  const RunState& state = run.state;
  QueueLook look;
  const std::int16_t count = fileCount(run.services, kQueuePattern);
  stopOnFileError(run.services, kQueuePattern);
  stopOnUnlistableQueueFile(run);
  if (count == 0) return look;
  // More queue files than a list can hold are more than a run can keep track of.
  NameList listing;
  listing.size(count);
  look.grewWhileListed = fileList(run.services, kQueuePattern, listing.data(), count);
  // This look must see the whole queue, or it cannot tell what changed.
  stopOnListingError(run.services, kQueuePattern, listing.data());
  stopOnUnlistableQueueFile(run);
  std::size_t hint = 0;
  for (int i = 1; i <= count; ++i) {
    const std::string_view slot = listing.slot(i);
    if (isUnwritten(slot)) continue;  // gone between the count and the listing
    const std::size_t after = positionAfter(state.scannedQueueFiles, slot.data(), hint);
    if (after != 0) hint = after < state.scannedQueueFiles.size() ? after : 0;
    if (after == 0 || changedAtOrAfter(run, slot, since))
      look.toRead.push_back(NameSlot::at(slot.data()));
  }
  return look;
}

// The queue as it is now, against the queue that was scanned: a queue file that was not
// scanned, or one changed since the run started, may name a TIC file that the keep list does
// not hold, so it is read as the queue phase reads one, its names appended to the keep list
// and to the loaded list. Reading takes time in which the mailer may change the queue again,
// so the look is repeated, each time for changes since the last look began, until one finds
// none; a queue that is still changing after that many rounds stops the run.
void readChangedQueue(RunContext& run) {
  RunState& state = run.state;
  FileTime since = state.runStart;
  bool keepListOpen = false;
  for (int round = 1;; ++round) {
    // Taken before the look, so that a change made while it goes on counts in the next one.
    const FileTime lookStarted = run.lock.now();
    const QueueLook look = lookAtQueue(run, since);
    if (!look.foundChanges()) break;
    if (round == kQueueLookRounds)
      throw RunError(error_number::kTooManyFiles, SourceLocation::current(),
                     look.toRead.empty() ? std::string(kQueuePattern)
                                         : std::string(nameIn(look.toRead.front().text())));
    if (!keepListOpen && !look.toRead.empty()) {
      sequentialOpen(run.files, kKeepListFileName, kKeepListFile, FileMode::append);
      keepListOpen = true;
    }
    for (const NameSlot& queueFile : look.toRead) {
      showQueueFile(run.console, queueFile.text());
      if (!scanQueueFile(run, queueFile.text(), &state.keepList)) continue;
      if (positionAfter(state.scannedQueueFiles, queueFile.data(), 0) == 0)
        state.scannedQueueFiles.push_back(queueFile);
    }
    since = lookStarted;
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

  const FileTime newFiles = newFileMoment(run);
  bool queueRead = false;
  for (std::int16_t i = 1; i <= state.ticCount; ++i) {
    const std::string_view slot = state.directoryListing.slot(i);
    if (isKept(state, slot.data())) continue;
    // Before anything is done about an unmatched file, the queue is brought up to date: a
    // queue file changed since it was read may name this one.
    if (!queueRead) {
      readChangedQueue(run);
      queueRead = true;
      if (isKept(state, slot.data())) continue;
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
      continue;
    }
    deleteTicFile(run, slot);
  }
  return SweepOutcome::swept;
}

}  // namespace tiksweep
