// The file platform on Linux: the FileSystem requests carried out with POSIX calls.
//
// Failures are given their DOS meaning by the errno table (errno_mapping.h); EINTR is retried
// here and never reported. Handles are the descriptors themselves: every descriptor is opened
// close-on-exec, descriptors 0 to 4 are held by the process from construction on so that no
// file ever receives one of them, and a descriptor above 32767 is given back and reported as
// no handle left, so a handle always fits a signed 16-bit cell and is never -1.
//
// Only regular files are worked on: the directory search skips everything else, and an open
// that reaches a directory, FIFO, socket or device gives access denied without ever waiting
// on it.
//
// One instance per process: it holds the placeholders of the standard-stream numbers and one
// directory search at a time.
#pragma once

#include <memory>

#include "platform/errno_mapping.h"
#include "platform/file_system.h"

namespace tiksweep {

class PosixFileSystem final : public FileSystem {
 public:
  PosixFileSystem();
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

  std::uint8_t dosMajor() override;
  std::uint16_t extendedError() override;
  bool ignoresLetterCase() const override { return ignoresLetterCase_; }
  // ASCII letters only: the volume's code page, which decides the case of other letters there,
  // is not known here.
  void upperCaseName(std::string& name) const override;
  RequestStatus learnLetterCase(PlatformHandle handle, std::string_view name) override;
  RequestStatus spellingsOf(std::string_view name,
                            std::vector<std::string>& spellings) override;
  // A Linux name is bytes: none of them joins the next one into a character that could hide a
  // separator.
  bool isLeadByte(unsigned char) const override { return false; }
  // The search attribute widens nothing: only regular files are ever found.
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
  // An open-file-description lock (F_OFD_SETLK) on the run lock's range: the kind of byte-range
  // lock that Wine turns LockFileEx into, that Samba's POSIX locking and NFS carry to other
  // machines, and that no other descriptor of this process can drop by being closed.
  RequestStatus lock(PlatformHandle handle) override;
  RequestStatus touch(PlatformHandle handle, FileTimes& times) override;
  RequestStatus times(std::string_view name, FileTimes& times) override;
  RequestStatus timesWithLink(std::string_view name, NameTimes& times) override;
  RequestStatus status(PlatformHandle handle, FileStatus& status) override;
  RequestStatus statusOf(std::string_view name, FileStatus& status) override;
  void pause(std::int32_t milliseconds) override;
  RequestStatus openForAppend(std::string_view name, PlatformHandle& handle,
                              FilePlace& place) override;
  RequestStatus changeDirectory(std::string_view name) override;
  RequestStatus currentDirectory(std::string& name) override;
  RequestStatus directoryIdentity(std::string_view name, FileIdentity& identity) override;
  RequestStatus locate(std::string_view name, FileIdentity& directory,
                       std::string& baseName) override;
  RequestStatus remove(std::string_view name) override;
  // renameat2 with RENAME_NOREPLACE, by the target's name: the kernel refuses a taken name
  // within the one call, where a check before a rename would leave a moment for another
  // writer.
  RequestStatus moveOpened(RemovalTarget& target, std::string_view destination) override;
  RequestStatus makeDirectory(std::string_view name) override;
  RequestStatus fullName(std::string_view name, std::string& full) override;
  char directorySeparator() const override { return '/'; }
  RequestStatus attributes(std::string_view name, std::uint8_t& attributes) override;

 private:
  struct Search;

  // toldError, when not 0, is the error whose words the status carries in place of error's.
  RequestStatus failed(int error, FailedRequest request, int toldError = 0);
  // A refusal of this layer's own, with its words for it when it has any.
  RequestStatus refused(std::uint16_t dosError, std::string words = {});
  RequestStatus failedOnName(int error, FailedRequest request, std::string_view name);
  RequestStatus failedOnHandle(int error, FailedRequest request, PlatformHandle handle);
  RequestStatus nextMatch(FindBuffer& found, std::uint16_t whenExhausted);
  void endSearch();

  std::unique_ptr<Search> search_;
  std::uint16_t extendedError_ = 0;
  bool ignoresLetterCase_ = false;
};

}  // namespace tiksweep
