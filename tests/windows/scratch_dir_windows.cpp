// The file system's clock on Windows, for the scratch directory.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "support/scratch_dir.h"

namespace tiksweep::testing {
namespace {

std::uint64_t ticks(LARGE_INTEGER time) { return static_cast<std::uint64_t>(time.QuadPart); }

// The newest of the last-write and change times of path, 0 when they cannot be read.
std::uint64_t newestTime(const std::string& path) {
  const HANDLE file = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  FILE_BASIC_INFO info{};
  const bool read = GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info);
  CloseHandle(file);
  if (!read) return 0;
  return std::max(ticks(info.LastWriteTime), ticks(info.ChangeTime));
}

std::uint64_t systemTime() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  return (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

}  // namespace

// The run takes its start from GetSystemTimeAsFileTime, the clock the file system stamps files
// with, so it is enough that this clock has moved past every time in the directory.
void letFileClockPass(const std::string& directory) {
  // A time set into the future on purpose is left out: the clock would never pass it.
  const std::uint64_t soon = systemTime() + 10'000'000;
  auto take = [&](std::uint64_t time) { return time > soon ? 0 : time; };
  std::uint64_t newest = take(newestTime(directory));
  WIN32_FIND_DATAA entry;
  const HANDLE find = FindFirstFileA((directory + "\\*").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      newest = std::max(newest, take(newestTime(directory + "\\" + entry.cFileName)));
    } while (FindNextFileA(find, &entry));
    FindClose(find);
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (systemTime() <= newest && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace tiksweep::testing
