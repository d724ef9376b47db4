/*
 * Holds a lock on a named file through an open handle, and uses that same file to tell the time.
 * take() opens or creates the file, locks it and touches it, and stores the handle only when all
 * three succeeded. now() touches the file again and returns its modification time, so it needs the
 * lock to be held. release(), which the destructor also runs, closes the handle and so gives up
 * the lock. Failed requests in take() and now() become RunErrors that name the file.
 */
#include "console/file_lock.h"

#include "console/output_open.h"
#include "console/run_error.h"
#include "console/sequential_error_numbers.h"

namespace tiksweep {

FileLock::FileLock(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  // Nothing was written through this handle; closing it only gives the lock up.
  if (held()) (void)fileSystem_.close(handle_);
  // Cleared even if the close failed, so a second release() finds nothing to close.
  handle_ = kNoHandle;
}

FileTime FileLock::now(SourceLocation where) {
  if (!held()) throw RunError(error_number::kBadFileNameOrNumber, where);
  FileTimes times;
  const RequestStatus status = fileSystem_.touch(handle_, times);
  if (!status.ok()) {
    const PlatformFailure failure = describeFailure(fileSystem_, status);
    throw RunError(errorNumberFor(SequentialRequest::transfer, failure), where, name_,
                   failure.systemText);
  }
  return times.modified;
}

FileTimes FileLock::take(std::string_view name, SourceLocation where) {
  if (held()) throw RunError(error_number::kFileAlreadyOpen, where);
  auto fail = [&](SequentialRequest request, RequestStatus status) {
    const PlatformFailure failure = describeFailure(fileSystem_, status);
    throw RunError(errorNumberFor(request, failure), where, name, failure.systemText);
  };
  PlatformHandle handle = kNoHandle;
  const OutputOpen opened = openOrCreateForOutput(fileSystem_, name, handle);
  if (!opened.status.ok()) fail(opened.request, opened.status);

  auto giveBack = [&] {
    // The file was only opened: giving the handle back changes nothing in it.
    (void)fileSystem_.close(handle);
  };
  RequestStatus status = fileSystem_.lock(handle);
  if (!status.ok()) {
    // Described before giveBack(), whose close is a further request to the same file system.
    const PlatformFailure failure = describeFailure(fileSystem_, status);
    giveBack();
    if (!status.critical && status.dosError == dos::kInvalidFunction)
      throw RunError(error_number::kAdvancedFeatureUnavailable, where, name, failure.systemText);
    const int errorNumber = errorNumberFor(SequentialRequest::transfer, failure);
    // The system's words ("Resource temporarily unavailable") tell an operator nothing here.
    throw RunError(errorNumber, where, name,
                   errorNumber == error_number::kPermissionDenied
                       ? std::string("another run holds the lock on this directory")
                       : failure.systemText);
  }
  FileTimes times;
  status = fileSystem_.touch(handle, times);
  if (!status.ok()) {
    const PlatformFailure failure = describeFailure(fileSystem_, status);
    giveBack();
    throw RunError(errorNumberFor(SequentialRequest::transfer, failure), where, name,
                   failure.systemText);
  }
  // Stored last: a throw above leaves the object without a lock, with any handle it had opened
  // already given back.
  handle_ = handle;
  name_.assign(name);
  return times;
}

}  // namespace tiksweep
