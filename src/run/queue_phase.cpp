#include "run/queue_phase.h"

#include <cstdint>

#include "console/file_lock.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_services.h"
#include "run/counter.h"
#include "run/file_service_errors.h"
#include "run/screen_report.h"

namespace tiksweep {

namespace {

// Calls take(piece) for each piece of line between its LFs. A queue file written with LF line
// ends reaches the scan as one line up to its first CR, so without this every TIC file it names
// after the first would go unprotected. A CR right after an LF belongs to that line end.
template <class Take>
void forEachPiece(std::string_view line, Take take) {
  for (;;) {
    const auto lineFeed = line.find('\n');
    if (lineFeed == std::string_view::npos) {
      take(line);
      return;
    }
    take(line.substr(0, lineFeed));
    line.remove_prefix(lineFeed + 1);
    if (!line.empty() && line.front() == '\r') line.remove_prefix(1);
  }
}

}  // namespace

std::optional<std::string_view> keptNameOf(std::string_view line) {
  constexpr std::string_view kMarker = ".TIC";
  constexpr std::string_view kSeparator = " ";
  if (textFind(line, kMarker, 1) == 0) return std::nullopt;
  // Positions 1 to 4 are never searched: a space there is part of the leading field.
  const std::int16_t spacePosition = textFind(line, kSeparator, 5);
  return textFrom(line, spacePosition + 1);
}

std::string_view slotNameOf(std::string_view keptName) {
  // A mailer may name the file with the directory it lies in; the listing gives base names.
  const std::string_view firstField = keptName.substr(0, keptName.find(' '));
  const auto separator = firstField.find_last_of("\\/:");
  if (separator == std::string_view::npos) return keptName;
  return firstField.substr(separator + 1);
}

NameSlot keepListSlot(std::string_view keptName, const FileServiceState* listing) {
  const NameSlot slot = NameSlot::of(slotNameOf(keptName));
  // Where the file system takes both spellings for one file, both must keep it: the listing
  // gives names in upper case there, and so does the keep list.
  return listing == nullptr ? slot : slot.asListedBy(listing->fileSystem);
}

bool scanQueueFile(RunContext& run, const NameSlot& queueFile, NameList* loadedList) {
  // The mailer removes a queue file once it has sent what it names; gone, it protects nothing.
  if (!sequentialOpenIfPresent(run.files, queueFile.text(), kQueueFile)) return false;
  while (!sequentialAtEnd(run.files, kQueueFile)) {
    const std::string_view currentLine = sequentialReadLine(run.files, kQueueFile);
    forEachPiece(currentLine, [&](std::string_view line) {
      const std::optional<std::string_view> keptName = keptNameOf(line);
      if (!keptName) return;
      showKeptName(run.console, *keptName);
      const NameSlot kept = keepListSlot(*keptName, &run.services);
      sequentialWrite(run.files, kKeepListFile, kept.text());
      countOne(run.state.keptCount);
      if (loadedList != nullptr) loadedList->append(kept, "kept names");
    });
  }
  sequentialClose(run.files, kQueueFile);
  return true;
}

void stopOnUnlistableQueueFile(const RunContext& run, SourceLocation where) {
  // A queue file whose name no slot can carry could never be scanned, and the TIC files it
  // names would go.
  if (run.services.unlistableMatches > 0)
    throw RunError(error_number::kBadFileName, where, run.services.firstUnlistableName);
}

QueueOutcome queuePhase(RunContext& run) {
  RunState& state = run.state;
  // One run per directory: a second run beside this one stops here, before it has cut or
  // written the keep list that this run relies on. The lock's moment is the run's start.
  state.runStart = run.lock.take(kKeepListFileName).modified;
  // Created before anything is known of the queue, so every run leaves it behind.
  sequentialOpen(run.files, kKeepListFileName, kKeepListFile, FileMode::output);
  state.queueCount = fileCount(run.services, kQueuePattern);
  // A count the search could not finish is no empty queue, and one cut short would leave the
  // TIC files of the queue files it missed unprotected.
  stopOnFileError(run.services, kQueuePattern);
  stopOnUnlistableQueueFile(run);
  if (state.queueCount == 0) return QueueOutcome::emptyQueue;

  showQueueCount(run.console, state.queueCount);

  state.directoryListing.size(state.queueCount, "queue files");
  // A queue file made since the count may push another out of the listing; the look at the
  // queue before the first deletion reads every queue file that was not scanned.
  fileList(run.services, kQueuePattern, state.directoryListing.data(), state.queueCount);
  stopOnListingError(run.services, kQueuePattern, state.directoryListing.slot(1));
  stopOnUnlistableQueueFile(run);
  // The loop runs over the counted slots even when the listing wrote fewer; an unwritten slot
  // stands for a queue file that went between the count and the listing.
  for (std::int16_t i = 1; i <= state.queueCount; ++i) {
    const NameSlot& queueFile = state.directoryListing.slot(i);
    showQueueFile(run.console, queueFile);
    if (queueFile.unwritten()) continue;
    if (scanQueueFile(run, queueFile))
      state.scannedQueueFiles.push_back({queueFile, state.runStart});
  }
  sequentialClose(run.files, kKeepListFile);
  return QueueOutcome::scanned;
}

}  // namespace tiksweep
