// The file requests the program makes of its platform, shaped like the DOS requests the file
// services and the sequential files are written against, not like POSIX.
//
// Every request answers with a RequestStatus in DOS terms: success, an ordinary DOS error code,
// or a device-level failure (a critical error with its code 0-12), which the file services
// handle as their critical-error trap would. The real implementation (posix_file_system.h)
// maps errno onto these by meaning in one table; the fake in the test tree can make any request
// fail with any status. Nothing above this interface sees errno, descriptors or POSIX types.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tiksweep {

// DOS error codes, by the meaning the callers give them.
namespace dos {
inline constexpr std::uint16_t kInvalidFunction = 1;
inline constexpr std::uint16_t kFileNotFound = 2;
inline constexpr std::uint16_t kPathNotFound = 3;
inline constexpr std::uint16_t kNoHandleLeft = 4;
inline constexpr std::uint16_t kAccessDenied = 5;
inline constexpr std::uint16_t kInvalidHandle = 6;
inline constexpr std::uint16_t kInsufficientMemory = 8;
inline constexpr std::uint16_t kInvalidAccessCode = 12;
// A move whose two names lie on different devices (file systems, volumes).
inline constexpr std::uint16_t kNotSameDevice = 17;
inline constexpr std::uint16_t kNoMoreFiles = 18;
inline constexpr std::uint16_t kFileExists = 80;
// A name the platform cannot take (longer than its own path limit).
inline constexpr std::uint16_t kInvalidName = 123;

// Extended error codes (what "get extended error" gives after a failure).
inline constexpr std::uint16_t kSharingViolation = 32;
inline constexpr std::uint16_t kLockViolation = 33;
inline constexpr std::uint16_t kCannotMakeEntry = 0x52;
}  // namespace dos

// Critical-error codes, as a critical-error handler receives them.
namespace critical {
inline constexpr std::uint8_t kWriteProtected = 0;
inline constexpr std::uint8_t kUnknownUnit = 1;
inline constexpr std::uint8_t kDriveNotReady = 2;
inline constexpr std::uint8_t kDataError = 4;
inline constexpr std::uint8_t kSeekError = 6;
inline constexpr std::uint8_t kUnknownMedia = 7;
inline constexpr std::uint8_t kWriteFault = 10;
inline constexpr std::uint8_t kReadFault = 11;
inline constexpr std::uint8_t kGeneralFailure = 12;
}  // namespace critical

// What a failure is, apart from the system's words for it: the tables that give each system
// error its DOS meaning are made of these.
struct FailureCode {
  std::uint16_t dosError = 0;     // 0 when the request did not fail with an ordinary error
  bool critical = false;          // a device-level failure
  std::uint8_t criticalCode = 0;  // its code, 0-12, when critical
  friend bool operator==(const FailureCode&, const FailureCode&) = default;
};

// A request's outcome: success, or its failure's code and the system's own words for it, in one
// value that can be kept for as long as it is needed, whatever is asked of the platform next.
class RequestStatus : public FailureCode {
 public:
  RequestStatus() = default;
  explicit RequestStatus(FailureCode code, std::string words = {}) : FailureCode(code) {
    setWords(std::move(words));
  }

  bool ok() const { return dosError == 0 && !critical; }
  const FailureCode& code() const { return *this; }
  // The system's own words for the failure ("Permission denied"), without a line end or a
  // closing period, or the platform's words for a refusal of its own ("a symbolic link", "2
  // links"); empty for a success and where there are none.
  std::string_view words() const { return words_ ? std::string_view(*words_) : std::string_view(); }
  std::string wordsOr(std::string_view fallback) const {
    return std::string(words().empty() ? fallback : words());
  }
  void setWords(std::string words) {
    if (words.empty())
      words_.reset();
    else
      words_ = std::make_shared<const std::string>(std::move(words));
  }

  static RequestStatus success() { return {}; }
  static RequestStatus failure(std::uint16_t dosError, std::string words = {}) {
    return RequestStatus(FailureCode{dosError, false, 0}, std::move(words));
  }
  static RequestStatus criticalError(std::uint8_t code, std::string words = {}) {
    return RequestStatus(FailureCode{0, true, code}, std::move(words));
  }
  // Two outcomes are the same when they fail alike: the words tell a person about a failure,
  // they never decide what it is.
  friend bool operator==(const RequestStatus& left, const RequestStatus& right) {
    return left.code() == right.code();
  }

