// The one place where a Windows failure (GetLastError) is given its DOS meaning.
//
// Every failed call of the Windows file platform goes through mapWin32Error, which answers with
// the RequestStatus the callers understand and the extended error that "get extended error"
// reports afterwards. Win32 error codes below 90 are the DOS codes of the same meaning, so the
// table is close to identity there; the codes from 19 to 31 are the device-level failures,
// 19 plus their critical-error code, and become critical errors with that code. A sharing
// violation (32) or a lock violation (33) is reported as access denied with 32 or 33 as the
// extended error, as a DOS with file sharing reports it; so the platform reports DOS version 3
// (kPlatformDosMajor). The table is looked up as failure_table.h says.
#pragma once

#include <cstdint>

#include "platform/failed_request.h"
#include "platform/failure_table.h"

namespace tiksweep {

// The DOS meaning of Win32 error code error after a failed request. Never gives success, even
// for code 0 (a call that failed without saying why).
MappedFailure mapWin32Error(std::uint32_t error, FailedRequest request);

// A write that stops with this code has filled the disk (disk full, quota exceeded, file too
// large): DOS reports that as a write that wrote fewer bytes, not as a failure.
bool win32WriteComesUpShort(std::uint32_t error);

}  // namespace tiksweep
