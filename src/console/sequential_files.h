// Sequential text files: open a named file under a file number (1-255) for input or output,
// test for the end of its data, read it line by line, write texts to it, close it.
//
// - OpenFileTable is the subsystem's state: one record per open file number, each with its
//   512-byte buffer; it is built on a FileSystem and outlives every open file.
// - Every operation either succeeds or throws RunError with the error number of its failure and
//   the location of its caller; the caller never sees a failure result.
// - Names are used as given, less their trailing spaces, relative to the current directory; no
//   case is changed. A file is opened for output only when no open file, under any number and
//   in any mode, is the same file (compared by device and inode, not by spelling), and never
//   through a symbolic link.
// - An output file keeps its old content until its first block is written or it is closed; it
//   then holds exactly the bytes written to it. A file opened for appending keeps what it held
//   and gets the bytes written after it. Bytes reach the platform in blocks of 512.
// - Input data ends at the end of the file or at its first Ctrl-Z; lines end as line_reader.h
//   says. A line longer than kMaxTextLength bytes stops the run with 14.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "console/line_reader.h"
#include "console/source_location.h"
#include "console/text_steps.h"
#include "platform/file_system.h"

namespace tiksweep {

// append: an existing file written on at its end, nothing of it cut; a missing one is not made.
enum class FileMode { input, output, append };

// What opening an input file does when the file does not exist: fail as any opening may, or
// open nothing and say so.
enum class MissingFile { fails, opensNothing };

class OpenFileTable {
 public:
  static constexpr int kMaxFileNumber = 255;

  explicit OpenFileTable(FileSystem& fileSystem);
  // Gives back the handles of files still open without writing what their buffers hold; every
  // end of the run closes its files through sequentialCloseAll before this.
  ~OpenFileTable();
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;

  bool isOpen(int fileNumber) const;

  // Gives false, opening nothing, only for an input file that does not exist when missing says
  // so; every other failure throws. lineEnds says how an input file's lines end.
  bool open(std::string_view name, int fileNumber, FileMode mode, const SourceLocation& where,
            MissingFile missing = MissingFile::fails,
            LineEnds lineEnds = LineEnds::carriageReturn);
  void close(int fileNumber, const SourceLocation& where);
  bool atEnd(int fileNumber, const SourceLocation& where);
  // The line, valid until the next operation on that file number.
  std::string_view readLine(int fileNumber, const SourceLocation& where);
  void write(int fileNumber, std::string_view text, const SourceLocation& where);
  FileStatus status(int fileNumber, const SourceLocation& where);
  void closeAll(const SourceLocation& where);

 private:
  struct OpenFile;

  // What openHandle opened.
  struct OpenedHandle {
    PlatformHandle handle = kNoHandle;  // kNoHandle: the file was missing and opens nothing
    bool created = false;               // the opening made the file
  };

  OpenFile& record(int fileNumber, const SourceLocation& where);
  OpenedHandle openHandle(std::string_view resolved, FileMode mode, MissingFile missing,
                          const SourceLocation& where);
  // The record of a file just opened; 7 when there is no storage for it.
  std::unique_ptr<OpenFile> newRecord(std::string_view resolved, FileMode mode,
                                      LineEnds lineEnds, PlatformHandle handle,
                                      const SourceLocation& where);
  // atEnd() and readLine() for all but a byte waiting in the block and a line lying whole in it.
  bool atEndAfterBlock(OpenFile& file, const SourceLocation& where);
  std::string_view collectLine(OpenFile& file, const SourceLocation& where);
  bool sameFileOpen(OpenFile& candidate, const SourceLocation& where);
  void flush(int fileNumber, const SourceLocation& where);
  void release(int fileNumber);

  FileSystem& fileSystem_;
  std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> files_;  // index 0 never used
};

void sequentialOpen(OpenFileTable& files, std::string_view name, int fileNumber, FileMode mode,
                    SourceLocation where = SourceLocation::current());
// Opens an input file as sequentialOpen does, but a file that does not exist is no failure: it
// gives false and opens nothing. A missing directory, a refusal and every other failure stop
// the run as they would there. lineEnds says how the file's lines end.
bool sequentialOpenIfPresent(OpenFileTable& files, std::string_view name, int fileNumber,
                             LineEnds lineEnds = LineEnds::carriageReturn,
                             SourceLocation where = SourceLocation::current());
// The status of the file open under fileNumber (its identity, size and times); a failure stops
// the run as a failed transfer of the file would.
FileStatus sequentialStatus(OpenFileTable& files, int fileNumber,
                            SourceLocation where = SourceLocation::current());
// Closing a number under which nothing is open does nothing.
void sequentialClose(OpenFileTable& files, int fileNumber,
                     SourceLocation where = SourceLocation::current());
inline bool sequentialAtEnd(OpenFileTable& files, int fileNumber,
                            SourceLocation where = SourceLocation::current()) {
  return files.atEnd(fileNumber, where);
}
// The line is not copied: it stays valid until the next operation on that file number.
inline std::string_view sequentialReadLine(OpenFileTable& files, int fileNumber,
                                           SourceLocation where = SourceLocation::current()) {
  return files.readLine(fileNumber, where);
}
void sequentialWrite(OpenFileTable& files, int fileNumber, std::string_view text,
                     SourceLocation where = SourceLocation::current());
// Closes every open file, even when closing one of them fails; then throws the first failure.
void sequentialCloseAll(OpenFileTable& files,
                        SourceLocation where = SourceLocation::current());

}  // namespace tiksweep
