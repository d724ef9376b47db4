// The handle operations on the real POSIX platform, in a scratch directory that is the current
// one.
#include "fileservices/handle_access.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "fileservices/error_state.h"
#include "fileservices/name_buffer.h"
#include "platform/posix_file_system.h"
#include "support/scratch_dir.h"

namespace tiksweep {
namespace {

using testing::ScratchDir;

class RealHandleTest : public ::testing::Test {
 protected:
  // The directory is entered because the tests hand the services bare relative names, which the
  // platform resolves against the current directory.
  ScratchDir dir{ScratchDir::Enter::yes};
  PosixFileSystem fs;
  FileServiceState state{fs};
};

TEST_F(RealHandleTest, LoadsTheKeepListWithOneOpenOneReadAndOneClose) {
  const std::string keepList = "ABCDEFGH.TICB.TIC       ";
  dir.write("Tiksweep.$$$", keepList);
  std::int16_t cell = -1;
  fileOpen(state, "Tiksweep.$$$", cell);
  ASSERT_EQ(state.errorCode, 0);
  // POSIX hands out the lowest free descriptor, which may be 3 or 4, but fileClose refuses numbers
  // below 5; an opened file must therefore land above them.
  EXPECT_GE(cell, 5);
  std::string buffer(36, '#');
  // The file holds two slots of 12 bytes. Asking for 36 reads 24, leaves 62 for the short read and
  // keeps the last 12 bytes of the buffer untouched.
  const std::int32_t count = 36;
  fileRead(state, cell, buffer.data(), count);
  EXPECT_EQ(state.errorCode, 62);
  EXPECT_EQ(buffer, keepList + std::string(12, '#'));
  fileClose(state, cell);
  EXPECT_EQ(state.errorCode, 0);
  fileClose(state, cell);
  EXPECT_EQ(state.errorCode, 52);
  fileRead(state, cell, buffer.data(), count);
  EXPECT_EQ(state.errorCode, 52);
}

TEST_F(RealHandleTest, FileOpenRefusesWhatIsNoPlainFileReachedDirectly) {
  dir.write("TARGET");
  dir.makeSymlink("LINK", "TARGET");
  dir.makeDirectory("DIR");
  dir.makeFifo("FIFO");
  // LINK is refused although its target is a plain file that could be opened.
  for (const char* name : {"LINK", "DIR", "FIFO"}) {
    std::int16_t cell = 0;
    fileOpen(state, name, cell);
    EXPECT_EQ(cell, -1) << name;
    EXPECT_EQ(state.errorCode, 75) << name;
  }
  std::int16_t cell = 0;
  fileOpen(state, "MISSING", cell);
  EXPECT_EQ(cell, -1);
  EXPECT_EQ(state.errorCode, 53);
  fileOpen(state, "NODIR/X", cell);
  EXPECT_EQ(state.errorCode, 76);
}

TEST_F(RealHandleTest, FileCloseLeavesStandardErrorOpen) {
  const std::int16_t standardError = 2;
  fileClose(state, standardError);
  EXPECT_EQ(state.errorCode, 52);
  // F_GETFD fails with -1 only on a descriptor that is not open, so this looks at the real stream
  // and not just at the code.
  EXPECT_NE(fcntl(2, F_GETFD), -1);
}

TEST_F(RealHandleTest, FileDeleteRemovesTheSlotsFileButNeverADirectory) {
  dir.write("A.TIC");
  dir.write("A.TIC ");  // a file whose name really ends in a space is not what the slot names
  dir.makeDirectory("D.TIC");
  // The padded slot text loses its trailing spaces before it reaches the platform, so exactly
  // "A.TIC" goes and the name ending in a space stays.
  fileDelete(state, "A.TIC       ");
  EXPECT_EQ(state.errorCode, 0);
  EXPECT_FALSE(dir.exists("A.TIC"));
  EXPECT_TRUE(dir.exists("A.TIC "));
  fileDelete(state, "D.TIC       ");
  EXPECT_EQ(state.errorCode, 75);
  EXPECT_TRUE(dir.exists("D.TIC"));
  fileDelete(state, "A.TIC");
  EXPECT_EQ(state.errorCode, 53);
  fileDelete(state, "NODIR/A.TIC");
  EXPECT_EQ(state.errorCode, 76);
}

}  // namespace
}  // namespace tiksweep