 private:
  // Shared, so that a status is passed on as cheaply as it is made: a success holds nothing.
  std::shared_ptr<const std::string> words_;
};

// The platform's handle of an open file. Never -1 for an open file, never 0 to 4 (those stand
// for the standard streams and are never handed out), never above 32767.
using PlatformHandle = int;
inline constexpr PlatformHandle kNoHandle = -1;

// The find buffer: DOS's 43-byte record for find first / find next. Only the name field is
// meaningful to the callers: offset 30, 13 bytes, a NUL-terminated name of at most 12 bytes.
struct FindBuffer {
  static constexpr std::size_t kNameOffset = 30;
  static constexpr std::size_t kNameSize = 13;
  std::array<unsigned char, 43> bytes{};
  // Matching regular files the search has passed over since its findFirst because no name slot
  // can carry their names, or the platform's requests could not reach them by those names (see
  // FileSystem::findFirst), and the first of those names as far as it can be told, as the
  // directory holds it. They are never found, but a caller that must not miss one can tell
  // that they are there. The reason says why the first was passed over, in words for the
  // operator; empty where the name alone shows it (no slot can carry it).
  int unlistableMatches = 0;
  std::string firstUnlistableName;
  std::string firstUnlistableReason;

  // Starts a search's count of passed-over names afresh, and counts one more.
  void resetUnlistable() {
    unlistableMatches = 0;
    firstUnlistableName.clear();
    firstUnlistableReason.clear();
  }
  void passOver(std::string_view passedName, std::string_view reason = {}) {
    if (unlistableMatches++ > 0) return;
    firstUnlistableName.assign(passedName);
    firstUnlistableReason.assign(reason);
  }

  // The name up to its NUL, at most 12 bytes.
  std::string_view name() const;
  void setName(std::string_view name);  // at most 12 bytes are stored, then a NUL
};

enum class AccessMode { readOnly, writeOnly, readWrite };
enum class LinkPolicy { follow, refuse };  // refuse: a symbolic link as the last component fails with access denied

// The file itself, not its spelling: two names that reach the same file have equal identities.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// A moment as the file system records it on a file, by its own clock.
struct FileTime {
  std::int64_t seconds = 0;      // since 1970-01-01 00:00 UTC
  std::int32_t nanoseconds = 0;  // 0 to 999,999,999
  friend auto operator<=>(const FileTime&, const FileTime&) = default;

