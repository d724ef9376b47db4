/*
 * Checks the in-memory file system itself, so that tests built on it can rely on its listing
 * filter, its fault counting and its short writes.
 */
#include "support/fake_file_system.h"

#include <gtest/gtest.h>

namespace tiksweep::testing {
namespace {

TEST(FakeFileSystem, FindsOnlyRegularFilesThatFitASlotInDirectoryOrder) {
  FakeFileSystem fs;
  fs.addFile("B.TIC");
  fs.addDirectory("D.TIC");
  fs.addFifo("F.TIC");
  fs.addFile("LONGNAME1.TIC");
  fs.addSymlink("L.TIC", "B.TIC");
  fs.addSymlink("X.TIC", "MISSING");
  fs.addFile("a.tic");
  FindBuffer found;
  std::vector<std::string> names;
  for (RequestStatus s = fs.findFirst("*.TIC", 0x27, found); s.ok(); s = fs.findNext(found))
    names.emplace_back(found.name());
  // L.TIC is listed under its own name because its target is a regular file, while X.TIC leads
  // nowhere. LONGNAME1 has nine characters before the dot, one too many for an 8.3 name. a.tic
  // matches despite its case.
  EXPECT_EQ(names, (std::vector<std::string>{"B.TIC", "L.TIC", "a.tic"}));
  EXPECT_EQ(fs.findFirst("*.XYZ", 0x27, found), RequestStatus::failure(dos::kFileNotFound));
}

TEST(FakeFileSystem, InjectedFaultFiresOnTheNthCallOnly) {
  FakeFileSystem fs;
  fs.addFile("A", "abc");
  fs.failCall(Request::open, 2, RequestStatus::criticalError(critical::kDriveNotReady));
  PlatformHandle h = kNoHandle;
  EXPECT_TRUE(fs.open("A", AccessMode::readOnly, LinkPolicy::follow, h).ok());
  EXPECT_TRUE(fs.open("A", AccessMode::readOnly, LinkPolicy::follow, h).critical);
  // The first open filled h, so this holds only if the failed open resets it.
  EXPECT_EQ(h, kNoHandle);
  EXPECT_TRUE(fs.open("A", AccessMode::readOnly, LinkPolicy::follow, h).ok());
  EXPECT_EQ(fs.faultsFired(), 1);
}

TEST(FakeFileSystem, FullDiskGivesShortWrites) {
  FakeFileSystem fs;
  fs.setDiskCapacity(5);
  PlatformHandle h = kNoHandle;
  ASSERT_TRUE(fs.create("K", h).ok());
  std::size_t written = 0;
  EXPECT_TRUE(fs.write(h, "abcdefgh", 8, written).ok());
  // A short write still reports success, so callers must compare the count.
  EXPECT_EQ(written, 5u);
  EXPECT_EQ(fs.contents("K"), "abcde");
}

}  // namespace
}  // namespace tiksweep::testing
