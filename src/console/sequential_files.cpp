#include "console/sequential_files.h"

#include <algorithm>
#include <new>
#include <optional>
#include <utility>
#include <variant>

#include "console/line_reader.h"
#include "console/output_open.h"
#include "console/run_error.h"
#include "console/sequential_error_numbers.h"
#include "platform/file_system.h"
#include "platform/name_slot.h"

namespace tiksweep {
namespace {

constexpr std::size_t kBufferSize = 512;

// The bytes waiting to be written to an output file.
struct OutputBuffer {
  std::array<unsigned char, kBufferSize> bytes{};
  std::size_t bufferIndex = 0;  // the number of bytes waiting
  bool pendingTruncation = true;
};

bool forbiddenInName(unsigned char c) {
  if (c < 0x20) return true;
  switch (c) {
    case '"': case '+': case ',': case ';': case '<': case '=': case '>': case '[': case ']':
    case '|': case '*': case '?':
      return true;
    // There are no drive letters here, so a colon has no place in a name.
    case ':':
      return true;
    default:
      return false;
  }
}

// The name the platform is given; throws for a name that names no file.
std::string_view resolveName(std::string_view name, const SourceLocation& where) {
  if (name.empty()) throw RunError(error_number::kBadFileNameOrNumber, where);
  // A name slot fills the rest of its 12 bytes with spaces that belong to no name.
  name = NameSlot::withoutFill(name);
  if (name.empty()) throw RunError(error_number::kBadFileName, where);
  if (std::any_of(name.begin(), name.end(),
                  [](char c) { return forbiddenInName(static_cast<unsigned char>(c)); }))
    throw RunError(error_number::kBadFileName, where, name);
  return name;
}

// The stop for a failed request on the named file, with the system's words for it.
RunError failureOn(SequentialRequest request, const PlatformFailure& failure,
                   std::string_view name, const SourceLocation& where) {
  return RunError(errorNumberFor(request, failure), where, name,
                  std::string(failure.status.words()));
}

// The blocks of an input file, read from its handle. The platform only opens regular files for
// reading, and a regular file gives fewer bytes than asked only at its end: such a block is the
// last, and no read is made to find that nothing follows it.
struct FileBlocks {
  FileSystem* fileSystem;
  PlatformHandle handle;
  PlatformFailure* failure;  // where a failed read is described