  // The moment milliseconds later (earlier, for a negative count).
  FileTime movedBy(std::int64_t milliseconds) const {
    const std::int64_t total = nanoseconds + milliseconds % 1000 * 1'000'000;
    std::int64_t carry = total / 1'000'000'000;
    std::int64_t rest = total % 1'000'000'000;
    if (rest < 0) {
      rest += 1'000'000'000;
      --carry;
    }
    return {seconds + milliseconds / 1000 + carry, static_cast<std::int32_t>(rest)};
  }
  // The whole milliseconds from this moment to a later one, rounded up; 0 for an earlier one.
  std::int64_t millisecondsUntil(const FileTime& later) const {
    const std::int64_t apart =
        (later.seconds - seconds) * 1'000'000'000 + (later.nanoseconds - nanoseconds);
    return apart <= 0 ? 0 : (apart + 999'999) / 1'000'000;
  }
};

struct FileTimes {
  FileTime modified;  // the last change of the file's data
  FileTime changed;   // the last change of its data or of its status (name, links, attributes)
  friend bool operator==(const FileTimes&, const FileTimes&) = default;
};

// The times a name stands for: those of the file it reaches, and when the name is itself a
// symbolic link, the link's own besides, for a link made just now to an old file is new.
struct NameTimes {
  FileTimes file;      // after following the name's links
  bool isLink = false;  // the name is a symbolic link
  FileTimes link;      // the link's own, when isLink; zeros otherwise
  friend bool operator==(const NameTimes&, const NameTimes&) = default;
};

// What tells one state of a file from another: which file it is, how long, and when it last
// changed. Two reads of a file between which all of it stayed the same saw one state.
struct FileStatus {
  FileIdentity identity;
  std::uint64_t size = 0;
  // The bytes the file system holds for the file's data, where it tells (0 where it does not):
  // a file cut to nothing shows its new size before its space is given back.
  std::uint64_t allocated = 0;
  FileTimes times;
  friend bool operator==(const FileStatus&, const FileStatus&) = default;
};

// Where a file that was opened by name lies, as the opening found it: the directory it was
// opened in (as directoryIdentity gives it) and its name there.
struct FilePlace {
  FileIdentity directory;
  std::string baseName;
};

// The byte range that lock() takes, the same in every build of the program, so that runs of two
// builds on one directory (a share that Linux and Windows machines both use) see each other's
// lock: one byte far beyond any data the program reads or writes (a keep list holds at most
// 64 KiB), since Windows enforces byte-range locks on every read and write. 2^62 stays inside
// the range that every file system and every signed 64-bit file offset accepts.
inline constexpr std::uint64_t kRunLockOffset = std::uint64_t{1} << 62;
inline constexpr std::uint64_t kRunLockLength = 1;

// A file opened by openForRemoval for removeOpened to remove.
struct RemovalTarget {
  std::string name;                   // the name it was opened by
  PlatformHandle handle = kNoHandle;  // kNoHandle: the removal goes by the name
  // The name leads to no file of its own in its directory (a link that the file system
  // follows by itself, or no longer a regular file): it is passed over, as a name the
  // platform cannot address is, and nothing is removed.
  bool elsewhere = false;
};

inline constexpr std::uint8_t kAttributeReadOnly = 0x01;
inline constexpr std::uint8_t kAttributeDirectory = 0x10;

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // The major version that decides whether sharing and lock violations can be told apart
  // (3 or more: they can, and extendedError() reports them).
  virtual std::uint8_t dosMajor() = 0;

  // The extended error code of the last failed request: kSharingViolation, kLockViolation,
  // kCannotMakeEntry, or else the DOS error code of that failure.
  virtual std::uint16_t extendedError() = 0;

  // Whether names that differ only in letter case name the same file: where the platform
  // cannot know it beforehand, as learnLetterCase last found it (no, until it is asked).
  virtual bool ignoresLetterCase() const = 0;
  // Asks the directory that the open file lies in whether it ignores letter case, as a FAT or
  // SMB volume or an ext4 casefold directory does: it does when name (the name the file was
  // opened by) with its ASCII letters' case turned reaches that very file (the same device and
  // inode), itself and not through a link, and the file has no other name; or, where a file
  // system numbers a file anew for each name it is looked up by (a FUSE driver may), when that
  // spelling reaches a regular file although the directory does not list entries of both
  // spellings. The answer holds from then on, for ignoresLetterCase, upperCaseName and the
  // directory search; a name without an ASCII letter leaves it as it was. A spelling that
  // reaches nothing, a link or a file of its own is the answer no. Fails only when the lookup or
  // the listing could not be made; the answer is then left as it was. Where the platform always
  // ignores letter case, nothing is asked.
  virtual RequestStatus learnLetterCase(PlatformHandle handle, std::string_view name) = 0;
  // Where they do: the letters of name (a name in the bytes the requests take) upper-cased as
  // the file system compares names, which is how findFirst and findNext give them; a letter
  // whose upper case those bytes cannot carry stays as it is, and no byte is added or taken
  // away. Where they do not, name stays as it is.
  virtual void upperCaseName(std::string& name) const = 0;
  // Whether byte starts a character of two bytes in the code page names are written in (the
  // OEM code page of a Windows system in a double-byte code page: 932, 936, 949, 950). The
  // byte after it belongs to that character, whatever its value, so a 0x5C there is no
  // backslash. False for every byte where names are bytes without such characters.
  virtual bool isLeadByte(unsigned char byte) const = 0;

