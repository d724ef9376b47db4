#include "platform/posix_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/name_slot.h"
#include "platform/wildcard_match.h"

namespace tiksweep {
namespace {

constexpr PlatformHandle kFirstFileHandle = 5;
constexpr PlatformHandle kLastFileHandle = 32767;

bool isFileHandle(PlatformHandle handle) {
  return handle >= kFirstFileHandle && handle <= kLastFileHandle;
}

template <class Call>
auto retryInterrupted(Call call) {
  for (;;) {
    const auto result = call();
    if (result != -1 || !isInterrupted(errno)) return result;
  }
}

void closeQuietly(int descriptor) {
  // Only used on a descriptor that is being given back unused: nothing was written through it,
  // so a failing close loses nothing.
  (void)::close(descriptor);
}

// A name as the system calls take it, built without allocating. A name the system could not
// take (longer than its path limit, or holding a NUL that would silently cut it short) is
// refused before any call.
class SystemPath {
 public:
  explicit SystemPath(std::string_view name) {
    valid_ = name.size() < sizeof bytes_ && name.find('\0') == std::string_view::npos;
    if (!valid_) return;
    std::memcpy(bytes_, name.data(), name.size());
    bytes_[name.size()] = '\0';
  }
  bool valid() const { return valid_; }
  const char* c_str() const { return bytes_; }

