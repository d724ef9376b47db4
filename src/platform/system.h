// What the program asks of its system beside files and the terminal: the local date and time
// and its own process id, which stamp the lines of a log.
//
// The real implementations are posix_system.h and windows_system.h; tests give a fixed moment.
#pragma once

#include <cstdint>
#include <string_view>

namespace tiksweep {

struct LocalDateTime {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;    // 1 to 31
  int hour = 0;
  int minute = 0;
  int second = 0;
  int utcOffsetMinutes = 0;  // local time less UTC: 60 for UTC+01:00
};

class System {
 public:
  virtual ~System() = default;

  // Now, by the system's clock and the local time zone.
  virtual LocalDateTime localDateTime() = 0;
  virtual std::uint32_t processId() = 0;
  // How the lines of a text file written for people (a log) end here: "\n" on POSIX, "\r\n"
  // on Windows.
  virtual std::string_view lineEnd() const = 0;
};

}  // namespace tiksweep
