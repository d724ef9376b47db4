#include "platform/errno_mapping.h"

#include <cerrno>

namespace tiksweep {
namespace {

using namespace failure_table;

constexpr Row<int> kTable[] = {
    // The pattern's directory itself is missing; for a name, the platform tells a missing
    // directory part apart before it asks here (ENOTDIR).
    {ENOENT, only(FailedRequest::search), dosError(dos::kPathNotFound)},
    {ENOENT, kAnyRequest, dosError(dos::kFileNotFound)},
    {ENOTDIR, kAnyRequest, dosError(dos::kPathNotFound)},
    {EMFILE, kAnyRequest, dosError(dos::kNoHandleLeft)},
    {ENFILE, kAnyRequest, dosError(dos::kNoHandleLeft)},
    // A byte-range lock that another process holds (fcntl may say so with EACCES).
    {EACCES, only(FailedRequest::lock), dosError(dos::kAccessDenied), dos::kLockViolation},
    {EACCES, kAnyRequest, dosError(dos::kAccessDenied)},
    {EPERM, kAnyRequest, dosError(dos::kAccessDenied)},
    {EISDIR, kAnyRequest, dosError(dos::kAccessDenied)},
    // A symbolic link refused as the last component, or a loop of links.
    {ELOOP, kAnyRequest, dosError(dos::kAccessDenied)},
    // Writing through a handle on a file system that turned read-only is the disk refusing the
    // data; anywhere else a read-only file system is a refused modification.
    {EROFS, only(FailedRequest::write), deviceFailure(critical::kWriteProtected)},
    {EROFS, kAnyRequest, dosError(dos::kAccessDenied)},
    {ETXTBSY, kAnyRequest, dosError(dos::kAccessDenied), dos::kSharingViolation},
    {EBUSY, kAnyRequest, dosError(dos::kAccessDenied), dos::kSharingViolation},
    {EWOULDBLOCK, only(FailedRequest::open), dosError(dos::kAccessDenied), dos::kSharingViolation},
    {EAGAIN, FailedRequest::read | FailedRequest::write | FailedRequest::truncate,
     dosError(dos::kAccessDenied), dos::kLockViolation},
    // A lock that another process holds (EWOULDBLOCK is EAGAIN on Linux).
    {EWOULDBLOCK, only(FailedRequest::lock), dosError(dos::kAccessDenied), dos::kLockViolation},
    // A file system that keeps no locks, or a kernel without this kind of lock: the request is
    // one it does not know.
    {ENOLCK, only(FailedRequest::lock), dosError(dos::kInvalidFunction)},
    {EOPNOTSUPP, only(FailedRequest::lock), dosError(dos::kInvalidFunction)},
    {EINVAL, only(FailedRequest::lock), dosError(dos::kInvalidFunction)},
    {EBADF, kAnyRequest, dosError(dos::kInvalidHandle)},
    {ENAMETOOLONG, kAnyRequest, dosError(dos::kInvalidName)},
    {EEXIST, kAnyRequest, dosError(dos::kFileExists)},
    // A move that would cross into another file system; and one that this file system can
    // make only by replacing what it finds (it knows no RENAME_NOREPLACE), or a kernel without
    // the call.
    {EXDEV, kAnyRequest, dosError(dos::kNotSameDevice)},
    {EINVAL, only(FailedRequest::move), dosError(dos::kInvalidFunction)},
    {ENOSYS, only(FailedRequest::move), dosError(dos::kInvalidFunction)},
    {EOPNOTSUPP, only(FailedRequest::move), dosError(dos::kInvalidFunction)},
    // A holding directory that can take no further entry, as at a creation.
    {ENOSPC, FailedRequest::move | FailedRequest::makeDirectory, dosError(dos::kAccessDenied),
     dos::kCannotMakeEntry},
    {EDQUOT, FailedRequest::move | FailedRequest::makeDirectory, dosError(dos::kAccessDenied),
     dos::kCannotMakeEntry},
    {EMLINK, only(FailedRequest::makeDirectory), dosError(dos::kAccessDenied),
     dos::kCannotMakeEntry},
    {ENOMEM, kAnyRequest, dosError(dos::kInsufficientMemory)},
    {EINVAL, only(FailedRequest::open), dosError(dos::kInvalidAccessCode)},
    // ftruncate on a descriptor that is not open for writing.
    {EINVAL, only(FailedRequest::truncate), dosError(dos::kAccessDenied)},
    // At a creation, no space or quota left means the directory cannot take another entry.
    {ENOSPC, only(FailedRequest::create), dosError(dos::kAccessDenied), dos::kCannotMakeEntry},
    {EDQUOT, only(FailedRequest::create), dosError(dos::kAccessDenied), dos::kCannotMakeEntry},
    // Data that could not reach the disk after the write returned (a close that flushes).
    {ENOSPC, kAnyRequest, deviceFailure(critical::kWriteFault)},
    {EDQUOT, kAnyRequest, deviceFailure(critical::kWriteFault)},
    {EIO, FailedRequest::read | FailedRequest::search, deviceFailure(critical::kReadFault)},
    {EIO, FailedRequest::write | FailedRequest::truncate | FailedRequest::close,
     deviceFailure(critical::kWriteFault)},
    {EIO, kAnyRequest, deviceFailure(critical::kGeneralFailure)},
    // A device node or a FIFO without a partner is no file to work on; on a handle it means
    // the device went away.
    {ENXIO, only(FailedRequest::open), dosError(dos::kAccessDenied)},
    {ENODEV, only(FailedRequest::open), dosError(dos::kAccessDenied)},
    {ENXIO, kAnyRequest, deviceFailure(critical::kUnknownUnit)},
    {ENODEV, kAnyRequest, deviceFailure(critical::kUnknownUnit)},
    {ENOMEDIUM, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
    {EMEDIUMTYPE, kAnyRequest, deviceFailure(critical::kUnknownMedia)},
    // A network or user-space file system that went away under us.
    {ESTALE, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
    {ENOTCONN, kAnyRequest, deviceFailure(critical::kDriveNotReady)},
};

}  // namespace

MappedFailure mapErrno(int error, FailedRequest request) {
  return lookUp<int>(kTable, error, request);
}

bool writeComesUpShort(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

bool isInterrupted(int error) { return error == EINTR; }

}  // namespace tiksweep
