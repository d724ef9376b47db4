#include "console/sequential_error_numbers.h"

namespace tiksweep {
namespace {

bool sharingOrLockViolation(const PlatformFailure& failure) {
  // Before version 3 the platform cannot say why access was refused.
  return failure.dosMajor >= 3 && (failure.extendedError == dos::kSharingViolation ||
                                   failure.extendedError == dos::kLockViolation);
}

int accessRefused(const PlatformFailure& failure) {
  return sharingOrLockViolation(failure) ? error_number::kPermissionDenied
                                         : error_number::kPathFileAccessError;
}

int openForInput(const PlatformFailure& failure) {
  switch (failure.status.dosError) {
    case dos::kPathNotFound:
      return error_number::kPathNotFound;
    case dos::kAccessDenied:
      return accessRefused(failure);
    case dos::kInvalidName:
      return error_number::kBadFileName;
    default:
      // A missing file, no handle left, and anything else the open can answer.
      return error_number::kFileNotFound;
  }
}

int openForOutput(const PlatformFailure& failure) {
  switch (failure.status.dosError) {
    case dos::kFileNotFound:
      // The opening creates a file that its open did not find; this serves the requests made
      // on the new handle afterwards.
      return error_number::kFileNotFound;
    case dos::kPathNotFound:
      return error_number::kPathNotFound;
    case dos::kAccessDenied:
      return accessRefused(failure);
    case dos::kInvalidName:
      return error_number::kBadFileName;
    default:
      // No handle left, and anything else the open can answer.
      return error_number::kTooManyFiles;
  }
}

int create(const PlatformFailure& failure) {
  switch (failure.status.dosError) {
    case dos::kFileNotFound:
      return error_number::kFileNotFound;
    case dos::kPathNotFound:
      return error_number::kPathNotFound;
    case dos::kInvalidName:
      return error_number::kBadFileName;
    case dos::kAccessDenied:
      // A refusal is only told apart from a full directory from version 3 on.
      if (failure.dosMajor < 3 || failure.extendedError == dos::kCannotMakeEntry)
        return error_number::kTooManyFiles;
      return accessRefused(failure);
    default:
      // No handle left, a name that appeared since the open looked, and anything else.
      return error_number::kTooManyFiles;
  }
}

}  // namespace

PlatformFailure describeFailure(FileSystem& fileSystem, RequestStatus status) {
  PlatformFailure failure{status, 0, fileSystem.dosMajor(), fileSystem.failureText()};
  if (failure.dosMajor >= 3) failure.extendedError = fileSystem.extendedError();
  return failure;
}

int errorNumberFor(SequentialRequest request, const PlatformFailure& failure) {
  if (failure.status.critical) {
    // A device-level failure while a file is being reached means the device cannot be had;
    // once a file is open, it is an access error like any other failed transfer.
    return request == SequentialRequest::transfer ? error_number::kPathFileAccessError
                                                  : error_number::kDeviceUnavailable;
  }
  switch (request) {
    case SequentialRequest::openForInput:
      return openForInput(failure);
    case SequentialRequest::openForOutput:
      return openForOutput(failure);
    case SequentialRequest::create:
      return create(failure);
    case SequentialRequest::transfer:
      break;
  }
  return accessRefused(failure);
}

}  // namespace tiksweep