  BlockRead operator()(unsigned char* bytes, std::size_t size) const {
    std::size_t got = 0;
    const RequestStatus status = fileSystem->read(handle, bytes, size, got);
    if (status.ok()) return BlockRead{got, false, got < size};
    *failure = describeFailure(*fileSystem, status);
    return BlockRead{0, true, false};
  }
};
using FileLineReader = BasicLineReader<FileBlocks>;

[[noreturn, gnu::noinline]] void stopOnNumberNotOpen(const SourceLocation& where) {
  throw RunError(error_number::kBadFileNameOrNumber, where);
}

}  // namespace

struct OpenFileTable::OpenFile {
  FileMode mode;
  PlatformHandle handle;
  std::string resolvedName;
  // Asked of the platform only when an output opening has to compare files.
  std::optional<FileIdentity> identity;
  // The last failed block read, for the error number of the step that needed the byte.
  PlatformFailure readFailure;
  std::variant<std::monostate, FileLineReader, OutputBuffer> buffer;
  // Where a line that does not lie whole in a block is collected: its storage is reused.
  std::string line;
};

OpenFileTable::OpenFileTable(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

OpenFileTable::~OpenFileTable() {
  // Reached with files open only when the run did not end through its own ends; nobody is left
  // to report a failed close to.
  for (auto& file : files_)
    if (file) (void)fileSystem_.close(file->handle);
}

bool OpenFileTable::isOpen(int fileNumber) const {
  return fileNumber >= 1 && fileNumber <= kMaxFileNumber && files_[fileNumber] != nullptr;
}

// Every line read asks for its file's record twice, so the look-up is small enough to go
// inline.
inline OpenFileTable::OpenFile& OpenFileTable::record(int fileNumber, const SourceLocation& where) {
  if (!isOpen(fileNumber)) stopOnNumberNotOpen(where);
  return *files_[fileNumber];
}

void OpenFileTable::release(int fileNumber) { files_[fileNumber].reset(); }

bool OpenFileTable::sameFileOpen(OpenFile& candidate, const SourceLocation& where) {
  auto identityOf = [&](OpenFile& file) -> const FileIdentity& {
    if (!file.identity) {
      FileIdentity identity;
      const RequestStatus status = fileSystem_.identity(file.handle, identity);
      if (!status.ok())
        throw failureOn(SequentialRequest::openForOutput, describeFailure(fileSystem_, status),
                        file.resolvedName, where);
      file.identity = identity;
    }
    return *file.identity;
  };
  for (auto& other : files_) {
    if (!other) continue;
    if (identityOf(*other) == identityOf(candidate)) return true;
  }
  return false;
}

OpenFileTable::OpenedHandle OpenFileTable::openHandle(std::string_view resolved, FileMode mode,
                                                      MissingFile missing,
                                                      const SourceLocation& where) {
  auto fail = [&](SequentialRequest request, RequestStatus status) {
    throw failureOn(request, describeFailure(fileSystem_, status), resolved, where);
  };
  PlatformHandle handle = kNoHandle;
  if (mode == FileMode::input) {
    const RequestStatus status =
        fileSystem_.open(resolved, AccessMode::readOnly, LinkPolicy::follow, handle);
    if (missing == MissingFile::opensNothing &&
        status == RequestStatus::failure(dos::kFileNotFound))
      return {};
    if (!status.ok()) fail(SequentialRequest::openForInput, status);
    return {handle};
  }
  if (mode == FileMode::output) {
    const OutputOpen opened = openOrCreateForOutput(fileSystem_, resolved, handle);
    if (!opened.status.ok()) fail(opened.request, opened.status);
    return {handle, opened.created};
  }
  // Appending needs the file there; never through a link, as for output.
  const RequestStatus status =
      fileSystem_.open(resolved, AccessMode::readWrite, LinkPolicy::refuse, handle);
  if (!status.ok()) fail(SequentialRequest::openForOutput, status);
  FreshHandle fresh(fileSystem_, handle);
  if (!fileSystem_.seekToEnd(handle).ok())
    throw RunError(error_number::kBadRecordNumber, where, resolved);
  return {fresh.keep()};
}

bool OpenFileTable::open(std::string_view name, int fileNumber, FileMode mode,
                         const SourceLocation& where, MissingFile missing,
                         LineEnds lineEnds) {
  const std::string_view resolved = resolveName(name, where);
  if (fileNumber < 1 || fileNumber > kMaxFileNumber)
    throw RunError(error_number::kBadFileNameOrNumber, where);
  if (files_[fileNumber]) throw RunError(error_number::kFileAlreadyOpen, where, resolved);

  const OpenedHandle opened = openHandle(resolved, mode, missing, where);
  if (opened.handle == kNoHandle) return false;
  const PlatformHandle handle = opened.handle;
  // Until the table holds it, any way out gives the handle back, which leaves a file open under
  // another number untouched.
  FreshHandle fresh(fileSystem_, handle);

  std::unique_ptr<OpenFile> file = newRecord(resolved, mode, lineEnds, handle, where);
  // A file just created cannot be open already; the comparison is needed only when another
  // file is open, which keeps the opening of an output file alone free of extra requests.
  if (mode != FileMode::input && !opened.created && sameFileOpen(*file, where))
    throw RunError(error_number::kFileAlreadyOpen, where, resolved);
  fresh.keep();
  files_[fileNumber] = std::move(file);
  return true;
}

std::unique_ptr<OpenFileTable::OpenFile> OpenFileTable::newRecord(std::string_view resolved,
                                                                  FileMode mode,
                                                                  LineEnds lineEnds,
                                                                  PlatformHandle handle,
                                                                  const SourceLocation& where) {
  try {
    auto file = std::make_unique<OpenFile>();
    file->mode = mode;
    file->handle = handle;
    file->resolvedName.assign(resolved);
    if (mode == FileMode::input) {
      file->buffer.emplace<FileLineReader>(FileBlocks{&fileSystem_, handle, &file->readFailure},
                                           kMaxTextLength, lineEnds);
    } else {
      // Appending keeps what the file holds; only a fresh output file is cut.
      file->buffer.emplace<OutputBuffer>().pendingTruncation = mode == FileMode::output;
    }
    return file;
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, where, resolved);
  }
}

// The end-of-data test and the line read run once a queue line each: a byte waiting in the
// block, and a line that lies whole in it, are answered here, everything else further down.
bool OpenFileTable::atEnd(int fileNumber, const SourceLocation& where) {
  OpenFile& file = record(fileNumber, where);
  const auto* reader = std::get_if<FileLineReader>(&file.buffer);
  if (reader != nullptr && reader->byteWaits()) return false;
  return atEndAfterBlock(file, where);
}

bool OpenFileTable::atEndAfterBlock(OpenFile& file, const SourceLocation& where) {
  auto* reader = std::get_if<FileLineReader>(&file.buffer);
  if (reader == nullptr) throw RunError(error_number::kBadFileMode, where);
  const std::optional<bool> end = reader->atEnd();
  if (!end) throw failureOn(SequentialRequest::transfer, file.readFailure, file.resolvedName, where);
  return *end;
}

std::string_view OpenFileTable::readLine(int fileNumber, const SourceLocation& where) {
  OpenFile& file = record(fileNumber, where);
  std::string_view line;
  auto* reader = std::get_if<FileLineReader>(&file.buffer);
  if (reader != nullptr && reader->lineInBlock(line)) return line;
  return collectLine(file, where);
}

std::string_view OpenFileTable::collectLine(OpenFile& file, const SourceLocation& where) {
  auto* reader = std::get_if<FileLineReader>(&file.buffer);
  if (reader == nullptr) throw RunError(error_number::kInputPastEndOfFile, where);
  LineStatus status;
  std::string_view line;
  try {
    status = reader->readLineView(line, file.line);
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfStringSpace, where, file.resolvedName);
  }
  switch (status) {
    case LineStatus::line:
      return line;
    case LineStatus::noData:
      throw RunError(error_number::kInputPastEndOfFile, where, file.resolvedName);
    case LineStatus::tooLong:
      static_assert(kMaxTextLength == 32767, "the stop's words give the limit");
      throw RunError(error_number::kOutOfStringSpace, where, file.resolvedName,
                     "a line longer than 32,767 bytes");
    case LineStatus::sourceFailed:
      break;
  }
  throw failureOn(SequentialRequest::transfer, file.readFailure, file.resolvedName, where);
}

