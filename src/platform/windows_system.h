// What the program asks of Windows beside files and the terminal: the system's words for a
// failure, the local date and time, and the process's id.
#pragma once

#include <cstdint>
#include <string>

namespace tiksweep {

// The system's message for a Win32 error code, in UTF-8, without the line end and the closing
// period the system puts after it. A code the system has no message for gives "error N".
std::string win32ErrorText(std::uint32_t error);

struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// The local date and time, by the system's clock and time zone.
LocalDateTime localDateTime();

std::uint32_t processId();

}  // namespace tiksweep
