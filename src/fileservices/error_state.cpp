/*
 * Turns failures into error codes by table lookup and keeps the result in the shared errorCode. A
 * failed request's DOS error may first pass through a refinement, which asks the file system for
 * detail and returns a condition number; recordCondition then maps that number to a code. The
 * refinements record nothing themselves.
 */
#include "fileservices/error_state.h"

#include <algorithm>

#include "fileservices/name_buffer.h"

namespace tiksweep {

void recordCondition(FileServiceState& state, std::uint16_t n) {
  state.errorCode = conditionTable[std::min(n, condition::kLast)];
}

void recordCriticalError(FileServiceState& state, std::uint16_t k) {
  const std::size_t last = criticalTable.size() - 1;
  // Only the low byte counts: 0x0102 selects entry 2, code 71.
  state.errorCode = criticalTable[std::min<std::size_t>(k & 0xFFu, last)];
}

ExtendedCondition extendedCondition(FileServiceState& state) {
  // This asks about the platform's last failure, so no other request may come between that failure
  // and this call.
  const std::uint16_t extended = state.fileSystem.extendedError();
  if (extended == dos::kSharingViolation) return {condition::kSharingViolation, true};
  if (extended == dos::kLockViolation) return {condition::kLockViolation, true};
  return {extended, false};
}

std::uint16_t refineSharing(FileServiceState& state, std::uint16_t e) {
  if (e != dos::kAccessDenied || state.dosMajor < 3) return e;
  const ExtendedCondition extended = extendedCondition(state);
  return extended.marked ? extended.number : dos::kAccessDenied;
}

std::uint16_t refineCreate(FileServiceState& state, std::uint16_t e) {
  if (e != dos::kAccessDenied) return e;
  std::uint8_t attributes = 0;
  // When even the attributes cannot be read, the file is taken as absent, which leaves a full
  // directory as the cause.
  if (!state.fileSystem.attributes(platformName(state), attributes).ok())
    return condition::kDirectoryFull;
  if ((attributes & kAttributeReadOnly) != 0) return condition::kReadOnlyFile;
  return dos::kAccessDenied;
}

std::uint16_t refineExists(FileServiceState& state, std::uint16_t e) {
  if (e != dos::kAccessDenied) return e;
  std::uint8_t attributes = 0;
  if (state.fileSystem.attributes(platformName(state), attributes).ok())
    return condition::kAlreadyExists;
  return dos::kAccessDenied;
}

std::uint16_t refineLock(FileServiceState& state, std::uint16_t e) {
  if (e == dos::kInvalidFunction) return condition::kLockUnknown;
  // Whatever e was, an unmarked answer becomes access denied.
  const ExtendedCondition extended = extendedCondition(state);
  return extended.marked ? extended.number : dos::kAccessDenied;
}

std::int16_t fileErrorOccurred(const FileServiceState& state) {
  return state.errorCode != 0 ? -1 : 0;
}

std::int16_t getFileError(const FileServiceState& state) {
  return static_cast<std::int16_t>(state.errorCode);
}

void setFileError(FileServiceState& state, const std::int16_t& cell) {
  // A cell of -1 is stored as 65535, and getFileError gives it back as -1.
  state.errorCode = static_cast<std::uint16_t>(cell);
}

}  // namespace tiksweep
