#include "run/queue_look.h"

#include <optional>
#include <vector>

#include "console/file_lock.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_services.h"
#include "run/change_times.h"
#include "run/file_service_errors.h"
#include "run/name_list.h"
#include "run/queue_phase.h"
#include "run/screen_report.h"

namespace tiksweep {
namespace {

// Looks at the queue that may find changes before the run gives up on it.
constexpr int kQueueLookRounds = 3;

// The position of slot in the scanned queue files, searched from hint on and then from the
// start: a listing of an unchanged directory comes in the same order, so the search is short.
// Gives the position after the one found (0 when none was).
std::size_t positionAfter(const std::vector<RunState::ScannedQueueFile>& scanned,
                          const NameSlot& slot, std::size_t hint) {
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t first = pass == 0 ? hint : 0;
    const std::size_t last = pass == 0 ? scanned.size() : hint;
    for (std::size_t k = first; k < last; ++k)
      if (scanned[k].name == slot) return k + 1;
  }
  return 0;
}

// The queue listed whole, into room for as many queue files as a run can keep track of: more
// than that stops the run, and a count first would only make the look take longer.
NameList listQueue(RunContext& run) {
  NameList listing;
  listing.size(kMaxListCount, "queue files");
  const bool moreThanTheLimit =
      fileList(run.services, kQueuePattern, listing.data(), kMaxListCount);
  // This look must see the whole queue, or it cannot tell what changed.
  stopOnListingError(run.services, kQueuePattern, listing.slot(1));
  stopOnUnlistableQueueFile(run);
  if (moreThanTheLimit)
    throw RunError(error_number::kSubscriptOutOfRange, SourceLocation::current(), {},
                   "more than 5,461 queue files");
  return listing;
}

// One look at the queue, begun at lookStarted: the queue files that were not scanned, or that
// changed since a change to them was last looked for. Every other one has not changed up to
// the moment its times were read, which came after lookStarted, so from then on only a change
// at or after lookStarted is news.
std::vector<NameSlot> lookAtQueue(RunContext& run, const FileTime& lookStarted) {
  RunState& state = run.state;
  const NameList listing = listQueue(run);
  std::vector<NameSlot> toRead;
  std::size_t hint = 0;
  for (int i = 1; i <= listing.count(); ++i) {
    const NameSlot& slot = listing.slot(i);
    if (slot.unwritten()) break;
    const std::size_t after = positionAfter(state.scannedQueueFiles, slot, hint);
    if (after == 0) {
      toRead.push_back(slot);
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
bool isListed(const RunState& state, const NameSlot& slot) {
  for (const NameSlot& listed : state.directoryListing.slotsFrom(1))
    if (listed == slot) return true;
  return false;
}

// Takes the keep list's slots from position first on into the search, and gives whether one of
// them protects a TIC file that the sweep has listed and that the slots before them did not:
// only such a slot changes what the sweep does.
bool takeNewSlots(RunState& state, int first) {
  if (state.keepList.count() == first) return false;
  const std::span<const NameSlot> added = state.keepList.slotsFrom(first + 1);
  state.keptNames.append(added);
  for (const NameSlot& slot : added)
    // The search gives the first equal slot: one from before these was kept already.
    if (state.keptNames.firstEqual(slot) > first && isListed(state, slot)) return true;
  return false;
}

// Reads the queue files one look found, each as the queue phase reads one, and gives the first
// that protected a listed TIC file the keep list did not, if any did.
std::optional<NameSlot> readQueueFiles(RunContext& run, const std::vector<NameSlot>& toRead) {
  RunState& state = run.state;
  // What a file holds once this moment has passed is what its reading sees; a change to it
  // from then on is for the next look.
  const FileTime readStarted = run.lock.now();
  std::optional<NameSlot> protectedMore;
  for (const NameSlot& queueFile : toRead) {
    showQueueFile(run.console, queueFile);
    const int before = state.keepList.count();
    if (!scanQueueFile(run, queueFile, &state.keepList)) continue;
    if (takeNewSlots(state, before) && !protectedMore) protectedMore = queueFile;
    const std::size_t after = positionAfter(state.scannedQueueFiles, queueFile, 0);
    if (after == 0)
      state.scannedQueueFiles.push_back({queueFile, readStarted});
    else
      state.scannedQueueFiles[after - 1].unseenFrom = readStarted;
  }
  return protectedMore;
}

}  // namespace

void readChangedQueue(RunContext& run) {
  bool keepListOpen = false;
  for (int look = 1;; ++look) {
    // Taken before the look, so that a change made while it goes on counts in the next one.
    const std::vector<NameSlot> toRead = lookAtQueue(run, run.lock.now());
    if (toRead.empty()) break;
    if (!keepListOpen) {
      sequentialOpen(run.files, kKeepListFileName, kKeepListFile, FileMode::append);
      keepListOpen = true;
    }
    const std::optional<NameSlot> protectedMore = readQueueFiles(run, toRead);
    if (!protectedMore) break;
    if (look == kQueueLookRounds)
      throw RunError(error_number::kTooManyFiles, SourceLocation::current(),
                     protectedMore->name(), "the queue kept changing during the run");
  }
  if (keepListOpen) sequentialClose(run.files, kKeepListFile);
}

}  // namespace tiksweep