void OpenFileTable::flush(int fileNumber, const SourceLocation& where) {
  OpenFile& file = *files_[fileNumber];
  auto& output = std::get<OutputBuffer>(file.buffer);
  auto fail = [&](RequestStatus status) {
    throw failureOn(SequentialRequest::transfer, describeFailure(fileSystem_, status),
                    file.resolvedName, where);
  };
  if (output.pendingTruncation) {
    const RequestStatus status = fileSystem_.truncate(file.handle);
    // Still pending after a failure, so a later write cannot leave old bytes behind its own.
    if (!status.ok()) fail(status);
    output.pendingTruncation = false;
  }
  if (output.bufferIndex == 0) return;
  std::size_t written = 0;
  const RequestStatus status =
      fileSystem_.write(file.handle, output.bytes.data(), output.bufferIndex, written);
  if (!status.ok()) fail(status);
  if (written < output.bufferIndex) {
    // The full disk is what is reported; a failing close of this handle adds nothing to it.
    const std::string name = file.resolvedName;
    (void)fileSystem_.close(file.handle);
    release(fileNumber);
    throw RunError(error_number::kDiskFull, where, name);
  }
  output.bufferIndex = 0;
}

void OpenFileTable::write(int fileNumber, std::string_view text,
                          const SourceLocation& where) {
  OpenFile& file = record(fileNumber, where);
  auto* output = std::get_if<OutputBuffer>(&file.buffer);
  if (output == nullptr) throw RunError(error_number::kBadFileMode, where);
  while (!text.empty()) {
    // A full buffer is written only when another byte arrives, never ahead of need.
    if (output->bufferIndex == output->bytes.size()) flush(fileNumber, where);
    const std::size_t room = output->bytes.size() - output->bufferIndex;
    const std::size_t count = std::min(room, text.size());
    std::copy_n(text.begin(), count, output->bytes.begin() + output->bufferIndex);
    output->bufferIndex += count;
    text.remove_prefix(count);
  }
}

