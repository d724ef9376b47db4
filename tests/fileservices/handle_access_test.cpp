/*
 * Drives the handle operations (open, read, close, delete and the two-step deletion) against a
 * fake file system that can be told to fail a chosen request. Each operation works on one shared
 * state: it leaves its outcome in errorCode, 0 for success, and puts a handle or target into the
 * caller's variable. The tables pair a situation with the code expected, some arising from the
 * fake's own files and others from an injected failure. Reads and closes need a handle from an
 * earlier open, and fileDeleteOpened needs a target filled by fileOpenForDelete.
 */
#include "fileservices/handle_access.h"

#include <gtest/gtest.h>

#include <string>

#include "fileservices/error_state.h"
#include "fileservices/name_buffer.h"
#include "support/fake_file_system.h"

namespace tiksweep {
namespace {

using testing::FakeFileSystem;
using testing::Request;

class FakeHandleTest : public ::testing::Test {
 protected:
  // Opens a file that is expected to open and gives back its handle. The checks are non-fatal
  // because GoogleTest's fatal ones need a function returning void, so after a failure the caller
  // goes on with whatever is in the cell.
  std::int16_t openedHandle(const std::string& name) {
    std::int16_t cell = -1;
    fileOpen(state, name, cell);
    EXPECT_EQ(state.errorCode, 0) << name;
    EXPECT_GE(cell, 5) << name;
    return cell;
  }

