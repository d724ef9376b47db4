// The one table that gives a failed platform request of the sequential files its error number.
//
// A platform failure arrives in DOS terms (file_system.h): a DOS error code, a device-level
// failure, and the extended error that tells sharing and lock violations and a full directory
// apart. Which error number it becomes depends on the step that made the request, so the step
// is part of the key. Every failure the table does not name explicitly falls to that step's
// catch-all, never to success.
#pragma once

#include <cstdint>
#include <string>

#include "console/run_error.h"
#include "platform/file_system.h"

namespace tiksweep {

// The step whose platform request failed.
enum class SequentialRequest {
  openForInput,   // opening an existing file read-only
  openForOutput,  // opening an existing file write-only (never through a link)
  create,         // creating the file that the output open did not find
  transfer,       // a block read or write, the cut to length 0, or the final close
};

// What the platform said about the failure, as far as the mapping needs it.
struct PlatformFailure {
  RequestStatus status;
  std::uint16_t extendedError = 0;  // asked only when dosMajor is 3 or more
  std::uint8_t dosMajor = 3;
};

// Asks the platform for the rest of what the mapping needs, right after status came back.
PlatformFailure describeFailure(FileSystem& fileSystem, RequestStatus status);

// The error number the run stops with. Never 0: every failure stops the run.
int errorNumberFor(SequentialRequest request, const PlatformFailure& failure);

}  // namespace tiksweep
