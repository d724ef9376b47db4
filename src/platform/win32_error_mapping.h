// The one place where a Windows failure (GetLastError) is given its DOS meaning.
//
// Every failed call of the Windows file platform goes through mapWin32Error, which answers with
// the RequestStatus the callers understand and the extended error that "get extended error"
// reports afterwards. Win32 error codes below 90 are the DOS codes of the same meaning, so the
// table is close to identity there; the codes from 19 to 31 are the device-level failures,
// 19 plus their critical-error code, and become critical errors with that code. A sharing
// violation (32) or a lock violation (33) is reported as access denied with 32 or 33 as the
// extended error, as a DOS with file sharing reports it; so the platform reports DOS version 3.
// A code the table does not know is taken for a general failure of the device: the operation
// stops rather than guessing.
#pragma once

#include <cstdint>

#include "platform/failed_request.h"
#include "platform/file_system.h"

namespace tiksweep {

struct Win32MappedFailure {
  RequestStatus status;
  std::uint16_t extendedError = 0;
  friend bool operator==(const Win32MappedFailure&, const Win32MappedFailure&) = default;
};

// The version the platform reports, following from the sharing decision above.
inline constexpr std::uint8_t kWin32DosMajor = 3;

// The DOS meaning of Win32 error code error after a failed request. Never gives success, even
// for code 0 (a call that failed without saying why).
Win32MappedFailure mapWin32Error(std::uint32_t error, FailedRequest request);

// A write that stops with this code has filled the disk (disk full, quota exceeded, file too
// large): DOS reports that as a write that wrote fewer bytes, not as a failure.
bool win32WriteComesUpShort(std::uint32_t error);

}  // namespace tiksweep
