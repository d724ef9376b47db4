/*
 * Checks the table that turns an errno value, together with the request that met it, into a DOS
 * error or a critical device error. The request matters because one errno can mean different
 * things: a missing name is a missing file to open but a missing path to search. One test compares
 * chosen pairs, another sweeps a range of numbers for results no caller could use, and the last
 * checks which errors make a write come up short.
 */
#include "platform/errno_mapping.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/mapped_failures.h"

namespace tiksweep {
namespace {

using Case = testing::MappingCase<int>;
using testing::device;
using testing::dos;

TEST(ErrnoMapping, GivesEachFailureItsDosMeaning) {
  using R = FailedRequest;
  // EROFS shows the split between the two kinds: open, create, remove and truncate are denied as
  // DOS errors, while a write is a write-protected device. Where dos() gets a second code, it
  // tells apart failures that share access denied, such as a sharing violation and a lock
  // violation.
  const Case cases[] = {
      {ENOENT, R::open, dos(dos::kFileNotFound)},
      {ENOENT, R::remove, dos(dos::kFileNotFound)},
      {ENOENT, R::search, dos(dos::kPathNotFound)},
      {ENOTDIR, R::open, dos(dos::kPathNotFound)},
      {EMFILE, R::open, dos(dos::kNoHandleLeft)},
      {ENFILE, R::search, dos(dos::kNoHandleLeft)},
      {EACCES, R::open, dos(dos::kAccessDenied)},
      {EPERM, R::remove, dos(dos::kAccessDenied)},
      {EISDIR, R::remove, dos(dos::kAccessDenied)},
      {ELOOP, R::open, dos(dos::kAccessDenied)},
      {EROFS, R::open, dos(dos::kAccessDenied)},
      {EROFS, R::create, dos(dos::kAccessDenied)},
      {EROFS, R::remove, dos(dos::kAccessDenied)},
      {EROFS, R::truncate, dos(dos::kAccessDenied)},
      {EROFS, R::write, device(critical::kWriteProtected)},
      {ETXTBSY, R::open, dos(dos::kAccessDenied, dos::kSharingViolation)},
      {EBUSY, R::remove, dos(dos::kAccessDenied, dos::kSharingViolation)},
      {EWOULDBLOCK, R::open, dos(dos::kAccessDenied, dos::kSharingViolation)},
      {EAGAIN, R::read, dos(dos::kAccessDenied, dos::kLockViolation)},
      {EAGAIN, R::write, dos(dos::kAccessDenied, dos::kLockViolation)},
      // Another process's byte-range lock, in either of the words fcntl has for it.
      {EAGAIN, R::lock, dos(dos::kAccessDenied, dos::kLockViolation)},
      {EACCES, R::lock, dos(dos::kAccessDenied, dos::kLockViolation)},
      {ENOLCK, R::lock, dos(dos::kInvalidFunction)},
      {EINVAL, R::lock, dos(dos::kInvalidFunction)},
      {EBADF, R::read, dos(dos::kInvalidHandle)},
      {EBADF, R::close, dos(dos::kInvalidHandle)},
      {ENAMETOOLONG, R::open, dos(dos::kInvalidName)},
      {EEXIST, R::create, dos(dos::kFileExists)},
      {ENOMEM, R::open, dos(dos::kInsufficientMemory)},
      {EINVAL, R::truncate, dos(dos::kAccessDenied)},
      {ENOSPC, R::create, dos(dos::kAccessDenied, dos::kCannotMakeEntry)},
      {EDQUOT, R::create, dos(dos::kAccessDenied, dos::kCannotMakeEntry)},
      {ENOSPC, R::close, device(critical::kWriteFault)},
      {EIO, R::read, device(critical::kReadFault)},
      {EIO, R::search, device(critical::kReadFault)},
      {EIO, R::write, device(critical::kWriteFault)},
      {EIO, R::close, device(critical::kWriteFault)},
      {EIO, R::open, device(critical::kGeneralFailure)},
      {ENXIO, R::open, dos(dos::kAccessDenied)},
      {ENXIO, R::read, device(critical::kUnknownUnit)},
      {ENODEV, R::write, device(critical::kUnknownUnit)},
      {ENOMEDIUM, R::open, device(critical::kDriveNotReady)},
      {EMEDIUMTYPE, R::read, device(critical::kUnknownMedia)},
      {ESTALE, R::read, device(critical::kDriveNotReady)},
      {ENOTCONN, R::search, device(critical::kDriveNotReady)},
      // The catch-all.
      {EOVERFLOW, R::open, device(critical::kGeneralFailure)},
      {ESPIPE, R::seek, device(critical::kGeneralFailure)},
  };
  for (const Case& c : cases) {
    // strerrorname_np gives the symbolic name, such as ENOENT, but a null pointer for a number
    // glibc does not know. A std::string cannot be built from null, so each row needs a real
    // errno.
    SCOPED_TRACE(std::string(strerrorname_np(c.error)) + " at request " +
                 std::to_string(static_cast<int>(c.request)));
    EXPECT_EQ(mapErrno(c.error, c.request), c.expected);
  }
}

TEST(ErrnoMapping, NoMappedFailureIsASuccessOrAnUnknownCriticalCode) {
  // The range goes past the errno values Linux defines, so numbers with no meaning of their own
  // are put through the mapping as well.
  testing::expectEveryMappingAFailure<int>(1, 140, mapErrno);
}

TEST(ErrnoMapping, AFullDiskShortensAWriteInsteadOfFailingIt) {
  // Running out of room, of quota or of permitted file size leaves a short count, while a device
  // fault or a read-only file system remains a failure.
  EXPECT_TRUE(writeComesUpShort(ENOSPC));
  EXPECT_TRUE(writeComesUpShort(EDQUOT));
  EXPECT_TRUE(writeComesUpShort(EFBIG));
  EXPECT_FALSE(writeComesUpShort(EIO));
  EXPECT_FALSE(writeComesUpShort(EROFS));
}

}  // namespace
}  // namespace tiksweep
