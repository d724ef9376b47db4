/*
 * Pins down how a Win32 error code, taken together with the request that failed, becomes a DOS
 * error or a critical device error. One test compares a table of pairs with exact results, and a
 * second sweeps a whole range of codes for results that must never occur. The last covers a
 * separate question asked about writes: whether the error means that fewer bytes were written, not
 * that the write failed.
 */
#include "platform/win32_error_mapping.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/mapped_failures.h"

namespace tiksweep {
namespace {

using Case = testing::MappingCase<DWORD>;
using testing::device;
using testing::dos;

// The request matters as much as the code. ERROR_INVALID_PARAMETER becomes dos(12) at an open,
// dos(1) at a move and device(12) at a read, so a change made for one request needs checking
// against the others.
TEST(Win32ErrorMapping, GivesEachFailureItsDosMeaning) {
  using R = FailedRequest;
  // The second argument of dos() is the extended error. For sharing and lock violations it equals
  // the Win32 value, 32 or 33, and a user-mapped file borrows 32. Win32 codes 19 to 31 become
  // device codes by subtracting 19: ERROR_CRC is 23 and gives device(4). ERROR_WRONG_DISK lies
  // outside that run and shares device(7) with ERROR_NOT_DOS_DISK. ERROR_IO_DEVICE follows the
  // direction of the request: 11 for read and search, 10 for write and truncate, 12 for open. Even
  // error 0 must give a failure, device(12).
  const Case cases[] = {
      // The DOS codes of the same meaning.
      {ERROR_INVALID_FUNCTION, R::lock, dos(1)},
      {ERROR_FILE_NOT_FOUND, R::open, dos(2)},
      {ERROR_FILE_NOT_FOUND, R::remove, dos(2)},
      {ERROR_FILE_NOT_FOUND, R::search, dos(3)},
      {ERROR_PATH_NOT_FOUND, R::search, dos(3)},
      {ERROR_TOO_MANY_OPEN_FILES, R::open, dos(4)},
      {ERROR_ACCESS_DENIED, R::remove, dos(5)},
      {ERROR_INVALID_HANDLE, R::read, dos(6)},
      {ERROR_NOT_ENOUGH_MEMORY, R::open, dos(8)},
      {ERROR_OUTOFMEMORY, R::read, dos(8)},
      {ERROR_INVALID_ACCESS, R::open, dos(12)},
      {ERROR_NO_MORE_FILES, R::search, dos(18)},
      {ERROR_FILE_EXISTS, R::create, dos(80)},
      {ERROR_ALREADY_EXISTS, R::create, dos(80)},
      {ERROR_INVALID_NAME, R::open, dos(123)},
      {ERROR_FILENAME_EXCED_RANGE, R::create, dos(123)},
      // Ways to a file that do not exist.
      {ERROR_INVALID_DRIVE, R::open, dos(3)},
      {ERROR_DIRECTORY, R::search, dos(3)},
      {ERROR_BAD_PATHNAME, R::open, dos(3)},
      {ERROR_BAD_NETPATH, R::search, dos(3)},
      {ERROR_BAD_NET_NAME, R::open, dos(3)},
      // Refusals.
      {ERROR_NETWORK_ACCESS_DENIED, R::open, dos(5)},
      {ERROR_PRIVILEGE_NOT_HELD, R::times, dos(5)},
      {ERROR_DELETE_PENDING, R::open, dos(5)},
      {ERROR_DIR_NOT_EMPTY, R::remove, dos(5)},
      {ERROR_CANT_ACCESS_FILE, R::open, dos(5)},
      {ERROR_CANT_RESOLVE_FILENAME, R::open, dos(5)},
      {ERROR_CANNOT_MAKE, R::create, dos(5, 0x52)},
      {ERROR_INVALID_PARAMETER, R::open, dos(12)},
      // Sharing and lock violations: access denied, told apart by the extended error.
      {ERROR_SHARING_VIOLATION, R::open, dos(5, 32)},
      {ERROR_SHARING_VIOLATION, R::remove, dos(5, 32)},
      {ERROR_LOCK_VIOLATION, R::lock, dos(5, 33)},
      {ERROR_LOCK_VIOLATION, R::read, dos(5, 33)},
      {ERROR_USER_MAPPED_FILE, R::truncate, dos(5, 32)},
      {ERROR_NOT_SUPPORTED, R::lock, dos(1)},
      // A move: never across volumes, never by replacing what holds the name.
      {ERROR_NOT_SAME_DEVICE, R::move, dos(17)},
      {ERROR_ALREADY_EXISTS, R::move, dos(80)},
      {ERROR_FILE_EXISTS, R::move, dos(80)},
      {ERROR_PATH_NOT_FOUND, R::move, dos(3)},
      {ERROR_INVALID_PARAMETER, R::move, dos(1)},
      {ERROR_NOT_SUPPORTED, R::move, dos(1)},
      {ERROR_INVALID_FUNCTION, R::move, dos(1)},
      {ERROR_SHARING_VIOLATION, R::move, dos(5, 32)},
      {ERROR_ALREADY_EXISTS, R::makeDirectory, dos(80)},
      {ERROR_PATH_NOT_FOUND, R::makeDirectory, dos(3)},
      // Device-level failures: critical errors with their codes.
      {ERROR_WRITE_PROTECT, R::write, device(0)},
      {ERROR_BAD_UNIT, R::read, device(1)},
      {ERROR_NOT_READY, R::open, device(2)},
      {ERROR_BAD_COMMAND, R::read, device(3)},
      {ERROR_CRC, R::read, device(4)},
      {ERROR_BAD_LENGTH, R::write, device(5)},
      {ERROR_SEEK, R::seek, device(6)},
      {ERROR_NOT_DOS_DISK, R::search, device(7)},
      {ERROR_SECTOR_NOT_FOUND, R::read, device(8)},
      {ERROR_OUT_OF_PAPER, R::write, device(9)},
      {ERROR_WRITE_FAULT, R::write, device(10)},
      {ERROR_READ_FAULT, R::read, device(11)},
      {ERROR_GEN_FAILURE, R::close, device(12)},
      {ERROR_WRONG_DISK, R::read, device(7)},
      // A full disk: no room for an entry at a creation, a write fault elsewhere.
      {ERROR_DISK_FULL, R::create, dos(5, 0x52)},
      {ERROR_HANDLE_DISK_FULL, R::create, dos(5, 0x52)},
      {1295, R::create, dos(5, 0x52)},
      {ERROR_DISK_FULL, R::move, dos(5, 0x52)},
      {ERROR_HANDLE_DISK_FULL, R::move, dos(5, 0x52)},
      {ERROR_DISK_FULL, R::makeDirectory, dos(5, 0x52)},
      {1295, R::makeDirectory, dos(5, 0x52)},
      {ERROR_DISK_FULL, R::close, device(10)},
      {1295, R::close, device(10)},
      {ERROR_IO_DEVICE, R::read, device(11)},
      {ERROR_IO_DEVICE, R::search, device(11)},
      {ERROR_IO_DEVICE, R::write, device(10)},
      {ERROR_IO_DEVICE, R::truncate, device(10)},
      {ERROR_IO_DEVICE, R::open, device(12)},
      {ERROR_DEV_NOT_EXIST, R::read, device(2)},
      {ERROR_NETNAME_DELETED, R::read, device(2)},
      {ERROR_UNEXP_NET_ERR, R::write, device(2)},
      {ERROR_DEVICE_NOT_CONNECTED, R::open, device(2)},
      {ERROR_NO_MEDIA_IN_DRIVE, R::open, device(2)},
      {ERROR_UNRECOGNIZED_MEDIA, R::search, device(7)},
      // The catch-all.
      {ERROR_INVALID_PARAMETER, R::read, device(12)},
      {ERROR_INVALID_PARAMETER, R::makeDirectory, device(12)},
      {ERROR_NOT_SAME_DEVICE, R::open, device(12)},
      {ERROR_NOACCESS, R::write, device(12)},
      {0, R::open, device(12)},
  };
  for (const Case& c : cases) {
    // Many rows share an error or a result, so the trace names both halves of the pair that
    // failed.
    SCOPED_TRACE("Win32 error " + std::to_string(c.error) + " at request " +
                 std::to_string(static_cast<int>(c.request)));
    EXPECT_EQ(mapWin32Error(c.error, c.request), c.expected);
  }
}

TEST(Win32ErrorMapping, NoMappedFailureIsASuccessOrAnUnknownCriticalCode) {
  // The range reaches past the largest code in the table above, ERROR_CANT_RESOLVE_FILENAME at
  // 1921, and takes in many codes the table doesn't list, which have to end in a valid failure
  // too.
  testing::expectEveryMappingAFailure<std::uint32_t>(0, 2000, mapWin32Error);
}

// DOS reports a full disk at a write as a smaller byte count without an error. The table above
// therefore has no row for ERROR_DISK_FULL at a write, only for requests such as create, move and
// close, which have no count to shorten.
TEST(Win32ErrorMapping, AFullDiskShortensAWriteInsteadOfFailingIt) {
  EXPECT_TRUE(win32WriteComesUpShort(ERROR_DISK_FULL));
  EXPECT_TRUE(win32WriteComesUpShort(ERROR_HANDLE_DISK_FULL));
  EXPECT_TRUE(win32WriteComesUpShort(1295));  // quota exceeded
  EXPECT_TRUE(win32WriteComesUpShort(ERROR_FILE_TOO_LARGE));
  // Real device failures must not pass for short writes. The table maps these two to device(10)
  // and device(0).
  EXPECT_FALSE(win32WriteComesUpShort(ERROR_WRITE_FAULT));
  EXPECT_FALSE(win32WriteComesUpShort(ERROR_WRITE_PROTECT));
}

}  // namespace
}  // namespace tiksweep