 private:
  char bytes_[PATH_MAX];
  bool valid_ = false;
};

// Linux says ENOENT both for a missing file and for a missing directory on the way to it;
// DOS tells them apart (file not found, path not found).
bool directoryPartMissing(std::string_view name) {
  const auto slash = name.rfind('/');
  if (slash == std::string_view::npos) return false;
  const SystemPath directory(slash == 0 ? std::string_view("/") : name.substr(0, slash));
  struct stat info;
  return !directory.valid() || ::stat(directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode);
}

int accessFlags(AccessMode mode) {
  switch (mode) {
    case AccessMode::readOnly:
      return O_RDONLY;
    case AccessMode::writeOnly:
      return O_WRONLY;
    case AccessMode::readWrite:
      break;
  }
  return O_RDWR;
}

FileTime fileTime(const timespec& time) {
  return FileTime{static_cast<std::int64_t>(time.tv_sec), static_cast<std::int32_t>(time.tv_nsec)};
}

FileTimes timesOf(const struct stat& info) {
  return FileTimes{fileTime(info.st_mtim), fileTime(info.st_ctim)};
}

FileStatus statusFrom(const struct stat& info) {
  return FileStatus{FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                                 static_cast<std::uint64_t>(info.st_ino)},
                    static_cast<std::uint64_t>(info.st_size),
                    static_cast<std::uint64_t>(info.st_blocks) * 512, timesOf(info)};
}

// Whether the directory entry is a regular file, after following a link: a link to a regular
// file counts, a dangling one does not.
bool isRegularEntry(DIR* stream, const dirent& entry) {
  if (entry.d_type == DT_REG) return true;
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info;
  return ::fstatat(::dirfd(stream), entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

struct PosixFileSystem::Search {
  DIR* directory = nullptr;
  WildcardPattern pattern;  // the last component of the pattern, the part that holds wildcards
};

PosixFileSystem::PosixFileSystem() : search_(std::make_unique<Search>()) {
  for (int descriptor = 0; descriptor < kFirstFileHandle; ++descriptor) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // Kept open for the life of the process: a file opened while, say, standard output is
    // closed would otherwise receive descriptor 1 and the report. Should /dev/null not open,
    // every request still refuses a descriptor below 5, so the failure shows as no handle left.
    (void)::open("/dev/null", O_RDWR | O_CLOEXEC);
  }
}

PosixFileSystem::~PosixFileSystem() { endSearch(); }

std::uint8_t PosixFileSystem::dosMajor() { return kPlatformDosMajor; }

std::uint16_t PosixFileSystem::extendedError() { return extendedError_; }

namespace {

std::string systemWords(int error) {
  // strerror_r in its GNU form: the text may or may not be put into the buffer.
  char buffer[256];
  return ::strerror_r(error, buffer, sizeof buffer);
}

}  // namespace

RequestStatus PosixFileSystem::failed(int error, FailedRequest request, int toldError) {
  const MappedFailure mapped = mapErrno(error, request);
  extendedError_ = mapped.extendedError;
  return RequestStatus(mapped.status.code(), systemWords(toldError != 0 ? toldError : error));
}

RequestStatus PosixFileSystem::refused(std::uint16_t dosError, std::string words) {
  extendedError_ = dosError;
  return RequestStatus::failure(dosError, std::move(words));
}

RequestStatus PosixFileSystem::failedOnName(int error, FailedRequest request,
                                            std::string_view name) {
  if (error != ENOENT || !directoryPartMissing(name)) return failed(error, request);
  // Mapped as a missing directory, but told in the system's own words for what it said.
  return failed(ENOTDIR, request, error);
}

RequestStatus PosixFileSystem::failedOnHandle(int error, FailedRequest request,
                                              PlatformHandle handle) {
  // Linux refuses a read through a write-only descriptor (and the reverse) as a bad
  // descriptor; DOS calls that access denied and keeps "invalid handle" for a closed one.
  if (error == EBADF && ::fcntl(handle, F_GETFL) != -1) error = EACCES;
  return failed(error, request);
}

void PosixFileSystem::endSearch() {
  if (search_->directory == nullptr) return;
  // A directory stream that was only read: closing it cannot lose anything.
  (void)::closedir(search_->directory);
  search_->directory = nullptr;
}

void PosixFileSystem::upperCaseName(std::string& name) const {
  if (!ignoresLetterCase_) return;
  for (char& c : name) c = upperAscii(c);
}

RequestStatus PosixFileSystem::learnLetterCase(PlatformHandle handle, std::string_view name) {
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  const auto slash = name.rfind('/');
  // The last component with the case of each of its ASCII letters turned.
  std::string turned(name);
  if (!turnAsciiCase(turned, slash == std::string_view::npos ? 0 : slash + 1))
    return RequestStatus::success();
  const SystemPath path(turned);
  if (!path.valid()) return refused(dos::kInvalidName);
  struct stat opened;
  if (::fstat(handle, &opened) != 0) return failed(errno, FailedRequest::identity);
  // Not followed: a link of the other spelling that leads to the file is a second name of it in
  // a directory that keeps letter case, and so is a hard link, which leaves two links.
  struct stat other;
  if (::fstatat(AT_FDCWD, path.c_str(), &other, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return failed(errno, FailedRequest::identity);
    ignoresLetterCase_ = false;
    return RequestStatus::success();
  }
  if (!S_ISREG(other.st_mode) || other.st_dev != opened.st_dev) {
    ignoresLetterCase_ = false;
    return RequestStatus::success();
  }
  if (other.st_ino == opened.st_ino) {
    ignoresLetterCase_ = opened.st_nlink == 1;
    return RequestStatus::success();
  }
  // A FUSE driver may number a file anew for each name it is looked up by. Where case is kept,
  // a lookup of the other spelling reaches a file only through an entry of exactly that
  // spelling, beside the entry the keep list was opened by; a directory without both folded
  // one of the two names.
  const std::size_t baseStart = slash == std::string_view::npos ? 0 : slash + 1;
  const SystemPath directory(slash == std::string_view::npos ? std::string_view(".")
                             : slash == 0                    ? std::string_view("/")
                                                             : name.substr(0, slash));
  DIR* stream = nullptr;
  do {
    stream = ::opendir(directory.c_str());
  } while (stream == nullptr && isInterrupted(errno));
  if (stream == nullptr) return failed(errno, FailedRequest::search);
  const std::string_view baseName = name.substr(baseStart);
  const std::string_view turnedBase = std::string_view(turned).substr(baseStart);
  bool nameListed = false;
  bool turnedListed = false;
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) break;
    nameListed = nameListed || entry->d_name == baseName;
    turnedListed = turnedListed || entry->d_name == turnedBase;
  }
  const int error = errno;
  // A directory stream that was only read: closing it cannot lose anything.
  (void)::closedir(stream);
  if (error != 0) return failed(error, FailedRequest::search);
  ignoresLetterCase_ = !(nameListed && turnedListed);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::spellingsOf(std::string_view name,
                                           std::vector<std::string>& spellings) {
  spellings.clear();
  const SystemPath path(name);
  if (!path.valid() || name.empty() || name.find('/') != std::string_view::npos)
    return refused(dos::kInvalidName);
  // One call settles it wherever the name is there as it is, which spares the directory's
  // reading in every directory that has held the file under this name.
  struct stat own;
  if (::lstat(path.c_str(), &own) == 0) {
    spellings.emplace_back(name);
    return RequestStatus::success();
  }
  if (errno != ENOENT) return failedOnName(errno, FailedRequest::search, name);
  DIR* stream = nullptr;
  do {
    stream = ::opendir(".");
  } while (stream == nullptr && isInterrupted(errno));
  if (stream == nullptr) return failed(errno, FailedRequest::search);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      const int error = errno;
      // A directory stream that was only read: closing it cannot lose anything.
      (void)::closedir(stream);
      if (error == 0) return RequestStatus::success();
      spellings.clear();
      return failed(error, FailedRequest::search);
    }
    const std::string_view entryName(entry->d_name);
    if (std::equal(entryName.begin(), entryName.end(), name.begin(), name.end(),
                   [](char l, char r) { return upperAscii(l) == upperAscii(r); }))
      spellings.emplace_back(entryName);
  }
}

