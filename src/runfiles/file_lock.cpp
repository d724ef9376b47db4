/*
 * Opens a file, locks it, and keeps the open handle as the lock. take() sets handle_ and name_
 * only after the opening, the lock and the first touch have all succeeded, so held() means a lock
 * fully taken. now() and learnLetterCase() work through that handle and throw unless take() came
 * first. A request that fails in these methods becomes a RunError with the file's name and the
 * caller's location.
 */
#include "runfiles/file_lock.h"

#include "console/output_open.h"
#include "console/run_error.h"
#include "console/sequential_error_numbers.h"

namespace tiksweep {

FileLock::FileLock(FileSystem& fileSystem) : fileSystem_(fileSystem) {}

FileLock::~FileLock() { release(); }

void FileLock::release() {
  // Nothing was written through this handle; closing it only gives the lock up.
  if (held()) (void)fileSystem_.close(handle_);
  // With the handle cleared, a second call closes nothing, so release() followed by the destructor
  // is one close.
  handle_ = kNoHandle;
}

namespace {

RunError failureOn(FileSystem& fileSystem, SequentialRequest request, RequestStatus status,
                   std::string_view name, const SourceLocation& where) {
  const PlatformFailure failure = describeFailure(fileSystem, status);
  return RunError(errorNumberFor(request, failure), where, name,
                  std::string(failure.status.words()));
}

// Kept apart from failureOn() because a lock can fail in a way of its own: kInvalidFunction
// without a critical error is reported as an unavailable feature. Other failures get the number of
// a failed transfer.
RunError lockFailure(FileSystem& fileSystem, RequestStatus status, std::string_view name,
                     const SourceLocation& where) {
  const PlatformFailure failure = describeFailure(fileSystem, status);
  if (!status.critical && status.dosError == dos::kInvalidFunction)
    return RunError(error_number::kAdvancedFeatureUnavailable, where, name,
                    std::string(failure.status.words()));
  const int errorNumber = errorNumberFor(SequentialRequest::transfer, failure);
  // The system's words ("Resource temporarily unavailable") tell an operator nothing here.
  return RunError(errorNumber, where, name,
                  errorNumber == error_number::kPermissionDenied
                      ? std::string("another run holds the lock on this directory")
                      : std::string(failure.status.words()));
}

// Sets the file's times to now and gives them.
FileTimes touched(FileSystem& fileSystem, PlatformHandle handle, std::string_view name,
                  const SourceLocation& where) {
  FileTimes times;
  const RequestStatus status = fileSystem.touch(handle, times);
  if (!status.ok()) throw failureOn(fileSystem, SequentialRequest::transfer, status, name, where);
  return times;
}

}  // namespace

FileTime FileLock::now(SourceLocation where) {
  if (!held()) throw RunError(error_number::kBadFileNameOrNumber, where);
  return touched(fileSystem_, handle_, name_, where).modified;
}

void FileLock::learnLetterCase(SourceLocation where) {
  if (!held()) throw RunError(error_number::kBadFileNameOrNumber, where);
  const RequestStatus status = fileSystem_.learnLetterCase(handle_, name_);
  if (!status.ok()) throw failureOn(fileSystem_, SequentialRequest::transfer, status, name_, where);
}

FileTimes FileLock::take(std::string_view name, SourceLocation where) {
  // Refused before anything is opened, so the lock already held is untouched; after release() the
  // object can take one again.
  if (held()) throw RunError(error_number::kFileAlreadyOpen, where);
  PlatformHandle opened = kNoHandle;
  const OutputOpen open = openOrCreateForOutput(fileSystem_, name, opened);
  if (!open.status.ok()) throw failureOn(fileSystem_, open.request, open.status, name, where);
  // The failure is described before the handle is given back, which could change it.
  FreshHandle handle(fileSystem_, opened);
  const RequestStatus locked = fileSystem_.lock(handle.get());
  if (!locked.ok()) throw lockFailure(fileSystem_, locked, name, where);
  // Touched only once locked, so losing to another run leaves the file's times alone. If this
  // throws, the object is still not held.
  const FileTimes times = touched(fileSystem_, handle.get(), name, where);
  handle_ = handle.keep();
  name_.assign(name);
  return times;
}

}  // namespace tiksweep
