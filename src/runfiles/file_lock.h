// The lock that makes one run per directory: an exclusive lock on a file, taken without
// waiting and held on a handle of its own until the lock object goes (with the run), or the
// process ends, however it ends.
//
// Taking it opens the file for writing without cutting it (creating it when it is missing),
// never through a symbolic link and never when it has a second name, so a run that finds the
// lock held has changed nothing. It then sets the file's times to now and gives them back: the
// moment the run started, by the file system's own clock, against which the times of other
// files can be compared.
#pragma once

#include <string>
#include <string_view>

#include "console/held_lock.h"
#include "console/source_location.h"
#include "platform/file_system.h"

namespace tiksweep {

class FileLock final : public HeldLock {
 public:
  explicit FileLock(FileSystem& fileSystem);
  // Gives the handle back, which releases the lock.
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  // Takes the lock on the named file and gives the times it then has. Throws RunError at the
  // caller's location: 70 when another process holds the lock, 73 when the file system keeps
  // no locks, and for the opening the numbers an opening for output gives (75 for a link, a
  // second name, a device or a refusal; 67 when the directory takes no new entry; ...).
  // Only one lock is taken per object.
  FileTimes take(std::string_view name, SourceLocation where = SourceLocation::current());

  // Asks the file system, through the locked file, whether the directory it lies in ignores
  // letter case (FileSystem::learnLetterCase); the file system's name requests and listings
  // answer accordingly from then on. Throws RunError as a failed transfer of the file would.
  void learnLetterCase(SourceLocation where = SourceLocation::current());

  // The file system's clock now, read as take() reads it: by setting the locked file's times to
  // now. Throws RunError as a failed transfer of the file would.
  FileTime now(SourceLocation where = SourceLocation::current());

  // Gives the lock up before the object goes; nothing more is asked of the file.
  void release() override;

  bool held() const { return handle_ != kNoHandle; }

 private:
  FileSystem& fileSystem_;
  PlatformHandle handle_ = kNoHandle;
  std::string name_;
};

}  // namespace tiksweep
