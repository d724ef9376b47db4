/*
 * Runs the count and the list of matching files against a fake file system whose finds can be told
 * to fail at a chosen call. A scan is one findFirst followed by findNext until the entries end,
 * and the tests break it at either step. They then check the returned count, the slots written and
 * the code left in the shared state. A scripted failure is used up when it strikes, so a test arms
 * it again before each scan that should fail.
 */
#include "fileservices/wildcard_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileservices/error_state.h"
#include "support/fake_file_system.h"
#include "support/listing_slots.h"

namespace tiksweep {
namespace {

using testing::FakeFileSystem;
using testing::Request;
using testing::Slots;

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
  // The 2 counts findNext calls from here on: findFirst gives A.TIC, the first findNext B.TIC, and
  // the second fails. The two matches already seen are thrown away, and the call count below shows
  // that the scan stops there.
  fs.failCall(Request::findNext, 2, RequestStatus::criticalError(critical::kDriveNotReady));
  EXPECT_EQ(fileCount(state, "*.TIC"), 0);
  EXPECT_EQ(state.errorCode, 71);
  EXPECT_EQ(fs.calls(Request::findNext), 2);
  // The scan must leave the system's critical-error handler in place even when it ends by a trap.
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
  // Numbered afresh from this point, so the next findNext fails although two have already run.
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
  // 2 and 18 mean that nothing matched, which is an ordinary zero for the count but error 53 for
  // the list. For the other codes both calls record the same error.
  const Case cases[] = {{2, 0, 53}, {18, 0, 53}, {3, 76, 76}, {5, 75, 75}, {4, 78, 78}, {1, 127, 127}};
  for (const Case& c : cases) {
    fs.failCall(Request::findFirst, 1, RequestStatus::failure(c.dosError));
    EXPECT_EQ(fileCount(state, "*.TIC"), 0);
    EXPECT_EQ(state.errorCode, c.countCode) << "DOS error " << c.dosError;
    // The count has used up the failure, so the list needs its own.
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
  // The first match comes from findFirst, so 32767 matches take 32766 calls of findNext. The scan
  // has to stop by itself at the limit, as this directory never reports an end.
  EXPECT_EQ(fs.nexts, kMaxFileCount - 1);
  EXPECT_EQ(state.errorCode, 0);
}

}  // namespace
}  // namespace tiksweep
