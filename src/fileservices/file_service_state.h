// The file services' shared state: the error code every operation clears and sets, the
// critical-error flag, the platform version, and the platform the requests go to.
//
// Skeleton: the fields and the machinery around them (service bracket, guardedCall, the code
// tables) are filled in by the error-state module.
#pragma once

#include <cstdint>

#include "platform/file_system.h"

namespace tiksweep {

class FileServiceState {
 public:
  explicit FileServiceState(FileSystem& fileSystem) : fileSystem(fileSystem) {}

  FileSystem& fileSystem;
  std::uint16_t errorCode = 0;
  std::uint8_t criticalFlag = 0;
  std::uint8_t dosMajor = 0;
};

}  // namespace tiksweep
