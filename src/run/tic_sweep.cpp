#include "run/tic_sweep.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/run_error.h"
#include "fileservices/file_services.h"
#include "run/counter.h"
#include "run/file_service_errors.h"
#include "run/queue_phase.h"

namespace tiksweep {
namespace {

void loadKeepList(RunContext& run) {
  RunState& state = run.state;
  state.keepList.size(state.keptCount);
  std::int16_t handle = -1;
  fileOpen(run.services, kKeepListFileName, handle);
  stopOnFileError(run.services);
  const std::int32_t count = static_cast<std::int32_t>(state.keptCount) * kSlotSize;
  fileRead(run.services, handle, state.keepList.data(), count);
  const std::int16_t readCode = getFileError(run.services);
  fileClose(run.services, handle);
  if (readCode != 0) throw RunError(readCode, SourceLocation::current());
}

// Keep-list slots 1, 2, ... in order, stopping at the first equal one.
bool isKept(const RunState& state, const char* slot) {
  const char* kept = state.keepList.data();
  const char* const end = kept + static_cast<std::size_t>(state.keepList.count()) * kSlotSize;
  for (; kept != end; kept += kSlotSize)
    if (slotsEqual(slot, kept)) return true;
  return false;
}

}  // namespace

bool slotsEqual(const char* left, const char* right) {
  static_assert(kSlotSize == 12);
  // Two loads a side instead of a byte loop: the sweep makes up to 5,461 x 5,461 of these.
  std::uint64_t leftHead = 0, rightHead = 0;
  std::uint32_t leftTail = 0, rightTail = 0;
  std::memcpy(&leftHead, left, 8);
  std::memcpy(&rightHead, right, 8);
  std::memcpy(&leftTail, left + 8, 4);
  std::memcpy(&rightTail, right + 8, 4);
  return leftHead == rightHead && leftTail == rightTail;
}

SweepOutcome ticSweep(RunContext& run) {
  RunState& state = run.state;
  if (state.keptCount > 0) loadKeepList(run);

  state.ticCount = fileCount(run.services, kTicPattern);
  stopOnFileError(run.services);
  if (state.ticCount == 0) return SweepOutcome::noTicFiles;
  state.directoryListing.size(state.ticCount);
  fileList(run.services, kTicPattern, state.directoryListing.data(), state.ticCount);

  for (std::int16_t i = 1; i <= state.ticCount; ++i) {
    const std::string_view slot = state.directoryListing.slot(i);
    if (isKept(state, slot.data())) continue;
    consoleMoveTo(run.console, 12, 21);
    consoleSetColors(run.console, 1, 15);
    consoleWrite(run.console, "DELETING", false);
    consoleSetColors(run.console, 15, 1);
    consoleWrite(run.console, " TIC File ", false);
    consoleWrite(run.console, slot, true);
    // The deletion line stands before the request; only a deletion that happened is counted.
    fileDelete(run.services, std::string(slot));
    if (getFileError(run.services) == 0) countOne(state.deletedCount);
  }
  return SweepOutcome::swept;
}

}  // namespace tiksweep
