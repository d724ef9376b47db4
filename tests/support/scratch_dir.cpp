#include "support/scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <chrono>
#include <thread>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tiksweep::testing {

ScratchDir::ScratchDir(Enter enter) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/tiksweep-files-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  if (enter == Enter::yes) {
    previousDirectory_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;  // a failed clean-up must not turn the test that used it into a crash
  if (!previousDirectory_.empty()) std::filesystem::current_path(previousDirectory_, ignored);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::string ScratchDir::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool ScratchDir::exists(const std::string& name) const {
  struct stat info;
  return lstat(file(name).c_str(), &info) == 0;
}

void ScratchDir::makeDirectory(const std::string& name) const {
  if (mkdir(file(name).c_str(), 0755) != 0) throw std::runtime_error("mkdir " + name);
}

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

std::vector<std::string> ScratchDir::entries() const {
  std::vector<std::string> names;
  DIR* dir = opendir(path_.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  return names;
}

std::string ScratchDir::listing() const {
  std::vector<std::string> names = entries();
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "=" + read(name) + "\n";
  return text;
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
