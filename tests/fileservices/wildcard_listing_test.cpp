#include "fileservices/wildcard_listing.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fileservices/error_state.h"
#include "fileservices/name_slot.h"
#include "platform/posix_file_system.h"
#include "support/fake_file_system.h"
#include "support/name_slots.h"
#include "support/scratch_dir.h"

namespace tiksweep {
namespace {

using testing::padded;

using testing::FakeFileSystem;
using testing::Request;
using testing::ScratchDir;

constexpr char kUntouched = '#';

// Caller storage for a listing: capacity slots and a guard slot behind them, all marked.
struct Slots {
  explicit Slots(int count) : bytes((count + 1) * NameSlot::kSize, kUntouched) {}
  char* data() { return bytes.data(); }
  std::string slot(int k) const { return bytes.substr((k - 1) * NameSlot::kSize, NameSlot::kSize); }
  // The names in slots 1..count with their filling spaces removed.
  std::vector<std::string> names(int count) const {
    std::vector<std::string> out;
    for (int k = 1; k <= count; ++k) {
      std::string s = slot(k);
      s.erase(s.find_last_not_of(' ') + 1);
      out.push_back(s);
    }
    return out;
  }
  bool untouchedFrom(int k) const {
    return std::all_of(bytes.begin() + (k - 1) * NameSlot::kSize, bytes.end(),
                       [](char c) { return c == kUntouched; });
  }
  std::string bytes;
};

// The real platform in a scratch directory that is the current directory.
class RealListingTest : public ::testing::Test {
 protected:
  // The directory's own order of the given names, as readdir gives it.
  std::vector<std::string> inDirectoryOrder(const std::vector<std::string>& wanted) const {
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
  for (const char* name : {"Q-A", "Q-A.B", "q-a.b", "QA.B", "Q-123456789.B", "Q-X ", "Q-RO"})
    dir.write(name);
  dir.setMode("Q-RO", 0444);
  dir.makeDirectory("Q-DIR");
  dir.makeFifo("Q-F");
  dir.makeSymlink("Q-L", "Q-A");
  dir.makeSymlink("Q-GONE", "MISSING");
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
  EXPECT_EQ(slots.bytes.substr(0, 24), padded(expected[0]) + padded(expected[1]));
  EXPECT_TRUE(slots.untouchedFrom(3));
}

TEST_F(RealListingTest, ListingStopsAtTheCapacity) {
  for (const char* name : {"A.TIC", "B.TIC", "C.TIC"}) dir.write(name);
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

// Failures the real directory cannot produce on demand.
class FakeListingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"A.TIC", "B.TIC", "C.TIC", "D.TIC"}) fs.addFile(name);
  }
  FakeFileSystem fs;
  FileServiceState state{fs};
};

TEST_F(FakeListingTest, ACriticalErrorDuringTheCountGivesZeroAndTheTrapsCode) {
  fs.failCall(Request::findNext, 2, RequestStatus::criticalError(critical::kDriveNotReady));
  EXPECT_EQ(fileCount(state, "*.TIC"), 0);
  EXPECT_EQ(state.errorCode, 71);
  EXPECT_EQ(fs.calls(Request::findNext), 2);
  EXPECT_EQ(state.criticalHandler, systemCriticalHandler);

  fs.failCall(Request::findFirst, 1, RequestStatus::criticalError(critical::kReadFault));
  EXPECT_EQ(fileCount(state, "*.TIC"), 0);
  EXPECT_EQ(state.errorCode, 57);
}

TEST_F(FakeListingTest, ACriticalErrorDuringTheListKeepsTheSlotsWrittenSoFar) {
  fs.failCall(Request::findNext, 2, RequestStatus::criticalError(critical::kDriveNotReady));
  Slots slots(4);
  fileList(state, "*.TIC", slots.data(), 4);
  EXPECT_EQ(state.errorCode, 71);
  EXPECT_EQ(slots.names(2), (std::vector<std::string>{"A.TIC", "B.TIC"}));
  EXPECT_TRUE(slots.untouchedFrom(3));
  EXPECT_EQ(fs.calls(Request::findNext), 2);
}

TEST_F(FakeListingTest, FindNextFailingBeforeTheEndCountsNothingAndSaysSo) {
  // A count cut short would be taken for the whole directory.
  fs.failCall(Request::findNext, 2, RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(fileCount(state, "*.TIC"), 0);
  EXPECT_EQ(state.errorCode, 75);
  fs.failCall(Request::findNext, 1, RequestStatus::failure(dos::kInvalidHandle));
  Slots slots(4);
  fileList(state, "*.TIC", slots.data(), 4);
  EXPECT_EQ(state.errorCode, 52);
  EXPECT_EQ(slots.names(1), (std::vector<std::string>{"A.TIC"}));
  EXPECT_TRUE(slots.untouchedFrom(2));
  // The end of the entries is no failure.
  EXPECT_EQ(fileCount(state, "*.TIC"), 4);
  EXPECT_EQ(state.errorCode, 0);
}

TEST_F(FakeListingTest, AnotherFailureOfTheFirstFindRecordsItsCode) {
  struct Case {
    std::uint16_t dosError;
    std::uint16_t countCode;
    std::uint16_t listCode;
  };
  const Case cases[] = {{2, 0, 53}, {18, 0, 53}, {3, 76, 76}, {5, 75, 75}, {4, 78, 78}, {1, 127, 127}};
  for (const Case& c : cases) {
    fs.failCall(Request::findFirst, 1, RequestStatus::failure(c.dosError));
    EXPECT_EQ(fileCount(state, "*.TIC"), 0);
    EXPECT_EQ(state.errorCode, c.countCode) << "DOS error " << c.dosError;
    fs.failCall(Request::findFirst, 1, RequestStatus::failure(c.dosError));
    Slots slots(1);
    fileList(state, "*.TIC", slots.data(), 1);
    EXPECT_EQ(state.errorCode, c.listCode) << "DOS error " << c.dosError;
    EXPECT_TRUE(slots.untouchedFrom(1));
  }
}

TEST_F(FakeListingTest, ASuccessfulScanClearsTheCodeAFailedOneLeft) {
  Slots slots(1);
  fileList(state, "*.XYZ", slots.data(), 1);
  ASSERT_EQ(state.errorCode, 53);
  EXPECT_EQ(fileCount(state, "*.TIC"), 4);
  EXPECT_EQ(state.errorCode, 0);
}

// A directory without end: every find succeeds.
class EndlessDirectory : public FakeFileSystem {
 public:
  RequestStatus findFirst(std::string_view, std::uint8_t, FindBuffer& found) override {
    found.setName("A.TIC");
    return RequestStatus::success();
  }
  RequestStatus findNext(FindBuffer& found) override {
    ++nexts;
    found.setName("A.TIC");
    return RequestStatus::success();
  }
  int nexts = 0;
};

TEST(FileCountLimit, MoreThan32767MatchesCountAs32767NeverAWrappedNumber) {
  EndlessDirectory fs;
  FileServiceState state{fs};
  EXPECT_EQ(fileCount(state, "*.TIC"), kMaxFileCount);
  EXPECT_EQ(fs.nexts, kMaxFileCount - 1);
  EXPECT_EQ(state.errorCode, 0);
}

}  // namespace
}  // namespace tiksweep