RequestStatus PosixFileSystem::findFirst(std::string_view pattern, std::uint8_t,
                                         FindBuffer& found) {
  endSearch();
  const auto slash = pattern.rfind('/');
  const std::string_view directoryPart = slash == std::string_view::npos ? std::string_view(".")
                                         : slash == 0 ? std::string_view("/")
                                                      : pattern.substr(0, slash);
  const SystemPath directory(directoryPart);
  if (!directory.valid()) return refused(dos::kInvalidName);
  DIR* stream = nullptr;
  do {
    stream = ::opendir(directory.c_str());
  } while (stream == nullptr && isInterrupted(errno));
  if (stream == nullptr) return failed(errno, FailedRequest::search);
  search_->directory = stream;
  search_->pattern =
      WildcardPattern(slash == std::string_view::npos ? pattern : pattern.substr(slash + 1));
  found.resetUnlistable();
  return nextMatch(found, dos::kFileNotFound);
}

RequestStatus PosixFileSystem::findNext(FindBuffer& found) {
  return nextMatch(found, dos::kNoMoreFiles);
}

RequestStatus PosixFileSystem::nextMatch(FindBuffer& found, std::uint16_t whenExhausted) {
  DIR* const stream = search_->directory;
  if (stream == nullptr) return refused(dos::kNoMoreFiles);
  for (;;) {
    errno = 0;
    const dirent* entry = ::readdir(stream);
    if (entry == nullptr) {
      const int error = errno;
      endSearch();
      return error == 0 ? refused(whenExhausted) : failed(error, FailedRequest::search);
    }
    const std::string_view name(entry->d_name);
    // The name decides first: most entries of a queue directory are rejected without a call.
    if (!search_->pattern.matches(name)) continue;
    if (!isRegularEntry(stream, *entry)) continue;
    if (!NameSlot::carries(name)) {
      found.passOver(name);
      continue;
    }
    if (ignoresLetterCase_) {
      // Spelt as the names the run compares it with, and reaching the same file so: any
      // spelling reaches it there.
      std::string spelt(name);
      upperCaseName(spelt);
      found.setName(spelt);
    } else {
      found.setName(name);
    }
    return RequestStatus::success();
  }
}

