// What the program asks of Windows beside files and the terminal: the system's words for a
// failure, the local date and time, and the process's id.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system.h"

namespace tiksweep {

// The system's message for a Win32 error code, in UTF-8, without the line end and the closing
// period the system puts after it. A code the system has no message for gives "error N".
std::string win32ErrorText(std::uint32_t error);

class WindowsSystem final : public System {
 public:
  LocalDateTime localDateTime() override;
  std::uint32_t processId() override;
};

}  // namespace tiksweep
