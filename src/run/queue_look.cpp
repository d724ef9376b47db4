#include "run/queue_look.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_services.h"
#include "run/file_service_errors.h"
#include "run/name_list.h"
#include "run/queue_phase.h"
#include "run/screen_report.h"
#include "runfiles/file_lock.h"

namespace tiksweep {
namespace {

// Looks at the queue that may find changes before the run gives up on it.
constexpr int kQueueLookRounds = 3;

// The queue listed whole, into room for as many queue files as a run can keep track of: more
// than that stops the run, and a count first would only make the look take longer.
NameList listQueue(FileServiceState& services) {
  NameList listing;
  listing.size(kMaxListCount, "queue files");
  const bool moreThanTheLimit = fileList(services, kQueuePattern, listing.data(), kMaxListCount);
  // This look must see the whole queue, or it cannot tell what changed.
  stopOnListingError(services, kQueuePattern, listing.slot(1));
  stopOnUnlistableQueueFile(services);
  if (moreThanTheLimit)
    throw RunError(error_number::kSubscriptOutOfRange, SourceLocation::current(), {},
                   tooManyNames("queue files"));
  return listing;
}

// A queue file one look found to read, and whether the run must see it settled first.
struct ToRead {
  NameSlot name;
  bool mustSettle = false;
  FileTime changed;           // when it last changed, as the look saw it
  std::size_t position = 0;  // of its record, where it has one: where its reading looks first
};

bool eitherTimeAtOrAfter(const FileTimes& times, const FileTime& moment) {
  // A time from a clock that was wrong counts too: reading a file again is the safe side.
  return times.modified >= moment || times.changed >= moment;
}

// What one look found.
struct Look {
  std::vector<ToRead> toRead;
  // A listed queue file gone by the time its status was asked: sent and removed, or renamed
  // away for a moment to come back, so the next look must see where it went.
  std::optional<NameSlot> goneSinceListing;
};

// One look at the queue, begun at lookStarted: the queue files not read yet, those changed
// since a change to them was last looked for, and those listed at the start that no read has
// seen whole. Every other one has not changed up to the moment its status was read, which
// came after lookStarted, so from then on only a change at or after lookStarted is news.
Look lookAtQueue(FileServiceState& services, KnownQueueFiles& queueFiles,
                 const RunOptions& options, const FileTime& lookStarted) {
  const NameList listing = listQueue(services);
  Look look;
  std::vector<ToRead>& toRead = look.toRead;
  std::size_t hint = 0;
  for (int i = 1; i <= listing.count(); ++i) {
    const NameSlot& slot = listing.slot(i);
    if (slot.unwritten()) break;
    FileStatus status;
    fileStatus(services, slot, status);
    const std::int16_t code = getFileError(services);
    if (code == error_number::kFileNotFound) {
      if (!look.goneSinceListing) look.goneSinceListing = slot;
      continue;
    }
    stopOnFileError(services, slot.name());
    KnownQueueFile* known = queueFiles.find(status.identity, hint);
    if (known == nullptr) {
      toRead.push_back({slot, false, {}, queueFiles.all().size()});
      continue;
    }
    // An empty file a read found is borne out by its status now, taken long after that read.
    known->bearOutEmpty(status, settledBy(options, lookStarted));
    const bool mustSettle = known->fromStart && !known->wholeRead;
    // A mailer marks a queue file busy by renaming it away and back: the same file, its data
    // as it was, and read again only to be missed at its opening while it is away.
    const bool changed =
        eitherTimeAtOrAfter(status.times, known->unseenFrom) && !known->sameDataAs(status);
    if (mustSettle || changed)
      toRead.push_back({slot, mustSettle, status.times.changed, queueFiles.positionOf(*known)});
    else
      known->unseenFrom = lookStarted;
  }
  return look;
}

// Whether slot equals the slot of a TIC file the sweep has listed (directoryListing).
bool isListed(const NameList& directoryListing, const NameSlot& slot) {
  for (const NameSlot& listed : directoryListing.slotsFrom(1))
    if (listed == slot) return true;
  return false;
}

// Waits until every file that must be seen settled has stood unchanged for the settling time,
// by the file system's clock, but never longer than that time in all; gives the clock then.
// The clock is read again after each pause: it moves in coarser steps than a pause.
FileTime waitToSettle(FileLock& lock, FileSystem& fileSystem, const RunOptions& options,
                      const std::vector<ToRead>& toRead) {
  const std::int32_t settling = settlingMilliseconds(options);
  FileTime now = lock.now();
  FileTime settledAt = now;
  for (const ToRead& file : toRead)
    if (file.mustSettle) settledAt = std::max(settledAt, file.changed.movedBy(settling));
  settledAt = std::min(settledAt, now.movedBy(settling));
  while (now < settledAt) {
    fileSystem.pause(static_cast<std::int32_t>(now.millisecondsUntil(settledAt)));
    now = lock.now();
  }
  return now;
}

// Why a look was not the last: the first queue file that made another one needed.
struct LookOutcome {
  std::optional<NameSlot> anotherLookFor;
};

// Reads the queue files one look found, each as the queue phase reads one. Another look is
// needed for a file that protected a listed TIC file nothing protected before, one gone at
// its opening (it may be back under another name), and one listed at the start that has still
// had no whole read.
LookOutcome readQueueFiles(RunContext& run, const std::vector<ToRead>& toRead) {
  RunState& state = run.state;
  // What a file holds once this moment has passed is what its reading sees; a change to it
  // from then on is for the next look.
  const FileTime readStarted = waitToSettle(run.lock, run.services.fileSystem, run.options, toRead);
  LookOutcome outcome;
  auto needAnotherLook = [&](const NameSlot& cause) {
    if (!outcome.anotherLookFor) outcome.anotherLookFor = cause;
  };
  std::vector<NameSlot> newlyProtecting;
  for (const ToRead& file : toRead) {
    showQueueFile(run.console, file.name);
    newlyProtecting.clear();
    const QueueFileRead read = scanQueueFile(run, file.name, readStarted, &newlyProtecting);
    if (!read.present) {
      needAnotherLook(file.name);
      continue;
    }
    for (const NameSlot& slot : newlyProtecting)
      if (isListed(state.directoryListing, slot)) needAnotherLook(file.name);
    KnownQueueFile& known = state.queueFiles.record(read.status.identity, file.position);
    known.name = file.name;
    known.unseenFrom = readStarted;
    known.tookRead(read.whole, read.status);
    if (known.fromStart && !known.wholeRead) needAnotherLook(file.name);
  }
  return outcome;
}

// The keep list as a set, for the look's reads, which add only names it does not hold.
void fillKeptSet(RunState& state) {
  if (state.keptSetFilled) return;
  for (const NameSlot& slot : state.keepList.slotsFrom(1)) state.keptSet.add(slot);
  state.keptSetFilled = true;
}

}  // namespace

void readChangedQueue(RunContext& run) {
  bool keepListOpen = false;
  for (int look = 1;; ++look) {
    // Taken before the look, so that a change made while it goes on counts in the next one.
    const FileTime lookStarted = run.lock.now();
    const Look found = lookAtQueue(run.services, run.state.queueFiles, run.options, lookStarted);
    std::optional<NameSlot> anotherLookFor = found.goneSinceListing;
    if (!found.toRead.empty()) {
      if (!keepListOpen) {
        sequentialOpen(run.files, run.state.keepListName, kKeepListFile, FileMode::append);
        keepListOpen = true;
        fillKeptSet(run.state);
      }
      const LookOutcome outcome = readQueueFiles(run, found.toRead);
      if (outcome.anotherLookFor) anotherLookFor = outcome.anotherLookFor;
    }
    if (!anotherLookFor) break;
    if (look == kQueueLookRounds)
      throw RunError(error_number::kTooManyFiles, SourceLocation::current(),
                     anotherLookFor->name(), "the queue kept changing during the run");
  }
  if (keepListOpen) sequentialClose(run.files, kKeepListFile);
}

}  // namespace tiksweep