RequestStatus PosixFileSystem::open(std::string_view name, AccessMode mode, LinkPolicy links,
                                    PlatformHandle& handle) {
  handle = kNoHandle;
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  // Non-blocking, so that a FIFO or device never holds the run up at its opening and a file
  // under another process's lease is refused at once instead of waited for. On the regular
  // file that is all this platform accepts the flag changes nothing else, so it stays set.
  int flags = accessFlags(mode) | O_CLOEXEC | O_NONBLOCK;
  if (links == LinkPolicy::refuse) flags |= O_NOFOLLOW;
  const int descriptor = retryInterrupted([&] { return ::open(path.c_str(), flags); });
  if (descriptor < 0) {
    const int error = errno;
    struct stat link;
    if (error == ELOOP && links == LinkPolicy::refuse && ::lstat(path.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode))
      return refused(dos::kAccessDenied, "a symbolic link");
    return failedOnName(error, FailedRequest::open, name);
  }
  // Whatever is written must go into a regular file, so a file opened for writing is checked.
  // One opened only for reading is not: the directory search found it as a regular file, and
  // should something else have taken its name since, a non-blocking read of a FIFO ends or
  // fails at once and a read of a directory fails with access denied. That spares a system
  // call per queue file.
  if (mode != AccessMode::readOnly) {
    struct stat info;
    if (::fstat(descriptor, &info) != 0) {
      const int error = errno;
      closeQuietly(descriptor);
      return failed(error, FailedRequest::open);
    }
    // A second name (a hard link) would let the writes, and the cut to length 0, reach a file
    // that lives on somewhere else under that other name.
    if (!S_ISREG(info.st_mode) || info.st_nlink != 1) {
      closeQuietly(descriptor);
      return refused(dos::kAccessDenied, !S_ISREG(info.st_mode)
                                             ? "not a regular file"
                                             : std::to_string(info.st_nlink) + " links");
    }
  }
  if (!isFileHandle(descriptor)) {
    closeQuietly(descriptor);
    return refused(dos::kNoHandleLeft);
  }
  handle = descriptor;
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::create(std::string_view name, PlatformHandle& handle) {
  handle = kNoHandle;
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  const int descriptor = retryInterrupted([&] {
    return ::open(path.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0666);
  });
  if (descriptor < 0) return failedOnName(errno, FailedRequest::create, name);
  if (!isFileHandle(descriptor)) {
    closeQuietly(descriptor);
    // The exclusive creation made this empty file just now; nobody else can hold it yet.
    (void)::unlink(path.c_str());
    return refused(dos::kNoHandleLeft);
  }
  handle = descriptor;
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::read(PlatformHandle handle, void* buffer, std::size_t size,
                                    std::size_t& got) {
  got = 0;
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  // One call: a regular file gives fewer bytes than asked only at its end, and asking again
  // there would cost a call per file for nothing.
  const ssize_t count = retryInterrupted([&] { return ::read(handle, buffer, size); });
  if (count < 0) return failedOnHandle(errno, FailedRequest::read, handle);
  got = static_cast<std::size_t>(count);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::write(PlatformHandle handle, const void* buffer, std::size_t size,
                                     std::size_t& written) {
  written = 0;
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (written < size) {
    const ssize_t count = ::write(handle, bytes + written, size - written);
    if (count > 0) {
      written += static_cast<std::size_t>(count);
      continue;
    }
    if (count == 0) break;  // the device takes nothing more: report the short count
    if (isInterrupted(errno)) continue;
    if (writeComesUpShort(errno)) break;
    return failedOnHandle(errno, FailedRequest::write, handle);
  }
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::truncate(PlatformHandle handle) {
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  if (retryInterrupted([&] { return ::ftruncate(handle, 0); }) != 0)
    return failedOnHandle(errno, FailedRequest::truncate, handle);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::seekToEnd(PlatformHandle handle) {
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  if (::lseek(handle, 0, SEEK_END) < 0) return failed(errno, FailedRequest::seek);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::close(PlatformHandle handle) {
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  // Never retried: Linux releases the descriptor even when close is interrupted, and a second
  // close could hit a descriptor opened since. An interrupted close therefore counts as done.
  if (::close(handle) != 0 && !isInterrupted(errno)) return failed(errno, FailedRequest::close);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::identity(PlatformHandle handle, FileIdentity& identity) {
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  struct stat info;
  if (::fstat(handle, &info) != 0) return failed(errno, FailedRequest::identity);
  identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                          static_cast<std::uint64_t>(info.st_ino)};
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::lock(PlatformHandle handle) {
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  struct flock range {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  range.l_start = static_cast<off_t>(kRunLockOffset);
  range.l_len = static_cast<off_t>(kRunLockLength);
  if (retryInterrupted([&] { return ::fcntl(handle, F_OFD_SETLK, &range); }) != 0)
    return failedOnHandle(errno, FailedRequest::lock, handle);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::touch(PlatformHandle handle, FileTimes& times) {
  times = {};
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  if (retryInterrupted([&] { return ::futimens(handle, nullptr); }) != 0)
    return failedOnHandle(errno, FailedRequest::times, handle);
  struct stat info;
  if (::fstat(handle, &info) != 0) return failed(errno, FailedRequest::times);
  times = timesOf(info);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::times(std::string_view name, FileTimes& times) {
  times = {};
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return failedOnName(errno, FailedRequest::times, name);
  times = timesOf(info);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::timesWithLink(std::string_view name, NameTimes& times) {
  times = {};
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  // The name's own entry first: for all but a link that is the file itself, in one call.
  struct stat own;
  if (::lstat(path.c_str(), &own) != 0) return failedOnName(errno, FailedRequest::times, name);
  if (!S_ISLNK(own.st_mode)) {
    times.file = timesOf(own);
    return RequestStatus::success();
  }
  struct stat target;
  if (::stat(path.c_str(), &target) != 0) return failedOnName(errno, FailedRequest::times, name);
  times = NameTimes{timesOf(target), true, timesOf(own)};
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::status(PlatformHandle handle, FileStatus& status) {
  status = {};
  if (!isFileHandle(handle)) return refused(dos::kInvalidHandle);
  struct stat info;
  if (::fstat(handle, &info) != 0) return failed(errno, FailedRequest::times);
  status = statusFrom(info);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::statusOf(std::string_view name, FileStatus& status) {
  status = {};
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return failedOnName(errno, FailedRequest::times, name);
  status = statusFrom(info);
  return RequestStatus::success();
}

void PosixFileSystem::pause(std::int32_t milliseconds) {
  timespec left{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1'000'000};
  // A signal cuts the sleep short; the rest of it is slept.
  while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

RequestStatus PosixFileSystem::openForAppend(std::string_view name, PlatformHandle& handle,
                                             FilePlace& place) {
  handle = kNoHandle;
  place = {};
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  const auto slash = name.rfind('/');
  const std::string_view baseName = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (baseName.empty()) return failed(EISDIR, FailedRequest::open);
  const SystemPath directoryPath(slash == std::string_view::npos ? std::string_view(".")
                                 : slash == 0                    ? std::string_view("/")
                                                                 : name.substr(0, slash));
  const SystemPath base(baseName);
  // The file is opened in the directory held here, and that directory is the one reported: a
  // directory renamed or replaced meanwhile cannot put the file somewhere its place denies.
  const int directory = retryInterrupted([&] {
    return ::open(directoryPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  });
  if (directory < 0) return failedOnName(errno, FailedRequest::open, name);
  struct stat directoryInfo;
  if (::fstat(directory, &directoryInfo) != 0) {
    const int error = errno;
    closeQuietly(directory);
    return failed(error, FailedRequest::open);
  }
  // Non-blocking for the opening only: a FIFO without a reader is refused at once instead of
  // waited for. Another process may make or remove the file between the opening and the
  // creation, so each is tried again a few times.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
  int descriptor = -1;
  for (int attempt = 0; attempt < 3 && descriptor < 0; ++attempt) {
    descriptor = retryInterrupted([&] { return ::openat(directory, base.c_str(), kFlags); });
    if (descriptor >= 0 || errno != ENOENT) break;
    descriptor = retryInterrupted(
        [&] { return ::openat(directory, base.c_str(), kFlags | O_CREAT | O_EXCL, 0666); });
    if (descriptor >= 0 || errno != EEXIST) break;
  }
  if (descriptor < 0) {
    const int error = errno;
    struct stat link;
    const bool isLink = error == ELOOP &&
                        ::fstatat(directory, base.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(link.st_mode);
    struct stat target;
    const bool leadsNowhere = isLink && ::fstatat(directory, base.c_str(), &target, 0) != 0;
    closeQuietly(directory);
    if (isLink)
      return refused(dos::kAccessDenied, leadsNowhere
                                             ? "a symbolic link to a file that does not exist"
                                             : "a symbolic link");
    return failedOnName(error, FailedRequest::open, name);
  }
  closeQuietly(directory);
  struct stat info;
  if (::fstat(descriptor, &info) != 0) {
    const int error = errno;
    closeQuietly(descriptor);
    return failed(error, FailedRequest::open);
  }
  if (!S_ISREG(info.st_mode) || info.st_nlink != 1 || !isFileHandle(descriptor)) {
    closeQuietly(descriptor);
    if (!S_ISREG(info.st_mode)) return refused(dos::kAccessDenied, "not a regular file");
    // A second name (a hard link) would let the lines reach a file that lives on somewhere
    // else under that other name, a queue file or a TIC file among them.
    if (info.st_nlink != 1)
      return refused(dos::kAccessDenied, std::to_string(info.st_nlink) + " links");
    return refused(dos::kNoHandleLeft);
  }
  const int flags = ::fcntl(descriptor, F_GETFL);
  if (flags == -1 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) == -1) {
    const int error = errno;
    closeQuietly(descriptor);
    return failed(error, FailedRequest::open);
  }
  handle = descriptor;
  place = FilePlace{FileIdentity{static_cast<std::uint64_t>(directoryInfo.st_dev),
                                 static_cast<std::uint64_t>(directoryInfo.st_ino)},
                    std::string(baseName)};
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::changeDirectory(std::string_view name) {
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  if (retryInterrupted([&] { return ::chdir(path.c_str()); }) != 0)
    return failed(errno, FailedRequest::search);  // a missing directory is "path not found"
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::currentDirectory(std::string& name) {
  name.clear();
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return failed(errno, FailedRequest::search);
  name = buffer;
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::directoryIdentity(std::string_view name, FileIdentity& identity) {
  identity = {};
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return failed(errno, FailedRequest::search);
  if (!S_ISDIR(info.st_mode)) return failed(ENOTDIR, FailedRequest::search);
  identity = FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                          static_cast<std::uint64_t>(info.st_ino)};
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::locate(std::string_view name, FileIdentity& directory,
                                      std::string& baseName) {
  directory = {};
  baseName.clear();
  const SystemPath path(name);
  if (!path.valid() || name.empty()) return refused(dos::kInvalidName);
  // Where the links lead, for a file that is there; the name as it stands otherwise.
  char resolved[PATH_MAX];
  std::string where = ::realpath(path.c_str(), resolved) != nullptr ? resolved : std::string(name);
  while (where.size() > 1 && where.back() == '/') where.pop_back();
  const auto slash = where.rfind('/');
  baseName = slash == std::string::npos ? where : where.substr(slash + 1);
  const std::string folder = slash == std::string::npos ? "."
                             : slash == 0               ? "/"
                                                        : where.substr(0, slash);
  return directoryIdentity(folder, directory);
}

RequestStatus PosixFileSystem::remove(std::string_view name) {
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  // unlink never removes a directory (EISDIR): a directory is refused, as DOS refuses it.
  if (retryInterrupted([&] { return ::unlink(path.c_str()); }) != 0)
    return failedOnName(errno, FailedRequest::remove, name);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::moveOpened(RemovalTarget& target, std::string_view destination) {
  const SystemPath from(target.name);
  const SystemPath to(destination);
  if (!from.valid() || !to.valid()) return refused(dos::kInvalidName);
  if (retryInterrupted([&] {
        return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
      }) == 0)
    return RequestStatus::success();
  const int error = errno;
  // The one answer for a missing name on either side: a file still there means the holding
  // directory went, which is no file gone since the listing.
  struct stat still;
  if (error == ENOENT && ::lstat(from.c_str(), &still) == 0)
    return failed(ENOTDIR, FailedRequest::move, error);
  return failedOnName(error, FailedRequest::move, target.name);
}

RequestStatus PosixFileSystem::makeDirectory(std::string_view name) {
  const SystemPath path(name);
  if (!path.valid() || name.empty()) return refused(dos::kInvalidName);
  // The umask decides who may read what the run keeps there, as for any directory made here.
  if (retryInterrupted([&] { return ::mkdir(path.c_str(), 0777); }) != 0)
    return failed(errno, FailedRequest::makeDirectory);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::fullName(std::string_view name, std::string& full) {
  full.clear();
  if (name.starts_with('/')) {
    full.assign(name);
    return RequestStatus::success();
  }
  std::string current;
  if (const RequestStatus status = currentDirectory(current); !status.ok()) return status;
  full = current == "/" ? "/" + std::string(name) : current + "/" + std::string(name);
  return RequestStatus::success();
}

RequestStatus PosixFileSystem::attributes(std::string_view name, std::uint8_t& attributes) {
  attributes = 0;
  const SystemPath path(name);
  if (!path.valid()) return refused(dos::kInvalidName);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return failedOnName(errno, FailedRequest::attributes, name);
  if (S_ISDIR(info.st_mode)) attributes |= kAttributeDirectory;
  // Read-only means: this process may not write it, whatever the reason (mode bits, a
  // read-only file system, an executable that is running).
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) attributes |= kAttributeReadOnly;
  return RequestStatus::success();
}

}  // namespace tiksweep
