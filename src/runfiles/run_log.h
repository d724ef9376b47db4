// The run's log: the lines a person reads afterwards to learn what a run did, appended to a file
// the operator names (--log).
//
// Each line is stamped with the local date and time and the process, "2026-12-22 05:20:11
// tiksweep[1234] ", then its text, and ends with LF. Each goes to the file in one write of its
// own, as soon as it is known, so a run that is killed leaves a log true up to its last line; a
// file that other runs append to as well never gets half a line in the middle of another's.
// Without a file open, logging does nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/system.h"

namespace tiksweep {

class RunLog {
 public:
  RunLog(FileSystem& fileSystem, System& system);
  // Gives the file back; every line has been written by then.
  ~RunLog();
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;

  // Opens the named file for appending, creating it when it is missing; never through a
  // symbolic link as its last component, never a file with a second name. Gives nothing on
  // success, else the system's words for the failure (or the program's, when it gave none).
  std::optional<std::string> open(std::string_view name);
  bool isOpen() const { return handle_ != kNoHandle; }
  // Where the file opened lies, as its opening found it; empty while none is open.
  const FilePlace& place() const { return place_; }
  // Gives the file back before the object goes; later lines are not written.
  void close();
  const std::string& name() const { return name_; }

  // Appends one line with text. Gives the words for the failure when it could not be written
  // whole (a full disk), else nothing; nothing is retried.
  std::optional<std::string> line(std::string_view text);

  // The stamp a line begins with.
  static std::string stamp(const LocalDateTime& now, std::uint32_t processId);

 private:
  FileSystem& fileSystem_;
  System& system_;
  PlatformHandle handle_ = kNoHandle;
  std::string name_;
  FilePlace place_;
};

}  // namespace tiksweep
