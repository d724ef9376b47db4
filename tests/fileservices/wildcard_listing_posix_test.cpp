// The wildcard listing on the real POSIX platform, in a scratch directory that is the current
// directory: FIFOs, symbolic links and mode bits among the entries.
#include "fileservices/wildcard_listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fileservices/error_state.h"
#include "platform/posix_file_system.h"
#include "support/listing_slots.h"
#include "support/name_slots.h"
#include "support/scratch_dir.h"

namespace tiksweep {
namespace {

using testing::kUntouched;
using testing::padded;
using testing::ScratchDir;
using testing::Slots;

// Entering the scratch directory makes patterns without a path, such as Q-*.*, reach just the
// files a test makes. fs has to stay declared above state, which is built from it.
class RealListingTest : public ::testing::Test {
 protected:
  // The directory's own order of the given names, as readdir gives it.
  std::vector<std::string> inDirectoryOrder(const std::vector<std::string>& wanted) const {
    // Wanted names that the directory lacks are dropped silently, which is why callers check a
    // size or a count too. The order agrees with the listing's as long as nothing is made or
    // removed between the two scans.
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      const std::string name = entry.path().filename().string();
      if (std::find(wanted.begin(), wanted.end(), name) != wanted.end()) out.push_back(name);
    }
    return out;
  }

  ScratchDir dir{ScratchDir::Enter::yes};
  PosixFileSystem fs;
  FileServiceState state{fs};
};

TEST_F(RealListingTest, QueuePatternFindsRegularFilesThatFitASlotInDirectoryOrder) {
  // Three of these stay out: QA.B lacks the hyphen, Q-123456789.B has 13 characters where a slot
  // holds 12, and the space ending "Q-X " could not be told from a slot's fill.
  for (const char* name : {"Q-A", "Q-A.B", "q-a.b", "QA.B", "Q-123456789.B", "Q-X ", "Q-RO"})
    dir.write(name);
  dir.setMode("Q-RO", 0444);
  dir.makeDirectory("Q-DIR");
  dir.makeFifo("Q-F");
  dir.makeSymlink("Q-L", "Q-A");
  dir.makeSymlink("Q-GONE", "MISSING");
  // Q-L counts because it leads to a regular file; Q-GONE leads nowhere, and Q-DIR and Q-F are not
  // regular files. The lower-case q-a.b matches the upper-case pattern.
  const auto expected = inDirectoryOrder({"Q-A", "Q-A.B", "q-a.b", "Q-RO", "Q-L"});
  ASSERT_EQ(expected.size(), 5u);

  const std::int16_t count = fileCount(state, "Q-*.*");
  EXPECT_EQ(count, 5);
  EXPECT_EQ(state.errorCode, 0);
  Slots slots(count);
  fileList(state, "Q-*.*", slots.data(), count);
  EXPECT_EQ(state.errorCode, 0);
  EXPECT_EQ(slots.names(count), expected);
  EXPECT_EQ(slots.slot(1), padded(expected[0]));
  EXPECT_TRUE(slots.untouchedFrom(count + 1));
}

TEST_F(RealListingTest, TicPatternMatchesTheExtensionAfterTheLastDot) {
  // A.TICX has a longer extension and ATIC has no dot, so four of the six match; .TIC does so with
  // nothing before its dot.
  for (const char* name : {"A.TIC", "a.tic", "A.TICX", ".TIC", "A.B.TIC", "ATIC"}) dir.write(name);
  const auto expected = inDirectoryOrder({"A.TIC", "a.tic", ".TIC", "A.B.TIC"});
  const std::int16_t count = fileCount(state, "*.TIC");
  ASSERT_EQ(count, 4);
  Slots slots(count);
  fileList(state, "*.TIC", slots.data(), count);
  EXPECT_EQ(slots.names(count), expected);
}

TEST_F(RealListingTest, ATwelveByteNameFillsItsSlotAndTheNextBeginsRightAfter) {
  dir.write("ABCDEFGH.TIC");
  dir.write("B.TIC");
  const auto expected = inDirectoryOrder({"ABCDEFGH.TIC", "B.TIC"});
  Slots slots(2);
  fileList(state, "*.TIC", slots.data(), 2);
  EXPECT_EQ(slots.bytes().substr(0, 24), padded(expected[0]) + padded(expected[1]));
  EXPECT_TRUE(slots.untouchedFrom(3));
}

TEST_F(RealListingTest, ListingStopsAtTheCapacity) {
  for (const char* name : {"A.TIC", "B.TIC", "C.TIC"}) dir.write(name);
  // A capacity of 0 or -1 writes nothing, so the slots must be untouched from the first on. The 99
  // set before the call shows that even then the list clears the code.
  for (const std::int16_t capacity : {2, 1, 0, -1}) {
    Slots slots(2);
    state.errorCode = 99;
    fileList(state, "*.TIC", slots.data(), capacity);
    EXPECT_EQ(state.errorCode, 0) << "capacity " << capacity;
    EXPECT_TRUE(slots.untouchedFrom(std::max<int>(capacity, 0) + 1)) << "capacity " << capacity;
    if (capacity > 0) {
      EXPECT_NE(slots.slot(capacity)[0], kUntouched);
    }
  }
}

TEST_F(RealListingTest, NoMatchIsNoErrorForTheCountButFileNotFoundForTheList) {
  dir.write("A.TXT");
  state.errorCode = 99;
  EXPECT_EQ(fileCount(state, "Q-*.*"), 0);
  EXPECT_EQ(state.errorCode, 0);
  Slots slots(1);
  fileList(state, "Q-*.*", slots.data(), 1);
  EXPECT_EQ(state.errorCode, 53);
  EXPECT_TRUE(slots.untouchedFrom(1));
}

TEST_F(RealListingTest, APatternMayHold64CharactersButNotMoreNorNone) {
  const std::string fits(64 - std::string("/*.TIC").size(), 'D');
  const std::string tooLong = fits + "D";
  // Both directories exist and hold a match, so only the length can be why the longer pattern is
  // refused.
  for (const std::string& name : {fits, tooLong}) {
    dir.makeDirectory(name);
    dir.write(name + "/A.TIC");
  }
  ASSERT_EQ((fits + "/*.TIC").size(), 64u);
  EXPECT_EQ(fileCount(state, fits + "/*.TIC"), 1);
  EXPECT_EQ(state.errorCode, 0);
  Slots slots(1);
  fileList(state, fits + "/*.TIC", slots.data(), 1);
  EXPECT_EQ(slots.slot(1), padded("A.TIC"));

  for (const std::string& pattern : {tooLong + "/*.TIC", std::string()}) {
    EXPECT_EQ(fileCount(state, pattern), 0);
    EXPECT_EQ(state.errorCode, 64);
    Slots untouched(1);
    fileList(state, pattern, untouched.data(), 1);
    EXPECT_EQ(state.errorCode, 64);
    EXPECT_TRUE(untouched.untouchedFrom(1));
  }
}

TEST_F(RealListingTest, AMissingDirectoryIsPathNotFound) {
  EXPECT_EQ(fileCount(state, "NODIR/*.TIC"), 0);
  EXPECT_EQ(state.errorCode, 76);
  Slots slots(1);
  fileList(state, "NODIR/*.TIC", slots.data(), 1);
  EXPECT_EQ(state.errorCode, 76);
}

}  // namespace
}  // namespace tiksweep
