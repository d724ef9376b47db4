#include "platform/windows_file_system.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/name_slot.h"
#include "platform/win32_error_mapping.h"
#include "platform/wildcard_match.h"
#include "platform/windows_names.h"
#include "platform/windows_system.h"

namespace tiksweep {
namespace {

constexpr PlatformHandle kFirstFileHandle = 5;
constexpr PlatformHandle kLastFileHandle = 32767;

constexpr DWORD kShareEverything = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// FILETIME counts 100-nanosecond ticks since 1601-01-01 UTC.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksFrom1601To1970 = 116'444'736'000'000'000;

bool isValid(HANDLE handle) { return handle != INVALID_HANDLE_VALUE && handle != nullptr; }

void closeQuietly(HANDLE handle) {
  // Only used on a handle that is being given back unused: nothing was written through it,
  // so a failing close loses nothing.
  (void)CloseHandle(handle);
}

FileTime fileTime(LARGE_INTEGER ticks) {
  const std::int64_t sinceEpoch = ticks.QuadPart - kTicksFrom1601To1970;
  std::int64_t seconds = sinceEpoch / kTicksPerSecond;
  std::int64_t rest = sinceEpoch % kTicksPerSecond;
  if (rest < 0) {
    rest += kTicksPerSecond;
    --seconds;
  }
  return FileTime{seconds, static_cast<std::int32_t>(rest * 100)};
}

FileTimes timesOf(const FILE_BASIC_INFO& info) {
  return FileTimes{fileTime(info.LastWriteTime), fileTime(info.ChangeTime)};
}

// Whether path, after following its links, is a regular file: no directory, and a file on a
// disk by what its handle says (not a pipe or a character device).
bool reachesRegularFile(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareEverything, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
  if (!isValid(file)) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool regular = GetFileInformationByHandle(file, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
                       GetFileType(file) == FILE_TYPE_DISK;
  closeQuietly(file);
  return regular;
}

DWORD accessFor(AccessMode mode) {
  switch (mode) {
    case AccessMode::readOnly:
      return GENERIC_READ;
    case AccessMode::writeOnly:
      return GENERIC_WRITE;
    case AccessMode::readWrite:
      break;
  }
  return GENERIC_READ | GENERIC_WRITE;
}

// The directory in a form that no later step reinterprets: its full path after "\\?\", with a
// separator at its end. Empty (the names are then taken as given) when it has no full path.
std::wstring exactDirectory(const std::wstring& directory) {
  const std::wstring given = directory.empty() ? L"." : directory;
  const DWORD size = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(given.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  full.resize(length);
  if (full.back() != L'\\') full += L'\\';
  if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\")) return full;
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// The final path of an open handle, with every link on the way resolved; empty when the system
// cannot tell it.
std::wstring finalPathOf(HANDLE file) {
  std::wstring resolved(MAX_PATH, L'\0');
  DWORD length =
      GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  if (length >= resolved.size()) {
    resolved.assign(length, L'\0');
    length =
        GetFinalPathNameByHandleW(file, resolved.data(), static_cast<DWORD>(resolved.size()), 0);
  }
  if (length == 0 || length >= resolved.size()) return {};
  resolved.resize(length);
  return resolved;
}

// Passes over the entry stored as storedName, naming it as the directory holds it, not as it
// would be listed: of two names that differ only in letter case, the upper-cased form is the
// other file's too.
void passOver(FindBuffer& found, unsigned codePage, std::wstring_view storedName,
              std::string_view why) {
  std::string stored;
  // Only the first name is kept; the rest are only counted.
  if (found.unlistableMatches == 0) (void)codePageFromWide(codePage, storedName, stored);
  found.passOver(stored, why);
}

// Whether two final paths name the same entry: the file system ignores letter case, and
// CompareStringOrdinal compares as it does.
bool samePath(const std::wstring& one, const std::wstring& other) {
  return CompareStringOrdinal(one.c_str(), static_cast<int>(one.size()), other.c_str(),
                              static_cast<int>(other.size()), TRUE) == CSTR_EQUAL;
}

// The full path of path as CreateFileW takes it (a "\\?\" path as it is); empty when it has
// none.
std::wstring fullPathOf(const std::wstring& path) {
  std::wstring full(GetFullPathNameW(path.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD got = full.empty() ? 0
                                 : GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()),
                                                    full.data(), nullptr);
  if (got == 0 || got >= full.size()) return {};
  full.resize(got);
  return full;
}

// The final path of the directory a full path leads into, with a separator at its end; empty
// when the system cannot tell it.
std::wstring finalDirectoryOf(const std::wstring& full, std::size_t separator) {
  const std::wstring directory = full.substr(0, separator + 1);
  // No access is asked, so no sharing can be in the way.
  const HANDLE handle = CreateFileW(directory.c_str(), 0, kShareEverything, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!isValid(handle)) return {};
  std::wstring resolved = finalPathOf(handle);
  closeQuietly(handle);
  if (!resolved.empty() && resolved.back() != L'\\') resolved += L'\\';
  return resolved;
}

// The last component of the long form of a full path, or empty when it has none (the file is
// missing).
std::wstring longNameOf(const std::wstring& full) {
  std::wstring longPath(GetLongPathNameW(full.c_str(), nullptr, 0), L'\0');
  const DWORD got = longPath.empty() ? 0
                                     : GetLongPathNameW(full.c_str(), longPath.data(),
                                                        static_cast<DWORD>(longPath.size()));
  if (got == 0 || got >= longPath.size()) return {};
  longPath.resize(got);
  const auto separator = longPath.find_last_of(L"\\/");
  return separator == std::wstring::npos ? longPath : longPath.substr(separator + 1);
}

// Whether a name that a creation found taken reaches no file: a link to a file that does not
// exist, which a file system that follows links by itself shows as nothing at all.
bool leadsNowhere(const std::wstring& path) {
  const HANDLE file = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, kShareEverything, nullptr,
                                  OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (isValid(file)) {
    closeQuietly(file);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

enum class Placement { own, elsewhere, unknown };

// Whether the open file is the very entry that path names in the directory it leads into:
// the file's final path is that directory's final path and the entry's name, letter case
// ignored. A file system that follows a link by itself at the last component (Wine's, a
// share's server) reaches the file the link leads to, whose final path is that file's; a
// link or junction on the way to the directory, a mapped drive or subst changes both sides
// alike. unknown, with the system's error, when it cannot tell a final path.
Placement placementOf(HANDLE file, const std::wstring& path, DWORD& error) {
  const auto unknown = [&error] {
    error = GetLastError();
    // Without a code of its own, it is a name the system could not resolve.
    if (error == ERROR_SUCCESS) error = ERROR_CANT_RESOLVE_FILENAME;
    return Placement::unknown;
  };
  const std::wstring full = fullPathOf(path);
  const auto separator = full.find_last_of(L"\\/");
  if (full.empty() || separator == std::wstring::npos) return unknown();
  const std::wstring directory = finalDirectoryOf(full, separator);
  if (directory.empty()) return unknown();
  const std::wstring reached = finalPathOf(file);
  if (reached.empty()) return unknown();
  if (samePath(reached, directory + full.substr(separator + 1))) return Placement::own;
  // A name given by its short alias (PROGRA~1) stands for its long name, which the final path
  // has; a link's alias is the link's own, so this follows no link either.
  const std::wstring longName = longNameOf(full);
  if (!longName.empty() && samePath(reached, directory + longName)) return Placement::own;
  return Placement::elsewhere;
}

}  // namespace

struct WindowsFileSystem::Search {
  HANDLE find = INVALID_HANDLE_VALUE;
  std::string directoryBytes;  // the pattern's directory part as given, separator included
  std::wstring directory;      // its wide form, or empty for the current directory
  std::wstring exactDirectory;  // the same as exactDirectory() gives it
  WildcardPattern pattern;  // the last component of the pattern, the part that holds wildcards
  WIN32_FIND_DATAW entry{};
  bool entryPending = false;  // findFirst's entry has not been looked at yet
  // The names this search has given, as it gave them.
  std::unordered_set<std::string> given;
};

WindowsFileSystem::WindowsFileSystem()
    : oemCodePage_(GetOEMCP()), letterCase_(oemCodePage_), search_(std::make_unique<Search>()) {
  for (unsigned byte = 0; byte < 256; ++byte)
    leadBytes_[byte] = IsDBCSLeadByteEx(oemCodePage_, static_cast<BYTE>(byte)) != FALSE;
}

WindowsFileSystem::~WindowsFileSystem() {
  endSearch();
  for (HANDLE handle : handles_)
    if (handle != nullptr) closeQuietly(handle);  // only a run that ended abnormally leaves one
}

std::uint8_t WindowsFileSystem::dosMajor() { return kPlatformDosMajor; }

std::uint16_t WindowsFileSystem::extendedError() { return extendedError_; }

RequestStatus WindowsFileSystem::failed(std::uint32_t error, FailedRequest request) {
  const MappedFailure mapped = mapWin32Error(error, request);
  extendedError_ = mapped.extendedError;
  return RequestStatus(mapped.status.code(), win32ErrorText(error));
}

RequestStatus WindowsFileSystem::failedNow(FailedRequest request) {
  return failed(GetLastError(), request);
}

RequestStatus WindowsFileSystem::refused(std::uint16_t dosError, std::string words) {
  extendedError_ = dosError;
  // Without words of its own, a refusal is told as the system tells the Win32 code of the same
  // meaning.
  return RequestStatus::failure(dosError,
                                words.empty() ? win32ErrorText(dosError) : std::move(words));
}

PlatformHandle WindowsFileSystem::enter(void* systemHandle) {
  for (std::size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i] != nullptr) continue;
    handles_[i] = systemHandle;
    return kFirstFileHandle + static_cast<PlatformHandle>(i);
  }
  if (handles_.size() > static_cast<std::size_t>(kLastFileHandle - kFirstFileHandle)) return kNoHandle;
  handles_.push_back(systemHandle);
  return kFirstFileHandle + static_cast<PlatformHandle>(handles_.size() - 1);
}

void* WindowsFileSystem::systemHandle(PlatformHandle handle) const {
  if (handle < kFirstFileHandle || handle > kLastFileHandle) return nullptr;
  const auto index = static_cast<std::size_t>(handle - kFirstFileHandle);
  return index < handles_.size() ? handles_[index] : nullptr;
}

void WindowsFileSystem::endSearch() {
  if (search_->find == INVALID_HANDLE_VALUE) return;
  // A search handle that was only read: closing it cannot lose anything.
  (void)FindClose(search_->find);
  search_->find = INVALID_HANDLE_VALUE;
  search_->entryPending = false;
}

void WindowsFileSystem::upperCaseName(std::string& name) const { letterCase_.upperCase(name); }

std::wstring WindowsFileSystem::pathOf(std::string_view name, bool& valid) const {
  const auto listed = listedPaths_.find(std::string(name));
  if (listed != listedPaths_.end()) {
    valid = true;
    return listed->second;
  }
  std::wstring wide;
  valid = wideFromCodePage(oemCodePage_, name, wide);
  return wide;
}

RequestStatus WindowsFileSystem::findFirst(std::string_view pattern, std::uint8_t,
                                           FindBuffer& found) {
  endSearch();
  const auto separator = pattern.find_last_of("/\\");
  std::wstring directory;
  if (separator != std::string_view::npos &&
      !wideFromCodePage(oemCodePage_, pattern.substr(0, separator + 1), directory))
    return refused(dos::kInvalidName);
  // Every entry is asked for and matched here: the system's own matching would also match the
  // short names it generates ("*.TIC" finds abc.ticx through ABC~1.TIC).
  const std::wstring everything = directory + L"*";
  const HANDLE find = FindFirstFileExW(everything.c_str(), FindExInfoBasic, &search_->entry,
                                       FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  found.resetUnlistable();
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // An empty directory (a drive's root has no "." or "..") has no match.
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES)
      return refused(dos::kFileNotFound);
    return failed(error, FailedRequest::search);
  }
  search_->find = find;
  search_->directoryBytes.assign(separator == std::string_view::npos ? std::string_view()
                                                                     : pattern.substr(0, separator + 1));
  search_->exactDirectory = exactDirectory(directory);
  search_->directory = std::move(directory);
  search_->given.clear();
  search_->pattern = WildcardPattern(separator == std::string_view::npos
                                         ? pattern
                                         : pattern.substr(separator + 1));
  search_->entryPending = true;
  return nextMatch(found, dos::kFileNotFound);
}

RequestStatus WindowsFileSystem::findNext(FindBuffer& found) {
  return nextMatch(found, dos::kNoMoreFiles);
}

RequestStatus WindowsFileSystem::nextMatch(FindBuffer& found, std::uint16_t whenExhausted) {
  if (search_->find == INVALID_HANDLE_VALUE) return refused(dos::kNoMoreFiles);
  std::string name;
  for (;;) {
    if (search_->entryPending) {
      search_->entryPending = false;
    } else if (!FindNextFileW(search_->find, &search_->entry)) {
      const DWORD error = GetLastError();
      endSearch();
      return error == ERROR_NO_MORE_FILES ? refused(whenExhausted)
                                          : failed(error, FailedRequest::search);
    }
    const WIN32_FIND_DATAW& entry = search_->entry;
    if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    const bool carried = codePageFromWide(oemCodePage_, entry.cFileName, name);
    letterCase_.upperCase(name);
    // The name decides first: most entries of a queue directory are rejected without a call.
    if (!search_->pattern.matches(name)) continue;
    // A name that a request would take for another file, a path or a device is no name to work
    // on; what it stands for cannot even be looked at safely.
    if (const std::string_view why = whyWindowsCannotAddress(entry.cFileName); !why.empty()) {
      passOver(found, oemCodePage_, entry.cFileName, why);
      continue;
    }
    const std::wstring exactPath = search_->exactDirectory.empty()
                                       ? search_->directory + entry.cFileName
                                       : search_->exactDirectory + entry.cFileName;
    // A link counts when it leads to a regular file; any other reparse point is a regular file
    // whose data the file system keeps in a way of its own. A FIFO, a socket or a device that
    // a file system shows as a file (Wine does, for those of a Unix directory) has no data, so
    // an empty entry is asked what it is; an entry with data is a file.
    const bool link = (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      IsReparseTagNameSurrogate(entry.dwReserved0);
    const bool empty = entry.nFileSizeHigh == 0 && entry.nFileSizeLow == 0;
    if ((link || empty) && !reachesRegularFile(exactPath)) continue;
    // A second name that differs from one given before only in letter case (a directory that
    // tells them apart, on a share or under Wine) would be given the same name: a request for
    // it would reach the first file again and never this one.
    if (!carried) {
      passOver(found, oemCodePage_, entry.cFileName, "a character code page " + std::to_string(oemCodePage_) +
                                           " cannot hold");
      continue;
    }
    // Too long for a slot: the name shows it, as it does on Linux.
    if (!NameSlot::carries(name)) {
      passOver(found, oemCodePage_, entry.cFileName, {});
      continue;
    }
    if (!search_->given.insert(name).second) {
      passOver(found, oemCodePage_, entry.cFileName, "two names that differ only in letter case");
      continue;
    }
    // Requests for the name given reach this very entry, whatever letter case the file system
    // keeps it in and however it would take an upper-cased spelling.
    listedPaths_[search_->directoryBytes + name] = exactPath;
    found.setName(name);
    return RequestStatus::success();
  }
}

RequestStatus WindowsFileSystem::openChecked(std::string_view name, std::uint32_t access,
                                             std::uint32_t disposition, LinkPolicy links,
                                             OpenedFor use, FailedRequest request,
                                             PlatformHandle& handle) {
  handle = kNoHandle;
  const bool refuseLinks = links == LinkPolicy::refuse;
  const bool writing = use == OpenedFor::writing;
  bool valid = false;
  const std::wstring wide = pathOf(name, valid);
  if (!valid) return refused(dos::kInvalidName);
  // The attributes are always read (the checks below and the file times need them); reading
  // them never conflicts with how another program shares the file.
  const DWORD flags = FILE_ATTRIBUTE_NORMAL | (refuseLinks ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
  const HANDLE file = CreateFileW(wide.c_str(), access | FILE_READ_ATTRIBUTES, kShareEverything,
                                  nullptr, disposition, flags, nullptr);
  if (!isValid(file)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS && disposition == CREATE_NEW && leadsNowhere(wide))
      return refused(dos::kAccessDenied, "a symbolic link to a file that does not exist");
    return failed(error, request);
  }
  auto refuse = [&](std::uint16_t dosError, std::string words) {
    closeQuietly(file);
    return refused(dosError, std::move(words));
  };
  // A console, a printer or a pipe (reached through a device name such as CON or NUL in any
  // directory) is no file to work on, and reading one could wait forever.
  if (GetFileType(file) != FILE_TYPE_DISK) return refuse(dos::kAccessDenied, "not a regular file");
  if (refuseLinks || writing) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(file, &info)) {
      const DWORD error = GetLastError();
      closeQuietly(file);
      return failed(error, request);
    }
    if (refuseLinks && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
      return refuse(dos::kAccessDenied, "a symbolic link");
    // A second name (a hard link) would let the writes, and the cut to length 0, reach a file
    // that lives on somewhere else under that other name.
    if (writing && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
      return refuse(dos::kAccessDenied, "not a regular file");
    if (writing && info.nNumberOfLinks != 1)
      return refuse(dos::kAccessDenied, std::to_string(info.nNumberOfLinks) + " links");
  }
  // A file system that follows a link by itself shows no reparse point: only where the
  // opening arrived tells that it went through one.
  if (refuseLinks) {
    DWORD error = ERROR_SUCCESS;
    const Placement placement = placementOf(file, wide, error);
    if (placement == Placement::unknown) {
      closeQuietly(file);
      return failed(error, request);
    }
    if (placement == Placement::elsewhere) return refuse(dos::kAccessDenied, "a symbolic link");
  }
  handle = enter(file);
  if (handle == kNoHandle) {
    closeQuietly(file);
    return refused(dos::kNoHandleLeft);
  }
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::open(std::string_view name, AccessMode mode, LinkPolicy links,
                                      PlatformHandle& handle) {
  return openChecked(name, accessFor(mode), OPEN_EXISTING, links,
                     mode == AccessMode::readOnly ? OpenedFor::reading : OpenedFor::writing,
                     FailedRequest::open, handle);
}

RequestStatus WindowsFileSystem::create(std::string_view name, PlatformHandle& handle) {
  // CREATE_NEW fails on any existing name, a link included, so nothing is reached through one.
  return openChecked(name, GENERIC_READ | GENERIC_WRITE, CREATE_NEW, LinkPolicy::refuse,
                     OpenedFor::writing, FailedRequest::create, handle);
}

RequestStatus WindowsFileSystem::openForAppend(std::string_view name, PlatformHandle& handle,
                                               FilePlace& place) {
  place = {};
  // Append access without write access: the system puts every write at the end of the file.
  // An existing file is opened as it is; only a name that is not there is created, by a
  // creation that fails on any name that exists, so a link that leads nowhere is never
  // followed to make the file it names. Another process may make or remove the file between
  // the two, so each is tried again a few times.
  constexpr DWORD kAppend = FILE_APPEND_DATA | SYNCHRONIZE;
  RequestStatus opened = RequestStatus::failure(dos::kFileNotFound);
  for (int attempt = 0; attempt < 3; ++attempt) {
    opened = openChecked(name, kAppend, OPEN_EXISTING, LinkPolicy::refuse, OpenedFor::writing,
                         FailedRequest::open, handle);
    if (opened != RequestStatus::failure(dos::kFileNotFound)) break;
    opened = openChecked(name, kAppend, CREATE_NEW, LinkPolicy::refuse, OpenedFor::writing,
                         FailedRequest::create, handle);
    if (opened != RequestStatus::failure(dos::kFileExists)) break;
  }
  if (!opened.ok()) return opened;
  // The place is the handle's own final path, not the name's: the file it reached, wherever a
  // change to the names since has put it.
  const std::wstring where = finalPathOf(static_cast<HANDLE>(systemHandle(handle)));
  const RequestStatus placed = where.empty() ? failedNow(FailedRequest::open)
                                             : placeOfPath(where, place.directory, place.baseName);
  if (placed.ok()) return placed;
  // Nothing was written through it: giving it back loses nothing.
  (void)close(handle);
  handle = kNoHandle;
  place = {};
  return placed;
}

RequestStatus WindowsFileSystem::changeDirectory(std::string_view name) {
  std::wstring wide;
  if (!wideFromCodePage(oemCodePage_, name, wide) || wide.empty()) return refused(dos::kInvalidName);
  if (!SetCurrentDirectoryW(wide.c_str())) return failedNow(FailedRequest::search);
  // The names listed so far were relative to the directory left behind.
  listedPaths_.clear();
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::currentDirectory(std::string& name) {
  name.clear();
  const DWORD length = GetCurrentDirectoryW(0, nullptr);
  std::wstring wide(length, L'\0');
  const DWORD got = length == 0 ? 0 : GetCurrentDirectoryW(length, wide.data());
  if (got == 0 || got >= length) return failedNow(FailedRequest::search);
  wide.resize(got);
  if (!codePageFromWide(oemCodePage_, wide, name)) return refused(dos::kInvalidName);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::identityOfDirectory(const std::wstring& path,
                                                     FileIdentity& identity) {
  identity = {};
  // Backup semantics open a directory; no access is asked, so no sharing can be in the way.
  const HANDLE directory = CreateFileW(path.c_str(), 0, kShareEverything, nullptr, OPEN_EXISTING,
                                       FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!isValid(directory)) return failedNow(FailedRequest::search);
  BY_HANDLE_FILE_INFORMATION info;
  const bool read = GetFileInformationByHandle(directory, &info);
  const DWORD error = GetLastError();
  closeQuietly(directory);
  if (!read) return failed(error, FailedRequest::search);
  if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
    return failed(ERROR_DIRECTORY, FailedRequest::search);
  identity = FileIdentity{info.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::directoryIdentity(std::string_view name, FileIdentity& identity) {
  std::wstring wide;
  if (!wideFromCodePage(oemCodePage_, name, wide) || wide.empty()) return refused(dos::kInvalidName);
  return identityOfDirectory(wide, identity);
}

RequestStatus WindowsFileSystem::locate(std::string_view name, FileIdentity& directory,
                                        std::string& baseName) {
  directory = {};
  baseName.clear();
  std::wstring wide;
  if (!wideFromCodePage(oemCodePage_, name, wide) || wide.empty()) return refused(dos::kInvalidName);
  std::wstring where(GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr), L'\0');
  const DWORD got =
      where.empty() ? 0 : GetFullPathNameW(wide.c_str(), static_cast<DWORD>(where.size()),
                                           where.data(), nullptr);
  if (got == 0 || got >= where.size()) return failedNow(FailedRequest::search);
  where.resize(got);
  // A file that is there is taken where its links lead.
  const HANDLE file = CreateFileW(where.c_str(), 0, kShareEverything, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (isValid(file)) {
    std::wstring resolved = finalPathOf(file);
    closeQuietly(file);
    if (!resolved.empty()) where = std::move(resolved);
  }
  return placeOfPath(std::move(where), directory, baseName);
}

RequestStatus WindowsFileSystem::placeOfPath(std::wstring where, FileIdentity& directory,
                                             std::string& baseName) {
  while (where.size() > 1 && (where.back() == L'\\' || where.back() == L'/')) where.pop_back();
  const auto separator = where.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return refused(dos::kInvalidName);
  if (!codePageFromWide(oemCodePage_, std::wstring_view(where).substr(separator + 1), baseName))
    return refused(dos::kInvalidName);
  std::wstring folder = where.substr(0, separator);
  if (folder.empty() || folder.back() == L':' || folder.back() == L'?') folder += L'\\';
  return identityOfDirectory(folder, directory);
}

RequestStatus WindowsFileSystem::read(PlatformHandle handle, void* buffer, std::size_t size,
                                      std::size_t& got) {
  got = 0;
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  // One call: a disk file gives fewer bytes than asked only at its end. Requests are at most
  // 64 KiB, so the size always fits.
  DWORD count = 0;
  if (!ReadFile(file, buffer, static_cast<DWORD>(size), &count, nullptr))
    return failedNow(FailedRequest::read);
  got = count;
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::write(PlatformHandle handle, const void* buffer, std::size_t size,
                                       std::size_t& written) {
  written = 0;
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  while (written < size) {
    DWORD count = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(size - written, 1u << 30));
    if (!WriteFile(file, bytes + written, chunk, &count, nullptr)) {
      const DWORD error = GetLastError();
      if (win32WriteComesUpShort(error)) break;
      return failed(error, FailedRequest::write);
    }
    if (count == 0) break;  // the device takes nothing more: report the short count
    written += count;
  }
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::truncate(PlatformHandle handle) {
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  // Sets the end of the file without moving the file position, as a cut to length 0 does
  // elsewhere.
  FILE_END_OF_FILE_INFO end{};
  if (!SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end))
    return failedNow(FailedRequest::truncate);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::seekToEnd(PlatformHandle handle) {
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  LARGE_INTEGER nowhere{};
  if (!SetFilePointerEx(file, nowhere, nullptr, FILE_END)) return failedNow(FailedRequest::seek);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::close(PlatformHandle handle) {
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  // The number is free again whatever CloseHandle says: the handle is gone either way.
  handles_[static_cast<std::size_t>(handle - kFirstFileHandle)] = nullptr;
  if (!CloseHandle(file)) return failedNow(FailedRequest::close);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::identity(PlatformHandle handle, FileIdentity& identity) {
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file, &info)) return failedNow(FailedRequest::identity);
  identity = FileIdentity{info.dwVolumeSerialNumber,
                          (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::lock(PlatformHandle handle) {
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  OVERLAPPED range{};
  range.Offset = static_cast<DWORD>(kRunLockOffset);
  range.OffsetHigh = static_cast<DWORD>(kRunLockOffset >> 32);
  // Released when the handle is closed, which the system does for every handle of a process
  // that ends, however it ends.
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                  static_cast<DWORD>(kRunLockLength), static_cast<DWORD>(kRunLockLength >> 32),
                  &range))
    return failedNow(FailedRequest::lock);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::touch(PlatformHandle handle, FileTimes& times) {
  times = {};
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  // The system time as the file system stamps files with it: GetSystemTimeAsFileTime moves in
  // the same coarse steps, unlike the precise clock.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  FILE_BASIC_INFO change{};  // zero: that time is left as it is
  change.LastWriteTime.LowPart = now.dwLowDateTime;
  change.LastWriteTime.HighPart = static_cast<LONG>(now.dwHighDateTime);
  if (!SetFileInformationByHandle(file, FileBasicInfo, &change, sizeof change))
    return failedNow(FailedRequest::times);
  FILE_BASIC_INFO info;
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &info, sizeof info))
    return failedNow(FailedRequest::times);
  times = timesOf(info);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::times(std::string_view name, FileTimes& times) {
  FileStatus status;
  const RequestStatus result = statusOf(name, status);
  times = status.times;
  return result;
}

RequestStatus WindowsFileSystem::timesWithLink(std::string_view name, NameTimes& times) {
  times = {};
  bool valid = false;
  const std::wstring wide = pathOf(name, valid);
  if (!valid) return refused(dos::kInvalidName);
  // The name's own entry first: for all but a link that is the file itself, in one opening.
  const HANDLE own = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareEverything, nullptr,
                                 OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (!isValid(own)) return failedNow(FailedRequest::times);
  FILE_BASIC_INFO basic;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  const bool read = GetFileInformationByHandleEx(own, FileBasicInfo, &basic, sizeof basic) &&
                    GetFileInformationByHandleEx(own, FileAttributeTagInfo, &tag, sizeof tag);
  const DWORD error = GetLastError();
  closeQuietly(own);
  if (!read) return failed(error, FailedRequest::times);
  // Only a link stands for another file; any other reparse point is a file whose data the file
  // system keeps in a way of its own, and its times are its own.
  const bool isLink = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                      IsReparseTagNameSurrogate(tag.ReparseTag);
  if (!isLink) {
    times.file = timesOf(basic);
    return RequestStatus::success();
  }
  FileTimes target;
  const RequestStatus followed = this->times(name, target);
  if (!followed.ok()) return followed;
  times = NameTimes{target, true, timesOf(basic)};
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::status(PlatformHandle handle, FileStatus& status) {
  status = {};
  const HANDLE file = systemHandle(handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  return statusOfHandle(file, status);
}

RequestStatus WindowsFileSystem::statusOf(std::string_view name, FileStatus& status) {
  status = {};
  bool valid = false;
  const std::wstring wide = pathOf(name, valid);
  if (!valid) return refused(dos::kInvalidName);
  const HANDLE file = CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES, kShareEverything, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (!isValid(file)) return failedNow(FailedRequest::times);
  const RequestStatus result = statusOfHandle(file, status);
  closeQuietly(file);
  return result;
}

RequestStatus WindowsFileSystem::statusOfHandle(void* file, FileStatus& status) {
  BY_HANDLE_FILE_INFORMATION byHandle;
  FILE_BASIC_INFO basic;
  if (!GetFileInformationByHandle(file, &byHandle) ||
      !GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic))
    return failedNow(FailedRequest::times);
  status.identity = FileIdentity{
      byHandle.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(byHandle.nFileIndexHigh) << 32) | byHandle.nFileIndexLow};
  status.size = (static_cast<std::uint64_t>(byHandle.nFileSizeHigh) << 32) | byHandle.nFileSizeLow;
  status.times = timesOf(basic);
  return RequestStatus::success();
}

void WindowsFileSystem::pause(std::int32_t milliseconds) {
  Sleep(static_cast<DWORD>(milliseconds));
}

RequestStatus WindowsFileSystem::openForRemoval(std::string_view name, RemovalTarget& target) {
  target = RemovalTarget{std::string(name)};
  bool valid = false;
  const std::wstring wide = pathOf(name, valid);
  if (!valid) {
    target = {};
    return refused(dos::kInvalidName);
  }
  // The entry itself, never what a link of it leads to: a link on a volume that keeps it as a
  // reparse point is opened as the link. DeleteFileW would follow a link that the file system
  // follows by itself; a handle that is checked first and deleted through cannot.
  const HANDLE file = CreateFileW(wide.c_str(), DELETE | FILE_READ_ATTRIBUTES, kShareEverything,
                                  nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (!isValid(file)) {
    target = {};
    return failedNow(FailedRequest::remove);
  }
  FILE_ATTRIBUTE_TAG_INFO tag{};
  if (!GetFileInformationByHandleEx(file, FileAttributeTagInfo, &tag, sizeof tag)) {
    const DWORD error = GetLastError();
    closeQuietly(file);
    target = {};
    return failed(error, FailedRequest::remove);
  }
  DWORD error = ERROR_SUCCESS;
  const Placement placement = placementOf(file, wide, error);
  if (placement == Placement::unknown) {
    closeQuietly(file);
    target = {};
    return failed(error, FailedRequest::remove);
  }
  // What took the name since the listing may be no file to delete: a FIFO or a device that the
  // file system shows as a file. (A directory is refused at the opening, as remove refuses it.)
  const bool regular = GetFileType(file) == FILE_TYPE_DISK &&
                       (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  if (placement == Placement::elsewhere || !regular) {
    // Opened for deletion, but nothing was asked of it: giving it back changes nothing.
    closeQuietly(file);
    target.elsewhere = true;
    return RequestStatus::success();
  }
  target.handle = enter(file);
  if (target.handle == kNoHandle) {
    closeQuietly(file);
    target = {};
    return refused(dos::kNoHandleLeft);
  }
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::removeOpened(RemovalTarget& target) {
  if (target.handle == kNoHandle) return remove(target.name);
  const HANDLE file = systemHandle(target.handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  // The file goes when its last handle is closed; a read-only one is refused here.
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool marked = SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                                 sizeof disposition);
  const DWORD error = GetLastError();
  const RequestStatus closed = close(target.handle);
  target.handle = kNoHandle;
  if (!marked) return failed(error, FailedRequest::remove);
  return closed;
}

RequestStatus WindowsFileSystem::remove(std::string_view name) {
  bool valid = false;
  const std::wstring wide = pathOf(name, valid);
  if (!valid) return refused(dos::kInvalidName);
  if (!DeleteFileW(wide.c_str())) return failedNow(FailedRequest::remove);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::moveOpened(RemovalTarget& target, std::string_view destination) {
  bool valid = false;
  const std::wstring to = pathOf(destination, valid);
  if (!valid || to.empty()) return refused(dos::kInvalidName);
  if (target.handle == kNoHandle) {
    const std::wstring from = pathOf(target.name, valid);
    if (!valid) return refused(dos::kInvalidName);
    if (!MoveFileExW(from.c_str(), to.c_str(), 0)) return failedNow(FailedRequest::move);
    return RequestStatus::success();
  }
  const HANDLE file = systemHandle(target.handle);
  if (file == nullptr) return refused(dos::kInvalidHandle);
  // Made full here, as every other request's name is made full by the system from the current
  // directory, so that the rename does not rest on how a system reads a relative new name.
  const std::wstring full = fullPathOf(to);
  if (full.empty()) return failedNow(FailedRequest::move);
  // The name runs on past the structure's one-character array, and the system reads it up to
  // its NUL as well as by its length, so it gets both.
  const std::size_t nameBytes = full.size() * sizeof(wchar_t);
  const std::size_t nameOffset = offsetof(FILE_RENAME_INFO, FileName);
  const std::size_t size =
      std::max(sizeof(FILE_RENAME_INFO), nameOffset + nameBytes + sizeof(wchar_t));
  std::vector<unsigned char> buffer(size);
  auto* renameInfo = new (buffer.data()) FILE_RENAME_INFO{};
  renameInfo->ReplaceIfExists = FALSE;
  renameInfo->RootDirectory = nullptr;
  renameInfo->FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(buffer.data() + nameOffset, full.c_str(), nameBytes + sizeof(wchar_t));
  if (!SetFileInformationByHandle(file, FileRenameInfo, renameInfo, static_cast<DWORD>(size)))
    return failedNow(FailedRequest::move);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::makeDirectory(std::string_view name) {
  bool valid = false;
  const std::wstring wide = pathOf(name, valid);
  if (!valid || wide.empty()) return refused(dos::kInvalidName);
  // The new directory takes its parent's inherited permissions, as any directory made here.
  if (!CreateDirectoryW(wide.c_str(), nullptr)) return failedNow(FailedRequest::makeDirectory);
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::fullName(std::string_view name, std::string& full) {
  full.clear();
  // The name as given, not a listed entry's exact path: the caller keeps it to name again
  // after the current directory changes, when the listing's names no longer hold.
  std::wstring wide;
  if (!wideFromCodePage(oemCodePage_, name, wide) || wide.empty()) return refused(dos::kInvalidName);
  const std::wstring made = fullPathOf(wide);
  if (made.empty()) return failedNow(FailedRequest::search);
  if (!codePageFromWide(oemCodePage_, made, full)) {
    full.clear();
    return refused(dos::kInvalidName, "a character code page " + std::to_string(oemCodePage_) +
                                          " cannot hold");
  }
  return RequestStatus::success();
}

RequestStatus WindowsFileSystem::attributes(std::string_view name, std::uint8_t& attributes) {
  attributes = 0;
  bool valid = false;
  const std::wstring wide = pathOf(name, valid);
  if (!valid) return refused(dos::kInvalidName);
  const DWORD system = GetFileAttributesW(wide.c_str());
  if (system == INVALID_FILE_ATTRIBUTES) return failedNow(FailedRequest::attributes);
  if (system & FILE_ATTRIBUTE_DIRECTORY) attributes |= kAttributeDirectory;
  if (system & FILE_ATTRIBUTE_READONLY) attributes |= kAttributeReadOnly;
  return RequestStatus::success();
}

}  // namespace tiksweep
