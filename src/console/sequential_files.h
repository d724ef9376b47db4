// Sequential text files: open a named file under a file number (1-255) for input or output,
// test for the end of its data, read it line by line, write texts to it, close it.
//
// API contract (the implementation fills in OpenFileTable):
// - OpenFileTable is the subsystem's state: one record per open file number, each with its
//   512-byte buffer; it is built on a FileSystem and outlives every open file.
// - Every operation either succeeds or throws RunError with the error number of its failure and
//   the location of its caller; the caller never sees a failure result.
#pragma once

#include <cstdint>
#include "console/source_location.h"
#include <string>
#include <string_view>

namespace tiksweep {

class FileSystem;
enum class FileMode { input, output };

class OpenFileTable {
 public:
  explicit OpenFileTable(FileSystem& fileSystem) : fileSystem_(fileSystem) {}
  OpenFileTable(const OpenFileTable&) = delete;
  OpenFileTable& operator=(const OpenFileTable&) = delete;

 private:
  FileSystem& fileSystem_;
};

void sequentialOpen(OpenFileTable& files, std::string_view name, int fileNumber, FileMode mode,
                    SourceLocation where = SourceLocation::current());
// Closing a number under which nothing is open does nothing.
void sequentialClose(OpenFileTable& files, int fileNumber,
                     SourceLocation where = SourceLocation::current());
bool sequentialAtEnd(OpenFileTable& files, int fileNumber,
                     SourceLocation where = SourceLocation::current());
std::string sequentialReadLine(OpenFileTable& files, int fileNumber,
                               SourceLocation where = SourceLocation::current());
void sequentialWrite(OpenFileTable& files, int fileNumber, std::string_view text,
                     SourceLocation where = SourceLocation::current());
// Closes every open file, even when closing one of them fails; then throws the first failure.
void sequentialCloseAll(OpenFileTable& files,
                        SourceLocation where = SourceLocation::current());

// 1-based position of the first occurrence of pattern in text at or after start; 0 when none.
std::int16_t textFind(std::string_view text, std::string_view pattern, int start,
                      SourceLocation where = SourceLocation::current());
// The bytes of text from 1-based position start to its end.
std::string textFrom(std::string_view text, int start,
                     SourceLocation where = SourceLocation::current());

}  // namespace tiksweep