  // Has to precede state, which is constructed from it.
  FakeFileSystem fs;
  FileServiceState state{fs};
};

TEST_F(FakeHandleTest, FileOpenFailuresLeaveMinusOneAndTheirCode) {
  fs.addFile("RO", "", true);
  fs.addDirectory("DIR");
  fs.addFifo("FIFO");
  fs.addFile("TARGET");
  fs.addSymlink("LINK", "TARGET");
  struct Case {
    const char* what;
    std::string name;
    std::optional<RequestStatus> injected;
    // The extended error the fake reports along with the injected failure; it matters for error 5
    // and for critical errors, which can be refined into a sharing or lock violation.
    std::uint16_t extended;
    std::uint16_t code;
  };
  // The same refusal, 5, ends as 86 or 85 depending on the extended error: a sharing violation
  // becomes condition 31 and then code 86. A critical error reaches 86 by way of the trap instead.
  // Names that are empty or longer than 64 characters leave 64.
  const Case cases[] = {
      {"empty name", "", std::nullopt, 0, 64},
      {"65 characters", std::string(65, 'N'), std::nullopt, 0, 64},
      {"missing file", "MISSING", std::nullopt, 0, 53},
      {"missing directory", "NODIR/X", RequestStatus::failure(3), 0, 76},
      {"no handle left", "TARGET", RequestStatus::failure(4), 0, 78},
      {"read-only file", "RO", std::nullopt, 0, 75},
      {"directory", "DIR", std::nullopt, 0, 75},
      {"FIFO", "FIFO", std::nullopt, 0, 75},
      {"symbolic link", "LINK", std::nullopt, 0, 75},
      {"invalid access code", "TARGET", RequestStatus::failure(12), 0, 127},
      {"sharing violation", "TARGET", RequestStatus::failure(5), dos::kSharingViolation, 86},
      {"lock violation", "TARGET", RequestStatus::failure(5), dos::kLockViolation, 85},
      {"critical error", "TARGET", RequestStatus::criticalError(critical::kDriveNotReady), 21, 71},
      {"sharing violation through the trap", "TARGET",
       RequestStatus::criticalError(critical::kGeneralFailure), dos::kSharingViolation, 86},
  };
  for (const Case& c : cases) {
    // The 1 counts from this call, not from the start of the test, so it strikes the very next
    // open.
    if (c.injected) fs.failCall(Request::open, 1, *c.injected, false, c.extended);
    // Neither a valid result nor -1, so the check below shows that a failed open writes the cell,
    // even for a name refused for its length.
    std::int16_t cell = 7;
    fileOpen(state, c.name, cell);
    EXPECT_EQ(cell, -1) << c.what;
    EXPECT_EQ(state.errorCode, c.code) << c.what;
    // Whatever way the operation ends, the critical-error handler must be back to the system's.
    EXPECT_EQ(state.criticalHandler, systemCriticalHandler) << c.what;
  }
  // No failed open may leave a handle behind.
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST_F(FakeHandleTest, BeforeVersion3AnAccessRefusalIsNotRefined) {
  fs.addFile("TARGET");
  fs.setDosMajor(2);
  // The same failure and extended error give 86 in the table of open failures; version 2 keeps the
  // plain access refusal, 75.
  fs.failCall(Request::open, 1, RequestStatus::failure(5), false, dos::kSharingViolation);
  std::int16_t cell = 0;
  fileOpen(state, "TARGET", cell);
  EXPECT_EQ(state.errorCode, 75);
}

TEST_F(FakeHandleTest, FileOpenOpensForReadAndWriteAndDisregardsTrailingSpaces) {
  fs.addFile("A.TIC", "data");
  const std::int16_t cell = openedHandle("A.TIC       ");
  // The buffer keeps the name as given, padding included; only the name passed to the platform is
  // trimmed.
  EXPECT_EQ(nameBufferText(state), "A.TIC       ");
  std::size_t written = 0;
  EXPECT_TRUE(fs.write(cell, "XY", 2, written).ok());  // opened with write access too
  EXPECT_EQ(fs.contents("A.TIC"), "XYta");
}

TEST_F(FakeHandleTest, FileReadTakesTheLow16BitsOfTheCount) {
  fs.addFile("K", std::string(24, 'k'));
  struct Case {
    std::int32_t count;
    std::size_t filled;
    std::uint16_t code;
  };
  // 65536 has zero low bits and counts as 0, which leaves 83. 65560 becomes 24 and -65526 becomes
  // 10. Asking for 36 from the 24-byte file fills 24 bytes and leaves 62, since fewer came than
  // were asked for.
  const Case cases[] = {
      {0, 0, 83},   {65536, 0, 83}, {36, 24, 62},     {24, 24, 0},
      {65536 + 24, 24, 0}, {-65536 + 10, 10, 0}, {1, 1, 0},
  };
  for (const Case& c : cases) {
    // Opened anew for each case so that reading starts at the beginning of the file.
    const std::int16_t cell = openedHandle("K");
    const int readsBefore = fs.calls(Request::read);
    std::string buffer(40, '#');
    fileRead(state, cell, buffer.data(), c.count);
    EXPECT_EQ(state.errorCode, c.code) << "count " << c.count;
    EXPECT_EQ(buffer, std::string(c.filled, 'k') + std::string(40 - c.filled, '#'))
        << "count " << c.count;
    // A count whose low 16 bits are zero is refused before any request goes to the platform.
    EXPECT_EQ(fs.calls(Request::read) - readsBefore, (c.count & 0xFFFF) == 0 ? 0 : 1);
    fileClose(state, cell);
  }
}

TEST_F(FakeHandleTest, FileReadFailuresLeaveTheirCodeAndNothingRead) {
  fs.addFile("K", "abc");
  std::int16_t written = -1;
  PlatformHandle outHandle = kNoHandle;
  fs.addFile("OUT");
  // Opened through the platform directly, because fileOpen asks for reading and writing and could
  // not yield a write-only handle.
  ASSERT_TRUE(fs.open("OUT", AccessMode::writeOnly, LinkPolicy::refuse, outHandle).ok());
  written = static_cast<std::int16_t>(outHandle);
  struct Case {
    const char* what;
    std::int16_t handle;
    std::optional<RequestStatus> injected;
    std::uint16_t code;
  };
  const std::int16_t open = openedHandle("K");
  const Case cases[] = {
      {"handle -1", -1, std::nullopt, 52},
      {"handle not open", 999, std::nullopt, 52},
      {"handle not open for reading", written, std::nullopt, 75},
      {"read fault", open, RequestStatus::criticalError(critical::kReadFault), 57},
  };
  for (const Case& c : cases) {
    if (c.injected) fs.failCall(Request::read, 1, *c.injected);
    // One byte longer than the count; a failed read must leave all four marks in place.
    std::string buffer(4, '#');
    const std::int32_t count = 3;
    fileRead(state, c.handle, buffer.data(), count);
    EXPECT_EQ(state.errorCode, c.code) << c.what;
    EXPECT_EQ(buffer, "####") << c.what;
  }
}

TEST_F(FakeHandleTest, FileCloseProtectsTheStandardStreamsAndRefusesAClosedHandle) {
  for (const std::int16_t protectedHandle : {0, 1, 2, 3, 4}) {
    fileClose(state, protectedHandle);
    EXPECT_EQ(state.errorCode, 52) << protectedHandle;
  }
  // Handles 0 to 4 are refused by the service itself, without a close request.
  EXPECT_EQ(fs.calls(Request::close), 0);

  const std::int16_t none = -1;
  fileClose(state, none);
  EXPECT_EQ(state.errorCode, 52);
  EXPECT_EQ(fs.calls(Request::close), 1);  // -1 is not among the protected numbers

  fs.addFile("K");
  const std::int16_t cell = openedHandle("K");
  fileClose(state, cell);
  EXPECT_EQ(state.errorCode, 0);
  fileClose(state, cell);
  EXPECT_EQ(state.errorCode, 52);
  EXPECT_EQ(fs.openHandles(), 0);

  const std::int16_t again = openedHandle("K");
  // A close can meet a critical error as well; the code then comes from the critical-error table.
  fs.failCall(Request::close, 1, RequestStatus::criticalError(critical::kWriteFault));
  fileClose(state, again);
  EXPECT_EQ(state.errorCode, 25);
}

// A name given to a deletion, the failure the platform is to give for it if any, and the code
// the file services must leave; for an opening for a deletion, the target it must fill in too.
struct DeletionCase {
  const char* what;
  std::string name;
  std::optional<RequestStatus> injected;
  std::uint16_t code;
  // Has a default so that the rows for a plain deletion can leave it out.
  RemovalTarget target = {};
};

TEST_F(FakeHandleTest, FileDeleteFailuresLeaveTheFileAndTheirCode) {
  fs.addFile("RO.TIC", "", true);
  fs.addDirectory("DIR.TIC");
  fs.addFile("A.TIC");
  // Twelve zero bytes are neither empty nor trailing spaces, so they count as a name that is
  // simply not found: 53 and not 64. The read-only file and the directory are refused by the fake
  // itself, with no injected failure.
  const DeletionCase cases[] = {
      {"empty name", "", std::nullopt, 64},
      {"65 characters", std::string(65, 'N'), std::nullopt, 64},
      {"missing file", "GONE.TIC", std::nullopt, 53},
      {"twelve zero bytes", std::string(12, '\0'), std::nullopt, 53},
      {"missing directory", "NODIR/A.TIC", RequestStatus::failure(3), 76},
      {"read-only file", "RO.TIC", std::nullopt, 75},
      {"directory", "DIR.TIC     ", std::nullopt, 75},
      {"drive not ready", "A.TIC", RequestStatus::criticalError(critical::kDriveNotReady), 71},
  };
  for (const DeletionCase& c : cases) {
    if (c.injected) fs.failCall(Request::remove, 1, *c.injected);
    fileDelete(state, c.name);
    EXPECT_EQ(state.errorCode, c.code) << c.what;
  }
  // Checks the platform's record as well as the codes: a failed deletion must not have removed
  // anything.
  EXPECT_TRUE(fs.removed().empty());
  EXPECT_TRUE(fs.exists("RO.TIC"));
  EXPECT_TRUE(fs.exists("DIR.TIC"));
  EXPECT_TRUE(fs.exists("A.TIC"));
}

TEST_F(FakeHandleTest, FileDeleteOfASlotsTextDeletesTheListedFile) {
  fs.addFile("A.TIC");
  fileDelete(state, "A.TIC       ");
  EXPECT_EQ(state.errorCode, 0);
  EXPECT_EQ(fs.removed(), std::vector<std::string>{"A.TIC"});
  EXPECT_EQ(nameBufferText(state), "A.TIC       ");
  fileDelete(state, "A.TIC       ");
  EXPECT_EQ(state.errorCode, 53);
}

// The opening for a deletion tells a file in use (86) from the failures a deletion has; what a
// failed opening leaves in the target names nothing.
TEST_F(FakeHandleTest, FileOpenForDeleteTellsAFileInUseAndLeavesTheOtherCodesOfADeletion) {
  fs.addFile("HELD.TIC");
  fs.setInUseElsewhere("HELD.TIC", true);
  fs.addFile("LINK.TIC");
  fs.setLeadsElsewhere("LINK.TIC");
  fs.addFile("A.TIC");
  // A successful opening here keeps the trimmed name and no handle. A name that leads elsewhere
  // still succeeds, with only its mark set. The failing rows expect an empty target.
  const DeletionCase cases[] = {
      {"a file here", "A.TIC       ", std::nullopt, 0, {"A.TIC", kNoHandle, false}},
      {"a name that leads elsewhere", "LINK.TIC", std::nullopt, 0, {"LINK.TIC", kNoHandle, true}},
      {"held without sharing its deletion", "HELD.TIC", std::nullopt, 86, {}},
      {"empty name", "", std::nullopt, 64, {}},
      {"missing file", "GONE.TIC", RequestStatus::failure(dos::kFileNotFound), 53, {}},
      {"access denied", "A.TIC", RequestStatus::failure(dos::kAccessDenied), 75, {}},
      {"drive not ready", "A.TIC", RequestStatus::criticalError(critical::kDriveNotReady), 71, {}},
  };
  for (const DeletionCase& c : cases) {
    if (c.injected) fs.failCall(Request::openForRemoval, 1, *c.injected);
    // Filled with stale values so that a failed opening must be seen to clear the name, the handle
    // and the mark.
    RemovalTarget target{"stale", 9, true};
    fileOpenForDelete(state, c.name, target);
    EXPECT_EQ(state.errorCode, c.code) << c.what;
    EXPECT_EQ(target.name, c.target.name) << c.what;
    EXPECT_EQ(target.handle, c.target.handle) << c.what;
    EXPECT_EQ(target.elsewhere, c.target.elsewhere) << c.what;
  }
  EXPECT_TRUE(fs.removed().empty()) << "an opening for a deletion deletes nothing";
  RemovalTarget target;
  fileOpenForDelete(state, "A.TIC", target);
  fileDeleteOpened(state, target);
  EXPECT_EQ(state.errorCode, 0);
  EXPECT_EQ(fs.removed(), std::vector<std::string>{"A.TIC"});
  // The target still carries its name after the deletion, so a second use looks for the file again
  // and finds it missing.
  fileDeleteOpened(state, target);
  EXPECT_EQ(state.errorCode, 53) << "deleted by its name, which is gone";
}

TEST_F(FakeHandleTest, ASuccessfulOperationClearsTheCodeAFailedOneLeft) {
  fs.addFile("K", "abc");
  std::int16_t cell = 0;
  fileOpen(state, "MISSING", cell);
  ASSERT_EQ(state.errorCode, 53);
  cell = openedHandle("K");
  // One more than the three bytes in the file, so the read falls short and leaves 62 for the close
  // to clear.
  const std::int32_t count = 4;
  char buffer[4];
  fileRead(state, cell, buffer, count);
  ASSERT_EQ(state.errorCode, 62);
  fileClose(state, cell);
  EXPECT_EQ(state.errorCode, 0);
  fileDelete(state, "MISSING");
  ASSERT_EQ(state.errorCode, 53);
  fileDelete(state, "K");
  EXPECT_EQ(state.errorCode, 0);
}

}  // namespace
}  // namespace tiksweep