  // The spellings under which the current directory holds name (a base name) where letter case
  // names a difference: name alone when an entry of any kind (a link that leads nowhere too) has
  // that very name; else the names of the entries that equal it but for the case of ASCII
  // letters, in the directory's order; else none. Where letter case names no difference, name
  // reaches whichever spelling is there and nothing is looked for: spellings is empty. On
  // failure spellings is empty.
  virtual RequestStatus spellingsOf(std::string_view name,
                                    std::vector<std::string>& spellings) = 0;

  // Directory search. findFirst starts a new search (abandoning any earlier one) for the entries
  // that match the pattern by the 8.3 rule, ASCII letters case-insensitive; the pattern may lead
  // with a directory path. Only regular files (after following a symbolic link) whose names are
  // 1 to 12 bytes, hold no byte below 0x20 and do not end in a space are found; dot files are
  // found like any other; a platform may find fewer, never more (Windows finds only the names
  // it can address itself). A matching regular file whose name does not fit is passed over and
  // counted in found.unlistableMatches, which findFirst resets. Names come in the directory's
  // own order, in their stored case, or put through upperCaseName where letter case names no
  // difference.
  // A search that matches nothing fails with kFileNotFound; a missing directory with
  // kPathNotFound. findNext fails with kNoMoreFiles when no entry is left.
  virtual RequestStatus findFirst(std::string_view pattern, std::uint8_t attributes,
                                  FindBuffer& found) = 0;
  virtual RequestStatus findNext(FindBuffer& found) = 0;

  // Opens an existing regular file (after following a link, unless links are refused); a
  // directory, FIFO, socket or device gives kAccessDenied at once, never a wait. A file opened
  // with write access must also have exactly one link (one name), so that what is written
  // cannot reach a file under some other name; else kAccessDenied. On failure the handle is
  // kNoHandle.
  virtual RequestStatus open(std::string_view name, AccessMode mode, LinkPolicy links,
                             PlatformHandle& handle) = 0;
  // Creates a new, empty file for reading and writing; never through a symbolic link, and fails if the name
  // already exists. On failure the handle is kNoHandle.
  virtual RequestStatus create(std::string_view name, PlatformHandle& handle) = 0;

  // Reads up to size bytes at the file position; got is 0 at the end of the file.
  virtual RequestStatus read(PlatformHandle handle, void* buffer, std::size_t size,
                             std::size_t& got) = 0;
  // Writes size bytes at the file position, retrying short writes. A disk that fills up (no
  // space, quota exceeded, file too large) is not a failure: the request succeeds with written
  // below size, as DOS reports a full disk.
  virtual RequestStatus write(PlatformHandle handle, const void* buffer, std::size_t size,
                              std::size_t& written) = 0;
  // Cuts the file to length 0.
  virtual RequestStatus truncate(PlatformHandle handle) = 0;
  virtual RequestStatus seekToEnd(PlatformHandle handle) = 0;
  virtual RequestStatus close(PlatformHandle handle) = 0;
  virtual RequestStatus identity(PlatformHandle handle, FileIdentity& identity) = 0;

  // Takes an exclusive lock on the open file's bytes kRunLockOffset to kRunLockOffset +
  // kRunLockLength - 1, without waiting. A lock that another process holds there (a run of
  // this program built for any system) gives kAccessDenied with the extended error
  // kLockViolation. The lock covers no byte the program reads or writes, belongs to this
  // handle alone (closing another handle of the same file keeps it), and lasts until the
  // handle is closed or the process ends, however it ends.
  virtual RequestStatus lock(PlatformHandle handle) = 0;
  // Sets the open file's modification time to now, by the file system's own clock (file times
  // come from a coarser clock than the system's), and gives back the times the file now has.
  virtual RequestStatus touch(PlatformHandle handle, FileTimes& times) = 0;
  // The times of the named file, after following a link.
  virtual RequestStatus times(std::string_view name, FileTimes& times) = 0;
  // The same, and for a name that is a symbolic link, the link's own times too. A link that
  // leads nowhere fails as a missing file does. A name that is no link costs what times does.
  virtual RequestStatus timesWithLink(std::string_view name, NameTimes& times) = 0;
  // The status of the open file, and of the named file after following a link.
  virtual RequestStatus status(PlatformHandle handle, FileStatus& status) = 0;
  virtual RequestStatus statusOf(std::string_view name, FileStatus& status) = 0;
  // Lets time pass, with nothing asked of the files: at least milliseconds by the file
  // system's clock, which stamps the changes other programs make meanwhile.
  virtual void pause(std::int32_t milliseconds) = 0;