FileStatus OpenFileTable::status(int fileNumber, const SourceLocation& where) {
  OpenFile& file = record(fileNumber, where);
  FileStatus result;
  const RequestStatus status = fileSystem_.status(file.handle, result);
  if (!status.ok())
    throw failureOn(SequentialRequest::transfer, describeFailure(fileSystem_, status),
                    file.resolvedName, where);
  return result;
}

void OpenFileTable::close(int fileNumber, const SourceLocation& where) {
  if (!isOpen(fileNumber)) return;
  OpenFile& file = *files_[fileNumber];
  const PlatformHandle handle = file.handle;
  const std::string name = file.resolvedName;
  auto fail = [&](int errorNumber, std::string_view reason = {}) {
    release(fileNumber);
    throw RunError(errorNumber, where, name, reason);
  };
  if (file.mode != FileMode::input) {
    try {
      flush(fileNumber, where);
    } catch (const RunError&) {
      if (isOpen(fileNumber)) {
        // The failed write is what is reported; the file is given back all the same.
        (void)fileSystem_.close(handle);
        release(fileNumber);
      }
      throw;
    }
    const RequestStatus seek = fileSystem_.seekToEnd(handle);
    if (!seek.ok()) {
      // Every byte has reached the file already; only the failed move is reported.
      (void)fileSystem_.close(handle);
      fail(error_number::kBadRecordNumber);
    }
  }
  const RequestStatus status = fileSystem_.close(handle);
  if (!status.ok()) {
    const PlatformFailure failure = describeFailure(fileSystem_, status);
    fail(errorNumberFor(SequentialRequest::transfer, failure), std::string(failure.status.words()));
  }
  release(fileNumber);
}

void OpenFileTable::closeAll(const SourceLocation& where) {
  std::optional<RunError> first;
  for (int fileNumber = 1; fileNumber <= kMaxFileNumber; ++fileNumber) {
    try {
      close(fileNumber, where);
    } catch (const RunError& failure) {
      if (!first) first = failure;
    }
  }
  if (first) throw *first;
}

void sequentialOpen(OpenFileTable& files, std::string_view name, int fileNumber, FileMode mode,
                    SourceLocation where) {
  files.open(name, fileNumber, mode, where);
}

bool sequentialOpenIfPresent(OpenFileTable& files, std::string_view name, int fileNumber,
                             LineEnds lineEnds, SourceLocation where) {
  return files.open(name, fileNumber, FileMode::input, where, MissingFile::opensNothing,
                    lineEnds);
}

FileStatus sequentialStatus(OpenFileTable& files, int fileNumber, SourceLocation where) {
  return files.status(fileNumber, where);
}

void sequentialClose(OpenFileTable& files, int fileNumber, SourceLocation where) {
  files.close(fileNumber, where);
}

void sequentialWrite(OpenFileTable& files, int fileNumber, std::string_view text,
                     SourceLocation where) {
  files.write(fileNumber, text, where);
}

void sequentialCloseAll(OpenFileTable& files, SourceLocation where) {
  files.closeAll(where);
}

}  // namespace tiksweep
