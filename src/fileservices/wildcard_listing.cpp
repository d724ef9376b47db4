#include "fileservices/wildcard_listing.h"

#include <algorithm>

#include "fileservices/error_state.h"
#include "fileservices/name_buffer.h"
#include "fileservices/service_bracket.h"

namespace tiksweep {
namespace {

RequestStatus findFirst(FileServiceState& state) {
  return guardedCall(state, [&] {
    return state.fileSystem.findFirst(nameBufferText(state), findAttributes, state.findBuffer);
  });
}

RequestStatus findNext(FileServiceState& state) {
  return guardedCall(state, [&] { return state.fileSystem.findNext(state.findBuffer); });
}

}  // namespace

std::int16_t fileCount(FileServiceState& state, std::string_view pattern) {
  std::int16_t count = 0;
  state.unlistableMatches = 0;
  state.firstUnlistableName.clear();
  state.firstUnlistableReason.clear();
  serviceOperation(state, [&count] { count = 0; }, [&] {
    if (!toNameBuffer(state, pattern)) {
      recordCondition(state, condition::kBadName);
      return;
    }
    const RequestStatus first = findFirst(state);
    if (!first.ok()) {
      // Nothing to count is no failure of the count.
      if (first.dosError != dos::kFileNotFound && first.dosError != dos::kNoMoreFiles)
        recordCondition(state, first.dosError);
      return;
    }
    count = 1;
    while (count < kMaxFileCount) {
      const RequestStatus next = findNext(state);
      if (next.ok()) {
        ++count;
        continue;
      }
      // Only the end of the entries ends a count. A search that broke off before the end has
      // not seen every match, and a count short of the truth would let a caller act on part of
      // the directory (a queue file never scanned protects nothing), so it counts nothing.
      if (next.dosError != dos::kNoMoreFiles) {
        recordCondition(state, next.dosError);
        count = 0;
      }
      break;
    }
  });
  state.unlistableMatches = state.findBuffer.unlistableMatches;
  state.firstUnlistableName = state.findBuffer.firstUnlistableName;
  state.firstUnlistableReason = state.findBuffer.firstUnlistableReason;
  return count;
}

bool fileList(FileServiceState& state, std::string_view pattern, NameSlot* slots,
              std::int16_t capacity) {
  bool moreMatches = false;
  state.unlistableMatches = 0;
  state.firstUnlistableName.clear();
  state.firstUnlistableReason.clear();
  serviceOperation(state, [&moreMatches] { moreMatches = false; }, [&] {
    if (!toNameBuffer(state, pattern)) {
      recordCondition(state, condition::kBadName);
      return;
    }
    const RequestStatus first = findFirst(state);
    if (!first.ok()) {
      recordCondition(state, first.dosError);
      return;
    }
    // "At least capacity written" rather than "exactly": a negative capacity must stop at once,
    // not write past the caller's storage.
    for (std::int16_t written = 0; written < capacity; ++written) {
      slots[written] = NameSlot::of(state.findBuffer.name());
      const RequestStatus next = findNext(state);
      if (next.ok()) {
        // The find after the last slot is made anyway; a match there is one that did not fit.
        moreMatches = written + 1 == capacity;
        continue;
      }
      // The slots written so far stay; a search that broke off before the end says so.
      if (next.dosError != dos::kNoMoreFiles) recordCondition(state, next.dosError);
      break;
    }
  });
  state.unlistableMatches = state.findBuffer.unlistableMatches;
  state.firstUnlistableName = state.findBuffer.firstUnlistableName;
  state.firstUnlistableReason = state.findBuffer.firstUnlistableReason;
  return moreMatches;
}

}  // namespace tiksweep
