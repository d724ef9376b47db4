/*
 * Compares win32ErrorText and WindowsSystem with the running system: texts for known and unknown
 * error codes, then the clock and process id against the C runtime and Win32.
 */
#include "platform/windows_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace tiksweep {
namespace {

TEST(WindowsSystem, GivesTheSystemsWordsForAFailureWithoutLineEndOrPeriod) {
  for (const std::uint32_t error : {ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
    const std::string text = win32ErrorText(error);
    EXPECT_FALSE(text.empty()) << error;
    // Searching from position 0 matches only at the start, where the numeric fallback puts its
    // prefix.
    EXPECT_NE(text.rfind("error ", 0), 0u) << error << ": the system has words for this one";
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text.back(), '.') << text;
  }
  // With no system message, the code appears in decimal: 0x2FFFFFFF is 805306367.
  EXPECT_EQ(win32ErrorText(0x2FFFFFFF), "error 805306367");
}

TEST(WindowsSystem, TheLocalTimeIsTheOneTheCRuntimeSees) {
  const std::time_t now = std::time(nullptr);
  const std::tm local = *std::localtime(&now);
  WindowsSystem windows;
  const LocalDateTime system = windows.localDateTime();
  EXPECT_EQ(system.year, local.tm_year + 1900);
  EXPECT_EQ(system.month, local.tm_mon + 1);
  EXPECT_EQ(system.day, local.tm_mday);
  const int minuteOfDay = system.hour * 60 + system.minute;
  // The clock is read twice, so a minute may turn between: 10:59 and 11:00 give 659 and 660.
  EXPECT_LE(std::abs(minuteOfDay - (local.tm_hour * 60 + local.tm_min)), 1);
  EXPECT_EQ(windows.processId(), GetCurrentProcessId());
}

}  // namespace
}  // namespace tiksweep
