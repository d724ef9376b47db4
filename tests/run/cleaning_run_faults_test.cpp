// Whole runs in-process on the fake platform, for what the real system cannot do on demand:
// files that change between the phases, deletions that fail.
#include <string>

#include <gtest/gtest.h>

#include "support/fake_file_system.h"
#include "support/name_slots.h"
#include "support/run_fixture.h"

namespace tiksweep::testing {
namespace {

class CleaningRunFaults : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    addQueueKeeping({"A.TIC", "B.TIC"});
    fs.addFile("ORPHAN.TIC");
  }
  // The last line of the report, without its line end.
  std::string lastLine() const {
    const std::string& out = terminal.output;
    const auto end = out.size() - 2;
    return out.substr(out.rfind("\r\n", end - 1) + 2, end - out.rfind("\r\n", end - 1) - 2);
  }
  // Calls of open so far that a run makes before the sweep opens the keep list: the keep list
  // for its lock (before its create), for output, and the one queue file.
  static constexpr int kOpensBeforeTheSweep = 3;
};

TEST_F(CleaningRunFaults, KeepListCutShortBetweenThePhasesStopsBeforeAnyDeletion) {
  fs.beforeCall(Request::open, kOpensBeforeTheSweep + 1,
                [&] { fs.addFile("Tiksweep.$$$", padded("A.TIC")); });
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(lastLine().rfind("Input past end of file in module TIKSWEEP at address ", 0), 0u)
      << terminal.output;
  EXPECT_TRUE(fs.removed().empty());
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST_F(CleaningRunFaults, KeepListRemovedBetweenThePhasesStopsBeforeAnyDeletion) {
  fs.beforeCall(Request::open, kOpensBeforeTheSweep + 1, [&] { fs.erase("Tiksweep.$$$"); });
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(lastLine().rfind("File not found in module TIKSWEEP", 0), 0u) << terminal.output;
  EXPECT_TRUE(fs.removed().empty());
}

// Through an SMB client that will not cut a file opened only for writing, a run goes as
// anywhere else, an earlier run's keep list and a missing one alike.
TEST_F(CleaningRunFaults, AClientThatWillNotCutAWriteOnlyFileStopsNoRun) {
  fs.setRefusesWriteOnlyCut(true);
  for (const bool earlierKeepList : {false, true}) {
    SCOPED_TRACE(earlierKeepList ? "an earlier keep list" : "no keep list");
    if (earlierKeepList) fs.addFile("Tiksweep.$$$", padded("OLD.TIC"));
    fs.addFile("ORPHAN.TIC");
    terminal.output.clear();
    EXPECT_EQ(run(), 0) << terminal.output;
    EXPECT_EQ(fs.contents("Tiksweep.$$$"), padded("A.TIC") + padded("B.TIC"));
    EXPECT_FALSE(fs.exists("ORPHAN.TIC"));
    EXPECT_TRUE(fs.exists("A.TIC") && fs.exists("B.TIC"));
  }
}

TEST_F(CleaningRunFaults, FailedDeletionIsShownButNotCounted) {
  fs.addFile("SECOND.TIC");
  fs.failCall(Request::remove, 1, RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(run(), 1) << "the sweep went on";
  EXPECT_NE(terminal.output.find("DELETING TIC File " + padded("ORPHAN.TIC")), std::string::npos);
  EXPECT_NE(terminal.output.find("DELETING TIC File " + padded("SECOND.TIC")), std::string::npos);
  EXPECT_NE(terminal.output.find("  Number Deleted      =  1 \r\n"), std::string::npos)
      << terminal.output;
  EXPECT_EQ(fs.removed().size(), 1u);
}

TEST_F(CleaningRunFaults, TicFileGoneBetweenCountAndListingLeavesAnUnmatchedEmptySlot) {
  // Searches: the queue's count and listing, then the sweep's count and listing.
  fs.beforeCall(Request::findFirst, 4, [&] { fs.erase("ORPHAN.TIC"); });
  EXPECT_EQ(run(), 0);
  // The stream drops the slot's zero bytes.
  EXPECT_NE(terminal.output.find("DELETING TIC File \r\n"), std::string::npos) << terminal.output;
  EXPECT_NE(terminal.output.find("  Total Tics          =  3 "), std::string::npos);
  EXPECT_NE(terminal.output.find("  Number Deleted      =  0 \r\n"), std::string::npos);
  EXPECT_TRUE(fs.exists("A.TIC") && fs.exists("B.TIC"));
}

}  // namespace
}  // namespace tiksweep::testing
