// How a platform's table of system errors gives a failure its DOS meaning.
//
// Each platform keeps its own rows (errno_mapping.cpp, win32_error_mapping.cpp): a system error
// code, the requests it is meant for, the status the callers understand, and the extended error
// when it is not the one that goes with that status. The first row that matches both the code
// and the failed request decides, so rows for particular requests come before the row that
// serves every other request; a code no row knows is a general failure of the device, so that
// the operation stops rather than guesses.
#pragma once

#include <cstdint>
#include <span>

#include "platform/failed_request.h"
#include "platform/file_system.h"

namespace tiksweep {

struct MappedFailure {
  RequestStatus status;
  std::uint16_t extendedError = 0;
  friend bool operator==(const MappedFailure&, const MappedFailure&) = default;
};

// Both platforms tell a sharing violation from a lock violation, so both report DOS version 3.
inline constexpr std::uint8_t kPlatformDosMajor = 3;

namespace failure_table {

// A set of requests, one bit each.
using Requests = unsigned;
constexpr Requests only(FailedRequest request) { return 1u << static_cast<unsigned>(request); }
constexpr Requests operator|(FailedRequest left, FailedRequest right) {
  return only(left) | only(right);
}
constexpr Requests operator|(Requests left, FailedRequest right) { return left | only(right); }
inline constexpr Requests kAnyRequest = ~0u;

template <class Code>
struct Row {
  Code error;
  Requests requests;
  FailureCode status;
  std::uint16_t extendedError = 0;  // 0: the one that goes with the status
};

constexpr FailureCode dosError(std::uint16_t code) { return {code, false, 0}; }
constexpr FailureCode deviceFailure(std::uint8_t code) { return {0, true, code}; }

// DOS reports a critical error's extended error as 19 plus the critical-error code, which keeps
// it clear of the sharing and lock violations (32, 33); Win32 gives those failures the same
// codes.
inline constexpr std::uint16_t kFirstCriticalExtendedError = 19;

constexpr std::uint16_t extendedErrorOf(const FailureCode& status) {
  return status.critical ? kFirstCriticalExtendedError + status.criticalCode : status.dosError;
}

template <class Code>
MappedFailure lookUp(std::span<const Row<Code>> rows, Code error, FailedRequest request) {
  for (const Row<Code>& row : rows) {
    if (row.error != error || (row.requests & only(request)) == 0) continue;
    return {RequestStatus(row.status),
            row.extendedError != 0 ? row.extendedError : extendedErrorOf(row.status)};
  }
  // The system failed in a way this program does not understand.
  constexpr FailureCode kCatchAll = deviceFailure(critical::kGeneralFailure);
  return {RequestStatus(kCatchAll), extendedErrorOf(kCatchAll)};
}

}  // namespace failure_table
}  // namespace tiksweep
