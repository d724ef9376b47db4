// The one place where a Linux failure (errno) is given its DOS meaning.
//
// Every failed system call of the real file platform goes through mapErrno, which answers with
// the RequestStatus the callers understand (an ordinary DOS error code, or a device-level
// failure with its critical-error code 0-12) and with the extended error code that "get
// extended error" reports afterwards. Some errnos mean different things depending on the
// request that failed, so the request is part of the key, as failure_table.h says.
//
// Sharing and lock violations: Linux has no DOS sharing modes, but it can refuse a file that
// another program holds in a way that forbids our use of it. Those refusals are reported as
// access denied with the extended error "sharing violation" (ETXTBSY: an executable that is
// running; EBUSY: a file or device in use; EWOULDBLOCK at an open: a lease held by another
// process, which a non-blocking open reports instead of waiting) or "lock violation" (EAGAIN
// from a read, write or truncation: a mandatory lock on the region, on kernels that still
// enforce them). Because these can be told apart, the platform reports DOS version 3
// (kPlatformDosMajor).
#pragma once

#include <cstdint>

#include "platform/failed_request.h"
#include "platform/failure_table.h"

namespace tiksweep {

// The DOS meaning of errno value error after a failed request. Never gives success; EINTR is
// never passed here (the platform retries it).
MappedFailure mapErrno(int error, FailedRequest request);

// A write that stops with this errno has filled the disk (no space, quota exceeded, file too
// large): DOS reports that as a write that wrote fewer bytes, not as a failure.
bool writeComesUpShort(int error);

// The errno by which a failure is retried rather than reported.
bool isInterrupted(int error);

}  // namespace tiksweep
