#include "run/queue_phase.h"

#include <cstdint>

#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_services.h"
#include "run/counter.h"
#include "run/file_service_errors.h"
#include "run/run_report.h"
#include "run/screen_report.h"
#include "run/tic_words.h"
#include "runfiles/file_lock.h"

namespace tiksweep {

std::optional<std::string_view> keptNameOf(std::string_view line) {
  constexpr std::string_view kMarker = ".TIC";
  constexpr std::string_view kSeparator = " ";
  if (textFind(line, kMarker, 1) == 0) return std::nullopt;
  // Positions 1 to 4 are never searched: a space there is part of the leading field.
  const std::int16_t spacePosition = textFind(line, kSeparator, 5);
  return textFrom(line, spacePosition + 1);
}

std::string_view slotNameOf(std::string_view keptName, const LeadBytes& leadBytes) {
  // A mailer may name the file with the directory it lies in; the listing gives base names.
  if (!leadBytes.any()) {
    const std::string_view firstField = keptName.substr(0, keptName.find(' '));
    const auto separator = firstField.find_last_of("\\/:");
    if (separator == std::string_view::npos) return keptName;
    return firstField.substr(separator + 1);
  }
  // Only from the name's start can a byte be told from the second byte of a character.
  std::size_t nameStart = 0;
  bool separated = false;
  for (std::size_t at = 0; at < keptName.size();) {
    const std::size_t length = leadBytes.characterLength(keptName.data(), at, keptName.size());
    if (length == 1) {
      const char byte = keptName[at];
      if (byte == ' ') return separated ? keptName.substr(nameStart, at - nameStart) : keptName;
      if (byte == '\\' || byte == '/' || byte == ':') {
        nameStart = at + 1;
        separated = true;
      }
    }
    at += length;
  }
  return separated ? keptName.substr(nameStart) : keptName;
}

NameSlot keepListSlot(std::string_view keptName, const FileServiceState* services) {
  const NameSlot slot =
      NameSlot::of(slotNameOf(keptName, services == nullptr ? LeadBytes() : services->leadBytes));
  // Where the file system takes both spellings for one file, both must keep it: the listing
  // gives names in upper case there, and so does the keep list.
  return services == nullptr ? slot : slot.asListedBy(services->fileSystem);
}

std::int32_t settlingMilliseconds(const RunOptions& options) {
  constexpr std::int32_t kSettlingMilliseconds = 500;
  return options.minimumAgeSeconds * 1000 < kSettlingMilliseconds
             ? options.minimumAgeSeconds * 1000
             : kSettlingMilliseconds;
}

FileTime settledBy(const RunOptions& options, FileTime moment) {
  return moment.movedBy(-settlingMilliseconds(options));
}

bool isProtected(const RunState& state, const NameSlot& slot) {
  return state.keptNames.firstEqual(slot) != 0 || state.ticWords.holds(slot);
}

namespace {

// A kept name read during the look: appended only when the keep list does not hold it yet,
// so that reading a queue file again never adds its names twice.
void keepDuringLook(OpenFileTable& files, Console& console, const FileServiceState& services,
                    RunState& state, std::string_view keptName,
                    std::vector<NameSlot>& newlyProtecting) {
  const NameSlot kept = keepListSlot(keptName, &services);
  if (state.keptSet.holds(kept)) return;
  showKeptName(console, keptName);
  sequentialWrite(files, kKeepListFile, kept.text());
  countOne(state.keptCount);
  state.keepList.append(kept, "kept names");
  state.keptSet.add(kept);
  state.keptNames.append({&kept, 1});
  if (!state.ticWords.holds(kept)) newlyProtecting.push_back(kept);
}

// The net: a TIC file that a line names in a layout the line rule does not read is still
// named, and must not be deleted.
void takeTicWords(const FileServiceState& services, RunState& state, std::string_view line,
                  std::vector<NameSlot>* newlyProtecting) {
  forEachTicWord(line, services.leadBytes, [&](std::string_view word) {
    const NameSlot slot = NameSlot::of(word).asListedBy(services.fileSystem);
    if (state.ticWords.add(slot) && newlyProtecting != nullptr && !state.keptSet.holds(slot))
      newlyProtecting->push_back(slot);
  });
}

}  // namespace

QueueFileRead scanQueueFile(RunContext& run, const NameSlot& queueFile, const FileTime& readBegan,
                            std::vector<NameSlot>* newlyProtecting) {
  QueueFileRead read;
  // The mailer removes a queue file once it has sent what it names; gone, it protects nothing.
  // A queue file written with LF line ends is read line by line too, so every TIC file it
  // names is protected, and no such file meets the limit of a line's length.
  if (!sequentialOpenIfPresent(run.files, queueFile.text(), kQueueFile,
                               LineEnds::carriageReturnOrLineFeed))
    return read;
  read.present = true;
  const FileStatus before = sequentialStatus(run.files, kQueueFile);
  read.status = before;
  while (!sequentialAtEnd(run.files, kQueueFile)) {
    const std::string_view line = sequentialReadLine(run.files, kQueueFile);
    if (const std::optional<std::string_view> keptName = keptNameOf(line)) {
      if (newlyProtecting != nullptr) {
        keepDuringLook(run.files, run.console, run.services, run.state, *keptName,
                       *newlyProtecting);
      } else {
        showKeptName(run.console, *keptName);
        sequentialWrite(run.files, kKeepListFile, keepListSlot(*keptName, &run.services).text());
        countOne(run.state.keptCount);
      }
    }
    takeTicWords(run.services, run.state, line, newlyProtecting);
  }
  // A writer that cut the file and is filling it again changes its times and its size; one
  // that wrote its last byte a moment ago may be about to cut it.
  const FileStatus after = sequentialStatus(run.files, kQueueFile);
  // Cut to nothing while its space is still held: a cut under way, its status time not moved
  // on yet, however settled it looks.
  const auto cutUnderWay = [](const FileStatus& status) {
    return status.size == 0 && status.allocated > 0;
  };
  read.whole = before == after && !cutUnderWay(before) &&
               before.times.changed <= settledBy(run.options, readBegan);
  sequentialClose(run.files, kQueueFile);
  return read;
}

void stopOnUnlistableQueueFile(const FileServiceState& services, SourceLocation where) {
  // A queue file whose name no slot can carry could never be scanned, and the TIC files it
  // names would go.
  if (services.unlistableMatches > 0)
    throw RunError(error_number::kBadFileName, where, services.firstUnlistableName,
                   services.firstUnlistableReason);
}

QueueOutcome queuePhase(RunContext& run) {
  RunState& state = run.state;
  // One run per directory: a second run beside this one stops here, before it has cut or
  // written the keep list that this run relies on. The lock's moment is the run's start.
  state.keepListName = keepListName(run.services.fileSystem, run.report.logPlace());
  state.runStart = run.lock.take(state.keepListName).modified;
  // Before any name is listed or compared: where the directory ignores letter case, names are
  // listed and compared as the Windows build lists and compares them.
  run.lock.learnLetterCase();
  // Created before anything is known of the queue, so every run leaves it behind.
  sequentialOpen(run.files, state.keepListName, kKeepListFile, FileMode::output);
  state.queueCount = fileCount(run.services, kQueuePattern);
  // A count the search could not finish is no empty queue, and one cut short would leave the
  // TIC files of the queue files it missed unprotected.
  stopOnFileError(run.services, kQueuePattern);
  stopOnUnlistableQueueFile(run.services);
  if (state.queueCount == 0) return QueueOutcome::emptyQueue;

  showQueueCount(run.console, state.queueCount);
  state.queueFiles.reserve(static_cast<std::size_t>(state.queueCount));

  state.directoryListing.size(state.queueCount, "queue files");
  // A queue file made since the count may push another out of the listing; the look at the
  // queue before the first deletion reads every queue file that was not scanned.
  fileList(run.services, kQueuePattern, state.directoryListing.data(), state.queueCount);
  stopOnListingError(run.services, kQueuePattern, state.directoryListing.slot(1));
  stopOnUnlistableQueueFile(run.services);
  // The loop runs over the counted slots even when the listing wrote fewer; an unwritten slot
  // stands for a queue file that went between the count and the listing.
  for (std::int16_t i = 1; i <= state.queueCount; ++i) {
    const NameSlot& queueFile = state.directoryListing.slot(i);
    showQueueFile(run.console, queueFile);
    if (queueFile.unwritten()) continue;
    // Read after the run's start, which is the read's beginning as far as it can be told
    // without asking the clock for every file.
    const QueueFileRead read = scanQueueFile(run, queueFile, state.runStart);
    if (!read.present) continue;
    KnownQueueFile& known = state.queueFiles.add(read.status.identity);
    known.name = queueFile;
    known.unseenFrom = state.runStart;
    known.fromStart = true;
    known.tookRead(read.whole, read.status);
  }
  sequentialClose(run.files, kKeepListFile);
  return QueueOutcome::scanned;
}

}  // namespace tiksweep
