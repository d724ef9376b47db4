// What the program asks of Windows beside files and the terminal: the system's words for a
// failure, the local date and time, and the process's id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace tiksweep {

// The system's message for a Win32 error code, in the OEM code page, without the line end and
// the closing period the system puts after it. A code the system has no message for gives
// "error N".
std::string win32ErrorText(std::uint32_t error);

// The end of a text line on Windows, for files and standard error alike, as Windows programs
// write and read them.
inline constexpr std::string_view kWindowsLineEnd = "\r\n";

class WindowsSystem final : public System {
 public:
  LocalDateTime localDateTime() override;
  std::uint32_t processId() override;
  std::string_view lineEnd() const override { return kWindowsLineEnd; }
};

}  // namespace tiksweep
