// The file platform on Windows: the FileSystem requests carried out with Win32 calls.
//
// Failures are given their DOS meaning by the Win32 error table (win32_error_mapping.h).
// Handles are numbers from 5 up standing for the Windows handles in a small table of this
// object's, so a handle always fits a signed 16-bit cell, is never -1 and never names a
// standard stream.
//
// Names. The program works in bytes of the system's OEM code page (GetOEMCP(), not what chcp
// sets; 437 on the standard PC), the code page the mailer writes its queue lines in. A listed
// name is turned into that code page and handed out upper-cased as the file system compares
// names (CodePageLetterCase), as DOS lists names: the file system ignores letter case, so the
// upper-cased name still names the file. A name that the code page cannot carry exactly, or
// that Windows itself cannot address (windowsCanAddress: a name holding a path, a drive or a
// stream, ending in a dot or a space, or naming a device, which a directory on a share or under
// Wine can hold), is never found. A request for a name that a search gave reaches the very
// entry it was given to, through that entry's exact path ("\\?\" and its full path, its own
// letter case); any other name is turned into its wide form with the code page, and the file
// is reached through that.
//
// Sharing. Every open shares reading, writing and deletion with other programs, so the mailer
// is never refused anything because this program has a file open; a file that another program
// holds without sharing gives the real sharing violation.
//
// Only regular files are worked on: the search skips directories and links that lead to no
// regular file, and an open with write access refuses anything but a regular file with one name.
//
// One instance per process: it holds one directory search at a time.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/failed_request.h"
#include "platform/file_system.h"
#include "platform/windows_names.h"

namespace tiksweep {

class WindowsFileSystem final : public FileSystem {
 public:
  WindowsFileSystem();
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  std::uint8_t dosMajor() override;
  std::uint16_t extendedError() override;
  bool ignoresLetterCase() const override { return true; }
  // In the OEM code page, by the invariant mapping.
  void upperCaseName(std::string& name) const override;
  // The lead bytes of the OEM code page, as IsDBCSLeadByteEx gave them at construction.
  bool isLeadByte(unsigned char byte) const override { return leadBytes_[byte]; }
  // The search attribute widens nothing: only regular files are ever found, hidden, system
  // and read-only ones included. The system's own pattern matching is never used (it also
  // matches the generated short names); every long name is matched by this program's rule.
  // A matching entry that is no directory is passed over and counted in
  // found.unlistableMatches when Windows cannot address its name, when the OEM code page or a
  // slot cannot carry it, or when an earlier entry of the same search was given the same name
  // (names that differ only in letter case, where the directory tells them apart).
  // Windows ignores letter case in every name it is given.
  RequestStatus learnLetterCase(PlatformHandle, std::string_view) override {
    return RequestStatus::success();
  }
  RequestStatus spellingsOf(std::string_view, std::vector<std::string>& spellings) override {
    spellings.clear();
    return RequestStatus::success();
  }
  RequestStatus findFirst(std::string_view pattern, std::uint8_t attributes,
                          FindBuffer& found) override;
  RequestStatus findNext(FindBuffer& found) override;
  RequestStatus open(std::string_view name, AccessMode mode, LinkPolicy links,
                     PlatformHandle& handle) override;
  RequestStatus create(std::string_view name, PlatformHandle& handle) override;
  RequestStatus read(PlatformHandle handle, void* buffer, std::size_t size,
                     std::size_t& got) override;
  RequestStatus write(PlatformHandle handle, const void* buffer, std::size_t size,
                      std::size_t& written) override;
  RequestStatus truncate(PlatformHandle handle) override;
  RequestStatus seekToEnd(PlatformHandle handle) override;
  RequestStatus close(PlatformHandle handle) override;
  RequestStatus identity(PlatformHandle handle, FileIdentity& identity) override;
  // LockFileEx on the run lock's range, which the Linux build locks too; Wine turns it into a
  // POSIX lock on the file, and so does Samba's POSIX locking on a share.
  RequestStatus lock(PlatformHandle handle) override;
  RequestStatus touch(PlatformHandle handle, FileTimes& times) override;
  RequestStatus times(std::string_view name, FileTimes& times) override;
  RequestStatus timesWithLink(std::string_view name, NameTimes& times) override;
  RequestStatus status(PlatformHandle handle, FileStatus& status) override;
  RequestStatus statusOf(std::string_view name, FileStatus& status) override;
  void pause(std::int32_t milliseconds) override;
  // A read-only file is refused (access denied), as DOS refuses it; so is a file that another
  // program holds open without sharing deletion (sharing violation).
  RequestStatus remove(std::string_view name) override;
  // The entry is opened for deletion (FILE_FLAG_OPEN_REPARSE_POINT), and it is the target only
  // when the handle's final path is the final path of the name's directory followed by the
  // entry's name (letter case ignored) and it is a regular file; the deletion then goes
  // through that handle. A file that another program holds without sharing deletion gives the
  // sharing violation.
  RequestStatus openForRemoval(std::string_view name, RemovalTarget& target) override;
  RequestStatus removeOpened(RemovalTarget& target) override;
  // A rename of the handle that openForRemoval checked, with ReplaceIfExists false, so the
  // file system itself refuses a taken name within the one call, and what moves is the entry
  // that was checked, whatever has taken its name since. A target without a handle moves by
  // its name, by MoveFileExW without flags: no replacing and no copying either.
  RequestStatus moveOpened(RemovalTarget& target, std::string_view destination) override;
  RequestStatus makeDirectory(std::string_view name) override;
  // GetFullPathNameW: by the current directory of the name's drive, in the OEM code page; a
  // full name whose characters that code page cannot carry gives kInvalidName.
  RequestStatus fullName(std::string_view name, std::string& full) override;
  char directorySeparator() const override { return '\\'; }
  // Bit 0 is the file's read-only attribute.
  RequestStatus attributes(std::string_view name, std::uint8_t& attributes) override;

