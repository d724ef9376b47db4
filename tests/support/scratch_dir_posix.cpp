// The parts of the scratch directory that only a POSIX system has: FIFOs, symbolic links, mode
// bits, and the file system's clock read through futimens.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "support/scratch_dir.h"

namespace tiksweep::testing {

void ScratchDir::makeFifo(const std::string& name) const {
  if (mkfifo(file(name).c_str(), 0666) != 0) throw std::runtime_error("mkfifo " + name);
}

void ScratchDir::makeSymlink(const std::string& name, const std::string& target) const {
  if (symlink(target.c_str(), file(name).c_str()) != 0)
    throw std::runtime_error("symlink " + name);
}

void ScratchDir::setMode(const std::string& name, unsigned mode) const {
  const std::string path = name.empty() ? path_ : file(name);
  if (chmod(path.c_str(), mode) != 0) throw std::runtime_error("chmod " + path);
}

namespace {

bool later(const timespec& a, const timespec& b) {
  return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

// A time set into the future on purpose (a test's file that is "still being written") is
// left out: the clock would never pass it.
void takeNewest(timespec& newest, const struct stat& info) {
  timespec soon;
  clock_gettime(CLOCK_REALTIME, &soon);
  soon.tv_sec += 1;
  for (const timespec& t : {info.st_mtim, info.st_ctim})
    if (later(t, newest) && !later(t, soon)) newest = t;
}

}  // namespace

void letFileClockPass(const std::string& path) {
  const std::string directory = path.substr(0, path.find_last_not_of('/') + 1);
  if (directory.empty()) return;
  timespec newest{0, 0};
  struct stat info;
  if (lstat(directory.c_str(), &info) == 0) takeNewest(newest, info);
  if (DIR* stream = opendir(directory.c_str())) {
    while (const dirent* entry = readdir(stream)) {
      if (fstatat(dirfd(stream), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0)
        takeNewest(newest, info);
    }
    closedir(stream);
  }
  // The probe lives beside the directory, on the same file system, so nothing inside changes.
  const std::string probe = directory + ".clock-probe";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    const int descriptor = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const bool passed = descriptor >= 0 && futimens(descriptor, nullptr) == 0 &&
                        fstat(descriptor, &info) == 0 && later(info.st_mtim, newest);
    if (descriptor >= 0) close(descriptor);
    if (passed || std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  unlink(probe.c_str());
}

}  // namespace tiksweep::testing
