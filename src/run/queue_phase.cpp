#include "run/queue_phase.h"

#include <algorithm>
#include <cstdint>

#include "console/console.h"
#include "console/file_lock.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_services.h"
#include "run/counter.h"
#include "run/file_service_errors.h"

namespace tiksweep {

bool keptNameOf(std::string_view line, std::string& keptName) {
  if (textFind(line, ".TIC", 1) == 0) return false;
  // Positions 1 to 4 are never searched: a space there is part of the leading field.
  const std::int16_t spacePosition = textFind(line, " ", 5);
  keptName = textFrom(line, spacePosition + 1);
  return true;
}

std::string keepListSlot(std::string_view keptName) {
  std::string slot(kSlotSize, ' ');
  std::copy_n(keptName.begin(), std::min(keptName.size(), kSlotSize), slot.begin());
  return slot;
}

void scanQueueFile(RunContext& run, std::string_view slot) {
  sequentialOpen(run.files, slot, kQueueFile, FileMode::input);
  std::string keptName;
  while (!sequentialAtEnd(run.files, kQueueFile)) {
    const std::string currentLine = sequentialReadLine(run.files, kQueueFile);
    if (!keptNameOf(currentLine, keptName)) continue;
    consoleMoveTo(run.console, 12, 21);
    consoleWrite(run.console, "Keeping TIC File ", false);
    consoleWrite(run.console, keptName, true);
    sequentialWrite(run.files, kKeepListFile, keepListSlot(keptName));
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
  stopOnFileError(run.services);
  // A queue file whose name no slot can carry could never be scanned, and the TIC files it
  // names would go.
  if (run.services.unlistableMatches > 0)
    throw RunError(error_number::kBadFileName, SourceLocation::current());
  if (state.queueCount == 0) return QueueOutcome::emptyQueue;

  consoleMoveTo(run.console, 8, 21);
  consoleWrite(run.console, "Number of Queue Records = ", false);
  consoleWriteInteger(run.console, state.queueCount, true);

  state.directoryListing.size(state.queueCount);
  const bool moreThanCounted =
      fileList(run.services, kQueuePattern, state.directoryListing.data(), state.queueCount);
  // A queue file made since the count pushes another out of the listing, which would then go
  // unscanned; one whose name no slot can carry would go unscanned too.
  if (moreThanCounted || run.services.unlistableMatches > 0)
    throw RunError(error_number::kTooManyFiles, SourceLocation::current());
  // The loop runs over the counted slots even when the listing wrote fewer; an unwritten slot
  // holds zero bytes, which no file name can, so its opening stops the run.
  for (std::int16_t i = 1; i <= state.queueCount; ++i) {
    const std::string_view slot = state.directoryListing.slot(i);
    consoleMoveTo(run.console, 10, 21);
    consoleWrite(run.console, "Processing Queue Record ", false);
    consoleWrite(run.console, slot, true);
    scanQueueFile(run, slot);
  }
  sequentialClose(run.files, kKeepListFile);
  state.scannedQueueFiles = std::move(state.directoryListing);
  return QueueOutcome::scanned;
}

}  // namespace tiksweep