  // Opens a regular file with one name for appending, creating it when it is missing: every
  // write lands at the end of the file, wherever another writer has taken it meanwhile. On
  // failure the handle is kNoHandle.
  RequestStatus openForAppend(std::string_view name, PlatformHandle& handle,
                              FilePlace& place) override;
  // Makes the named directory the current one.
  RequestStatus changeDirectory(std::string_view name) override;
  RequestStatus currentDirectory(std::string& name) override;
  RequestStatus directoryIdentity(std::string_view name, FileIdentity& identity) override;
  RequestStatus locate(std::string_view name, FileIdentity& directory,
                       std::string& baseName) override;

 private:
  struct Search;

  RequestStatus failed(std::uint32_t error, FailedRequest request);
  RequestStatus failedNow(FailedRequest request);  // with GetLastError()
  // A refusal of this layer's own, with its words for it when it has any.
  RequestStatus refused(std::uint16_t dosError, std::string words = {});
  RequestStatus identityOfDirectory(const std::wstring& path, FileIdentity& identity);
  // Where the full path where lies: the identity of its directory and its last component.
  RequestStatus placeOfPath(std::wstring where, FileIdentity& directory, std::string& baseName);
  // The status of an open system handle, which stays open.
  RequestStatus statusOfHandle(void* file, FileStatus& status);
  RequestStatus nextMatch(FindBuffer& found, std::uint16_t whenExhausted);
  void endSearch();
  // What an opening will do with the file, which decides what it must check of it: a file
  // written to must have one name and be no directory.
  enum class OpenedFor { reading, writing };
  // Opens name with the access and disposition given and checks what it reached; gives the
  // table's number for it.
  RequestStatus openChecked(std::string_view name, std::uint32_t access, std::uint32_t disposition,
                            LinkPolicy links, OpenedFor use, FailedRequest request,
                            PlatformHandle& handle);
  PlatformHandle enter(void* systemHandle);  // kNoHandle when the table is full
  void* systemHandle(PlatformHandle handle) const;  // nullptr when not open

  // The wide form of name: the exact path of the entry a search gave that name to, or the name
  // turned into wide characters; valid is false when it is no name the system can take.
  std::wstring pathOf(std::string_view name, bool& valid) const;

  unsigned oemCodePage_;
  CodePageLetterCase letterCase_;
  std::array<bool, 256> leadBytes_{};
  std::unique_ptr<Search> search_;
  // Every name a search has given (with the pattern's directory part in front, as a request
  // names it), and the exact path of the entry it was given to.
  std::unordered_map<std::string, std::wstring> listedPaths_;
  std::vector<void*> handles_;  // index 0 is handle 5; nullptr marks a free number
  std::uint16_t extendedError_ = 0;
};

}  // namespace tiksweep
