#include "console/sequential_error_numbers.h"

#include <utility>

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

// What a platform failure becomes beside a plain error number: a refused access, told apart
// by the extended error; or, for a create, a refusal that may be a full directory.
constexpr int kRefused = -1;
constexpr int kRefusedOrFull = -2;

struct Row {
  SequentialRequest request;
  std::uint16_t dosError;
  int errorNumber;
};

constexpr Row kRows[] = {
    {SequentialRequest::openForInput, dos::kPathNotFound, error_number::kPathNotFound},
    {SequentialRequest::openForInput, dos::kAccessDenied, kRefused},
    {SequentialRequest::openForInput, dos::kInvalidName, error_number::kBadFileName},
    // The opening creates a file that its open did not find; this serves the requests made on
    // the new handle afterwards.
    {SequentialRequest::openForOutput, dos::kFileNotFound, error_number::kFileNotFound},
    {SequentialRequest::openForOutput, dos::kPathNotFound, error_number::kPathNotFound},
    {SequentialRequest::openForOutput, dos::kAccessDenied, kRefused},
    {SequentialRequest::openForOutput, dos::kInvalidName, error_number::kBadFileName},
    {SequentialRequest::create, dos::kFileNotFound, error_number::kFileNotFound},
    {SequentialRequest::create, dos::kPathNotFound, error_number::kPathNotFound},
    {SequentialRequest::create, dos::kInvalidName, error_number::kBadFileName},
    {SequentialRequest::create, dos::kAccessDenied, kRefusedOrFull},
};

// Each step's catch-all, for every failure the rows do not name.
int otherwise(SequentialRequest request) {
  switch (request) {
    case SequentialRequest::openForInput:
      // A missing file, no handle left, and anything else the open can answer.
      return error_number::kFileNotFound;
    case SequentialRequest::openForOutput:
    case SequentialRequest::create:
      // No handle left, a name that appeared since the open looked, and anything else.
      return error_number::kTooManyFiles;
    case SequentialRequest::transfer:
      break;
  }
  return kRefused;
}

}  // namespace

PlatformFailure describeFailure(FileSystem& fileSystem, RequestStatus status) {
  PlatformFailure failure{std::move(status), 0, fileSystem.dosMajor()};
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
  int number = otherwise(request);
  for (const Row& row : kRows)
    if (row.request == request && row.dosError == failure.status.dosError) number = row.errorNumber;
  // A refusal is only told apart from a full directory from version 3 on.
  if (number == kRefusedOrFull)
    number = failure.dosMajor < 3 || failure.extendedError == dos::kCannotMakeEntry
                 ? error_number::kTooManyFiles
                 : kRefused;
  return number == kRefused ? accessRefused(failure) : number;
}

}  // namespace tiksweep
