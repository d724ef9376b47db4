// Opening a file for output, creating it when it is missing: the keep list's lock and the
// sequential output files both need it, and both must survive another process making the file
// between the open that did not find it and the create.
#pragma once

#include <string_view>
#include <utility>

#include "console/sequential_error_numbers.h"
#include "platform/file_system.h"

namespace tiksweep {

struct OutputOpen {
  RequestStatus status;  // of the request that decided: ok, or the failure
  // The request status answers for: the open, or the create that the open made needed.
  SequentialRequest request = SequentialRequest::openForOutput;
  bool created = false;  // the file is new, made by this request
};

// Opens name for reading and writing, never through a symbolic link, and creates it when it does not exist.
// A file that appeared since the open looked is opened as it is then. handle receives the
// handle when status is ok.
OutputOpen openOrCreateForOutput(FileSystem& fileSystem, std::string_view name,
                                 PlatformHandle& handle);

// A handle just opened, given back on every way out until its holder keeps it. Nothing was
// written or cut through it, so giving it back loses no byte and leaves the file as it was.
class FreshHandle {
 public:
  FreshHandle(FileSystem& fileSystem, PlatformHandle handle)
      : fileSystem_(fileSystem), handle_(handle) {}
  ~FreshHandle() {
    if (handle_ != kNoHandle) (void)fileSystem_.close(handle_);
  }
  FreshHandle(const FreshHandle&) = delete;
  FreshHandle& operator=(const FreshHandle&) = delete;

  PlatformHandle get() const { return handle_; }
  PlatformHandle keep() { return std::exchange(handle_, kNoHandle); }

 private:
  FileSystem& fileSystem_;
  PlatformHandle handle_;
};

}  // namespace tiksweep
