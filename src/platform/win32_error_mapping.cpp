#include "platform/win32_error_mapping.h"

#include <windows.h>

namespace tiksweep {
namespace {

using namespace failure_table;

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

// The critical-error codes that only a Windows device reports.
constexpr std::uint8_t kUnknownCommand = 3;
constexpr std::uint8_t kBadRequestLength = 5;
constexpr std::uint8_t kSectorNotFound = 8;
constexpr std::uint8_t kOutOfPaper = 9;

// The requests that put a new entry into a directory.
constexpr Requests kMakesAnEntry =
    FailedRequest::create | FailedRequest::move | FailedRequest::makeDirectory;

constexpr Row<DWORD> kTable[] = {
    {ERROR_INVALID_FUNCTION, kAnyRequest, dosError(dos::kInvalidFunction)},
    // Looking up a directory that is missing (making it the current one, say); the platform
    // tells an empty directory apart before it asks here.
    {ERROR_FILE_NOT_FOUND, only(FailedRequest::search), dosError(dos::kPathNotFound)},
    {ERROR_FILE_NOT_FOUND, kAnyRequest, dosError(dos::kFileNotFound)},
    {ERROR_PATH_NOT_FOUND, kAnyRequest, dosError(dos::kPathNotFound)},
    // A drive letter that names no drive, a directory part that is a file, a malformed path:
    // the way to the file does not exist.
    {ERROR_INVALID_DRIVE, kAnyRequest, dosError(dos::kPathNotFound)},
    {ERROR_DIRECTORY, kAnyRequest, dosError(dos::kPathNotFound)},
    {ERROR_BAD_PATHNAME, kAnyRequest, dosError(dos::kPathNotFound)},
    {ERROR_BAD_NETPATH, kAnyRequest, dosError(dos::kPathNotFound)},
    {ERROR_BAD_NET_NAME, kAnyRequest, dosError(dos::kPathNotFound)},
    {ERROR_TOO_MANY_OPEN_FILES, kAnyRequest, dosError(dos::kNoHandleLeft)},
    {ERROR_ACCESS_DENIED, kAnyRequest, dosError(dos::kAccessDenied)},
    {ERROR_NETWORK_ACCESS_DENIED, kAnyRequest, dosError(dos::kAccessDenied)},
    {ERROR_PRIVILEGE_NOT_HELD, kAnyRequest, dosError(dos::kAccessDenied)},
    // A file marked for deletion, which no one may open any more; a directory that is not empty.
    {ERROR_DELETE_PENDING, kAnyRequest, dosError(dos::kAccessDenied)},
    {ERROR_DIR_NOT_EMPTY, kAnyRequest, dosError(dos::kAccessDenied)},
    // A reparse point that cannot be followed, or a loop of links.
    {ERROR_CANT_ACCESS_FILE, kAnyRequest, dosError(dos::kAccessDenied)},
    {ERROR_CANT_RESOLVE_FILENAME, kAnyRequest, dosError(dos::kAccessDenied)},
    {ERROR_INVALID_HANDLE, kAnyRequest, dosError(dos::kInvalidHandle)},
    {ERROR_NOT_ENOUGH_MEMORY, kAnyRequest, dosError(dos::kInsufficientMemory)},
    {ERROR_OUTOFMEMORY, kAnyRequest, dosError(dos::kInsufficientMemory)},
    {ERROR_INVALID_ACCESS, kAnyRequest, dosError(dos::kInvalidAccessCode)},
    {ERROR_INVALID_PARAMETER, only(FailedRequest::open), dosError(dos::kInvalidAccessCode)},
    // A move whose new name lies on another volume; and one that this file system can make
    // only by replacing what it finds, or not through an open handle at all (it refuses the
    // rename request, or does not know it: ERROR_NOT_SUPPORTED and ERROR_INVALID_FUNCTION
    // mean that at every request).
    {ERROR_NOT_SAME_DEVICE, only(FailedRequest::move), dosError(dos::kNotSameDevice)},
    {ERROR_INVALID_PARAMETER, only(FailedRequest::move), dosError(dos::kInvalidFunction)},
    {ERROR_NO_MORE_FILES, kAnyRequest, dosError(dos::kNoMoreFiles)},

    // The device-level failures, each with its critical-error code.
    {ERROR_WRITE_PROTECT, kAnyRequest, deviceFailure(critical::kWriteProtected)},
    {ERROR_BAD_UNIT, kAnyRequest, deviceFailure(critical::kUnknownUnit)},
    {ERROR_NOT_READY, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
    {ERROR_BAD_COMMAND, kAnyRequest, deviceFailure(kUnknownCommand)},
    {ERROR_CRC, kAnyRequest, deviceFailure(critical::kDataError)},
    {ERROR_BAD_LENGTH, kAnyRequest, deviceFailure(kBadRequestLength)},
    {ERROR_SEEK, kAnyRequest, deviceFailure(critical::kSeekError)},
    {ERROR_NOT_DOS_DISK, kAnyRequest, deviceFailure(critical::kUnknownMedia)},
    {ERROR_SECTOR_NOT_FOUND, kAnyRequest, deviceFailure(kSectorNotFound)},
    {ERROR_OUT_OF_PAPER, kAnyRequest, deviceFailure(kOutOfPaper)},
    {ERROR_WRITE_FAULT, kAnyRequest, deviceFailure(critical::kWriteFault)},
    {ERROR_READ_FAULT, kAnyRequest, deviceFailure(critical::kReadFault)},
    {ERROR_GEN_FAILURE, kAnyRequest, deviceFailure(critical::kGeneralFailure)},

    {ERROR_SHARING_VIOLATION, kAnyRequest, dosError(dos::kAccessDenied), dos::kSharingViolation},
    {ERROR_LOCK_VIOLATION, kAnyRequest, dosError(dos::kAccessDenied), dos::kLockViolation},
    // Cutting a file that another program has mapped into memory: refused for that program's use.
    {ERROR_USER_MAPPED_FILE, kAnyRequest, dosError(dos::kAccessDenied), dos::kSharingViolation},
    // Another disk in the drive than the one the file is on.
    {ERROR_WRONG_DISK, kAnyRequest, deviceFailure(critical::kUnknownMedia)},
    // A request the file system does not know (a lock on one that keeps no locks).
    {ERROR_NOT_SUPPORTED, kAnyRequest, dosError(dos::kInvalidFunction)},
    {ERROR_FILE_EXISTS, kAnyRequest, dosError(dos::kFileExists)},
    {ERROR_ALREADY_EXISTS, kAnyRequest, dosError(dos::kFileExists)},
    {ERROR_CANNOT_MAKE, kAnyRequest, dosError(dos::kAccessDenied), dos::kCannotMakeEntry},
    {ERROR_INVALID_NAME, kAnyRequest, dosError(dos::kInvalidName)},
    {ERROR_FILENAME_EXCED_RANGE, kAnyRequest, dosError(dos::kInvalidName)},

    // At a creation, a move or the making of a directory, a full disk or quota means the
    // directory cannot take another entry.
    {ERROR_DISK_FULL, kMakesAnEntry, dosError(dos::kAccessDenied), dos::kCannotMakeEntry},
    {ERROR_HANDLE_DISK_FULL, kMakesAnEntry, dosError(dos::kAccessDenied), dos::kCannotMakeEntry},
    {kDiskQuotaExceeded, kMakesAnEntry, dosError(dos::kAccessDenied), dos::kCannotMakeEntry},
    // Data that could not reach the disk after the write returned (a close that flushes).
    {ERROR_DISK_FULL, kAnyRequest, deviceFailure(critical::kWriteFault)},
    {ERROR_HANDLE_DISK_FULL, kAnyRequest, deviceFailure(critical::kWriteFault)},
    {kDiskQuotaExceeded, kAnyRequest, deviceFailure(critical::kWriteFault)},
    // An I/O error below the file system.
    {ERROR_IO_DEVICE, FailedRequest::read | FailedRequest::search, deviceFailure(critical::kReadFault)},
    {ERROR_IO_DEVICE, FailedRequest::write | FailedRequest::truncate | FailedRequest::close,
     deviceFailure(critical::kWriteFault)},
    {ERROR_IO_DEVICE, kAnyRequest, deviceFailure(critical::kGeneralFailure)},
    // A drive or a network share that went away under us.
    {ERROR_DEV_NOT_EXIST, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
    {ERROR_NETNAME_DELETED, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
    {ERROR_UNEXP_NET_ERR, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
    {ERROR_DEVICE_NOT_CONNECTED, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
    {ERROR_NO_MEDIA_IN_DRIVE, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
    {ERROR_UNRECOGNIZED_MEDIA, kAnyRequest, deviceFailure(critical::kUnknownMedia)},
};

}  // namespace

MappedFailure mapWin32Error(std::uint32_t error, FailedRequest request) {
  return lookUp<DWORD>(kTable, error, request);
}

bool win32WriteComesUpShort(std::uint32_t error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL ||
         error == kDiskQuotaExceeded || error == ERROR_FILE_TOO_LARGE;
}

}  // namespace tiksweep
