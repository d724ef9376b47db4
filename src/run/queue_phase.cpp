#include "run/queue_phase.h"

#include <algorithm>
#include <cstdint>

#include "console/file_lock.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_services.h"
#include "run/counter.h"
#include "run/file_service_errors.h"
#include "run/screen_report.h"

namespace tiksweep {

std::optional<std::string_view> keptNameOf(std::string_view line) {
  constexpr std::string_view kMarker = ".TIC";
  constexpr std::string_view kSeparator = " ";
  if (textFind(line, kMarker, 1) == 0) return std::nullopt;
  // Positions 1 to 4 are never searched: a space there is part of the leading field.
  const std::int16_t spacePosition = textFind(line, kSeparator, 5);
  return textFrom(line, spacePosition + 1);
}

NameSlot keepListSlot(std::string_view keptName, const FileServiceState* listing) {
  if (listing == nullptr || !namesIgnoreLetterCase(*listing)) return NameSlot::of(keptName);
  // Where the file system takes both spellings for one file, both must keep it: the listing
  // gives names in upper case there, and so does the keep list.
  std::string upper(keptName.substr(0, std::min(keptName.size(), NameSlot::kSize)));
  upperCaseAsListed(*listing, upper);
  return NameSlot::of(upper);
}

void scanQueueFile(RunContext& run, std::string_view slot) {
  sequentialOpen(run.files, slot, kQueueFile, FileMode::input);
  while (!sequentialAtEnd(run.files, kQueueFile)) {
    const std::string_view currentLine = sequentialReadLine(run.files, kQueueFile);
    const std::optional<std::string_view> keptName = keptNameOf(currentLine);
    if (!keptName) continue;
    showKeptName(run.console, *keptName);
    sequentialWrite(run.files, kKeepListFile,
                    keepListSlot(*keptName, &run.services).text());
    countOne(run.state.keptCount);
  }
  sequentialClose(run.files, kQueueFile);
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
  // A queue file whose name no slot can carry could never be scanned, and the TIC files it
  // names would go.
  if (run.services.unlistableMatches > 0)
    throw RunError(error_number::kBadFileName, SourceLocation::current(),
                   run.services.firstUnlistableName);
  if (state.queueCount == 0) return QueueOutcome::emptyQueue;

  showQueueCount(run.console, state.queueCount);

  state.directoryListing.size(state.queueCount);
  const bool moreThanCounted =
      fileList(run.services, kQueuePattern, state.directoryListing.data(), state.queueCount);
  // A queue file made since the count pushes another out of the listing, which would then go
  // unscanned; one whose name no slot can carry would go unscanned too.
  if (moreThanCounted || run.services.unlistableMatches > 0)
    throw RunError(error_number::kTooManyFiles, SourceLocation::current(),
                   moreThanCounted ? std::string(kQueuePattern) : run.services.firstUnlistableName);
  // The loop runs over the counted slots even when the listing wrote fewer; an unwritten slot
  // holds zero bytes, which no file name can, so its opening stops the run.
  for (std::int16_t i = 1; i <= state.queueCount; ++i) {
    const std::string_view slot = state.directoryListing.slot(i);
    showQueueFile(run.console, slot);
    scanQueueFile(run, slot);
  }
  sequentialClose(run.files, kKeepListFile);
  state.scannedQueueFiles = std::move(state.directoryListing);
  return QueueOutcome::scanned;
}

}  // namespace tiksweep
