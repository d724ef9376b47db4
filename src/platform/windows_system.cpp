#include "platform/windows_system.h"

#include <windows.h>

#include <string_view>

namespace tiksweep {

std::string win32ErrorText(std::uint32_t error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "error " + std::to_string(error);
  std::wstring_view message(text, length);
  while (!message.empty() &&
         (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' ||
          message.back() == L'.'))
    message.remove_suffix(1);
  // In the bytes every other text of the program is in, so that the screen, standard error
  // and the log show the words as they show a name. A character the code page lacks becomes
  // its nearest look-alike or '?': the words are only to be read.
  std::string oem;
  const int size = WideCharToMultiByte(CP_OEMCP, 0, message.data(),
                                       static_cast<int>(message.size()), nullptr, 0, nullptr,
                                       nullptr);
  if (size > 0) {
    oem.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_OEMCP, 0, message.data(), static_cast<int>(message.size()), oem.data(),
                        size, nullptr, nullptr);
  }
  LocalFree(text);
  return oem.empty() ? "error " + std::to_string(error) : oem;
}

LocalDateTime WindowsSystem::localDateTime() {
  // One moment, told as UTC and as local time, so that the offset belongs to the date given.
  FILETIME utc;
  GetSystemTimeAsFileTime(&utc);
  SYSTEMTIME utcTime, now;
  FILETIME local;
  if (!FileTimeToSystemTime(&utc, &utcTime) ||
      !SystemTimeToTzSpecificLocalTime(nullptr, &utcTime, &now) ||
      !SystemTimeToFileTime(&now, &local)) {
    GetLocalTime(&now);
    return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond};
  }
  const auto ticks = [](const FILETIME& time) {
    return static_cast<long long>((static_cast<unsigned long long>(time.dwHighDateTime) << 32) |
                                  time.dwLowDateTime);
  };
  // 100-nanosecond ticks; the offset is whole minutes, the rest is the moment's milliseconds.
  const long long offsetTicks = ticks(local) - ticks(utc);
  const int offset = static_cast<int>((offsetTicks + (offsetTicks < 0 ? -300'000'000LL : 300'000'000LL)) /
                                      600'000'000LL);
  return {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, offset};
}

std::uint32_t WindowsSystem::processId() { return GetCurrentProcessId(); }

}  // namespace tiksweep