  // Opens the named file for appending: every write lands at the end of the file, wherever
  // another writer has taken it meanwhile. The name's directory part may lead through links;
  // its last component is never followed: a symbolic link there gives access denied, whether
  // it leads to a file or nowhere. A missing file is created. A file that is not a regular one
  // (a FIFO, a device) gives access denied, never a wait, and so does one with more than one
  // link, whose lines would reach it under its other names too. place receives where the file
  // opened lies, told by the opening itself, so that no change made to the names since can
  // mislead a check of it. On failure the handle is kNoHandle.
  virtual RequestStatus openForAppend(std::string_view name, PlatformHandle& handle,
                                      FilePlace& place) = 0;
  // Makes the named directory the current one.
  virtual RequestStatus changeDirectory(std::string_view name) = 0;
  // The full name of the current directory.
  virtual RequestStatus currentDirectory(std::string& name) = 0;
  // The named directory itself (after following links), for telling whether two names reach
  // the same directory.
  virtual RequestStatus directoryIdentity(std::string_view name, FileIdentity& identity) = 0;
  // Where the named file lies: its directory (as directoryIdentity gives it) and its name
  // there, after following the name when it leads through links to a file that exists; for
  // any other name, the directory its name leads into and the name's last component.
  virtual RequestStatus locate(std::string_view name, FileIdentity& directory,
                               std::string& baseName) = 0;

  // Removes a file; never a directory (access denied).
  virtual RequestStatus remove(std::string_view name) = 0;
  // Opens the named file to be removed by removeOpened, so that what goes is the file the name
  // stands for in its own directory, never one a link leads to. target receives the name, and
  // the handle the removal goes through, if any; target.elsewhere, with no handle, when the
  // name reaches no regular file of its own name in its directory. A file that another program
  // holds without sharing its deletion gives access denied with the extended error
  // kSharingViolation; a missing one kFileNotFound. Nothing is removed yet. Where links are
  // never followed at a name's last component, this opens nothing and removeOpened goes by
  // the name: what this gives unless a platform does better.
  virtual RequestStatus openForRemoval(std::string_view name, RemovalTarget& target);
  // Removes what openForRemoval opened, as remove would (a read-only file gives access
  // denied), and gives its handle back, whatever the outcome. Never called for a target that
  // is elsewhere.
  virtual RequestStatus removeOpened(RemovalTarget& target);
  // Moves what openForRemoval opened to destination, a name in another directory of the same
  // file system, and never replaces: a destination name already taken (by anything) gives
  // kFileExists and leaves both names as they were; one on another file system or volume,
  // kNotSameDevice; a file system that cannot move without replacing, kInvalidFunction; a
  // destination directory that is missing, kPathNotFound. Nothing is ever copied: the file
  // keeps its identity, its data and its data's time, and it is at one of the two names
  // whatever happens. The handle stays with target, which after a move stands for the file at
  // its new name; close gives it back. Never called for a target that is elsewhere.
  virtual RequestStatus moveOpened(RemovalTarget& target, std::string_view destination) = 0;
  // Makes the named directory. A name already taken, by a directory or anything else, gives
  // kFileExists.
  virtual RequestStatus makeDirectory(std::string_view name) = 0;
  // The name, when it is relative, as a full one from the current directory, with nothing
  // followed or looked up: what it names after the current directory changes.
  virtual RequestStatus fullName(std::string_view name, std::string& full) = 0;
  // What joins a directory's name to a name in it in the names this platform gives and takes:
  // '/' or '\\'.
  virtual char directorySeparator() const = 0;
  // The DOS attribute byte of a file (bit 0: read-only for this process); fails when it does not exist.
  virtual RequestStatus attributes(std::string_view name, std::uint8_t& attributes) = 0;
};

}  // namespace tiksweep
