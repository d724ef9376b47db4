// A run that moves its orphans into a holding directory instead of deleting them, in-process on
// the fake platform: the start's checks and trial move, the moves, the names taken, the
// failures, and the words on the screen and in the log.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/holding_directory.h"
#include "support/expected_report.h"
#include "support/fake_file_system.h"
#include "support/fake_system.h"
#include "support/name_slots.h"
#include "support/run_fixture.h"

namespace tiksweep::testing {
namespace {

constexpr char kStamp[] = "2026-12-22T05:20:11+01:00 tiksweep[1234] ";
const std::string kDay = "/held/2026-12-22";

class HoldingRun : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    fs.addFile("Q-1", "FILE A.TIC\r\n");
    fs.addFile("A.TIC", "kept");
    fs.addFile("ORPHAN1.TIC", "one");
    fs.addFile("ORPHAN2.TIC", "two");
    fs.addOutsideDirectory("/held");
  }
};

TEST_F(HoldingRun, EveryOrphanIsMovedWhole) {
  const FileTimes orphanTimes = fs.timesOf("ORPHAN1.TIC");
  EXPECT_EQ(run({.logged = true, .moveTo = "/held"}), 0);
  EXPECT_EQ(fs.namesIn(kDay), (std::vector<std::string>{"ORPHAN1.TIC", "ORPHAN2.TIC"}));
  EXPECT_EQ(fs.outsideEntry(kDay, "ORPHAN1.TIC")->data, "one");
  EXPECT_EQ(fs.outsideEntry(kDay, "ORPHAN1.TIC")->times.modified, orphanTimes.modified)
      << "the data's time goes with the file";
  EXPECT_EQ(fs.outsideEntry(kDay, "ORPHAN2.TIC")->data, "two");
  EXPECT_EQ(fs.names(), (std::vector<std::string>{"Q-1", "A.TIC", "run.log", "Tiksweep.$$$"}))
      << "the trial file is gone too";
  const std::string& out = terminal.output;
  EXPECT_NE(out.find("MOVING   TIC File " + padded("ORPHAN1.TIC") + "\r\n"), std::string::npos);
  EXPECT_EQ(out.find("DELETING"), std::string::npos);
  EXPECT_TRUE(out.ends_with("  Total Tics          =  3           \r\n"
                            "  Number Moved        =  2 \r\n"
                            "  Number of Tics Kept =  1 \r\n"))
      << out;
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, moving to " + kDay +
                          "\n" + kStamp + "moved ORPHAN1.TIC " + kDay + "/ORPHAN1.TIC\n" + kStamp +
                          "moved ORPHAN2.TIC " + kDay + "/ORPHAN2.TIC\n" + kStamp +
                          "end: 3 TIC files, 2 moved, 0 too-new, 0 in-use, 0 failed, 1 left, "
                          "status 0\n");
  EXPECT_EQ(terminal.errors, "");
}

TEST_F(HoldingRun, ANameTakenInTheDaysDirectoryGetsTheFirstFreeSuffix) {
  for (int again = 0; again < 3; ++again) {
    fs.addFile("ORPHAN1.TIC", "run " + std::to_string(again));
    EXPECT_EQ(run({.logged = true, .moveTo = "/held"}), 0);
  }
  // Each new ORPHAN1.TIC is listed after ORPHAN2.TIC.
  EXPECT_EQ(fs.namesIn(kDay), (std::vector<std::string>{"ORPHAN2.TIC", "ORPHAN1.TIC",
                                                        "ORPHAN1.TIC.1", "ORPHAN1.TIC.2"}));
  EXPECT_EQ(fs.outsideEntry(kDay, "ORPHAN1.TIC")->data, "run 0") << "nothing was replaced";
  EXPECT_EQ(fs.outsideEntry(kDay, "ORPHAN1.TIC.2")->data, "run 2");
  EXPECT_NE(logged().find("moved ORPHAN1.TIC " + kDay + "/ORPHAN1.TIC.2\n"), std::string::npos)
      << logged();
}

// A move that fails leaves the file where it was and is a failed deletion in every way but its
// words; a file gone before its move was sent and removed by the mailer.
TEST_F(HoldingRun, AFailedMoveLeavesTheFileAndSaysWhy) {
  struct Case {
    RequestStatus status;
    int exitStatus;
    std::string said;    // on standard error
    std::string logged;  // the first orphan's log line
  };
  const std::vector<Case> cases = {
      {RequestStatus::failure(dos::kAccessDenied), 1,
       "tiksweep: cannot move ORPHAN1.TIC to " + kDay + ": Permission denied\n",
       "failed ORPHAN1.TIC: Permission denied"},
      // The holding directory removed during the run: the file is still there.
      {RequestStatus::failure(dos::kPathNotFound), 1,
       "tiksweep: cannot move ORPHAN1.TIC to " + kDay + ": No such file or directory\n",
       "failed ORPHAN1.TIC: No such file or directory"},
      {RequestStatus::failure(dos::kFileNotFound), 0, "", "gone ORPHAN1.TIC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    startAfresh();
    // The first move is the start's trial.
    fs.failCall(Request::moveOpened, 2, c.status);
    EXPECT_EQ(run({.logged = true, .moveTo = "/held"}), c.exitStatus);
    EXPECT_TRUE(fs.exists("ORPHAN1.TIC"));
    EXPECT_EQ(fs.namesIn(kDay), std::vector<std::string>{"ORPHAN2.TIC"});
    EXPECT_EQ(terminal.errors, c.said);
    EXPECT_NE(terminal.output.find("MOVING   TIC File " + padded("ORPHAN1.TIC")),
              std::string::npos);
    EXPECT_NE(terminal.output.find("  Number Moved        =  1 \r\n"), std::string::npos);
    EXPECT_NE(logged().find(std::string(kStamp) + c.logged + "\n"), std::string::npos)
        << logged();
  }
}

TEST_F(HoldingRun, ADryRunMakesAndMovesNothing) {
  EXPECT_EQ(run({.dryRun = true, .logged = true, .moveTo = "/held"}), 0);
  EXPECT_EQ(fs.calls(Request::makeDirectory), 0);
  EXPECT_EQ(fs.calls(Request::moveOpened), 0);
  EXPECT_EQ(fs.calls(Request::create), 1) << "the keep list's alone";
  EXPECT_TRUE(fs.exists("ORPHAN1.TIC") && fs.exists("ORPHAN2.TIC"));
  EXPECT_NE(terminal.output.find("ORPHANED TIC File " + padded("ORPHAN1.TIC")), std::string::npos);
  EXPECT_NE(terminal.output.find("  Number Orphaned     =  2 \r\n"), std::string::npos);
  EXPECT_NE(logged().find("start: /queue, minimum age 0 s, dry run\n"), std::string::npos);
  EXPECT_NE(logged().find("orphaned ORPHAN1.TIC\n"), std::string::npos);
}

// Every holding directory a run could not keep its files in is refused before the queue is
// touched, in one line that says why; whatever the trial made is gone again.
TEST(HoldingDirectory, AnUnfitHoldingDirectoryIsRefusedAndNothingIsLeft) {
  struct Case {
    std::string given;
    std::function<void(FakeFileSystem&)> arrange;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {"/held", [](FakeFileSystem&) {},
       "cannot move to '/held': No such file or directory"},
      {"/held", [](FakeFileSystem& fs) { fs.addOutsideFile("/held"); },
       "cannot move to '/held': Not a directory"},
      {"/queue", [](FakeFileSystem&) {}, "cannot move to '/queue': it is the queue directory"},
      {"/other", [](FakeFileSystem& fs) { fs.addOutsideDirectory("/other", 2); },
       "cannot move to '/other': it lies on another file system than the queue directory"},
      // A mount, or a link to elsewhere, in the day's place.
      {"/held/",
       [](FakeFileSystem& fs) {
         fs.addOutsideDirectory("/held");
         fs.addOutsideDirectory(kDay, 2);
       },
       "cannot move to '" + kDay + "': it lies on another file system than the queue directory"},
      {"/held",
       [](FakeFileSystem& fs) {
         fs.addOutsideDirectory("/held");
         fs.addOutsideFile(kDay);
       },
       "cannot move to '" + kDay + "': Not a directory"},
      // A file system that would replace a name the run finds taken.
      {"/held",
       [](FakeFileSystem& fs) {
         fs.addOutsideDirectory("/held");
         fs.addOutsideDirectory(kDay);
         fs.setRefusesNoReplace(kDay);
       },
       "cannot move to '" + kDay +
           "': its file system cannot move a file without replacing one (Invalid argument)"},
      {"/held",
       [](FakeFileSystem& fs) {
         fs.addOutsideDirectory("/held");
         fs.failCall(Request::makeDirectory, 1, RequestStatus::failure(dos::kAccessDenied));
       },
       "cannot make the directory '" + kDay + "': Permission denied"},
      {"/held",
       [](FakeFileSystem& fs) {
         fs.addOutsideDirectory("/held");
         fs.failCall(Request::moveOpened, 1, RequestStatus::failure(dos::kAccessDenied));
       },
       "cannot move to '" + kDay + "': a trial move failed: Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    FakeFileSystem fs;
    FakeSystem system;
    fs.addFile("Q-1", "FILE A.TIC\r\n");
    fs.addFile("ORPHAN.TIC");
    c.arrange(fs);
    const HoldingPlace place = prepareHolding(fs, system, c.given, false);
    EXPECT_EQ(place.refusal, c.refusal);
    EXPECT_EQ(fs.names(), (std::vector<std::string>{"Q-1", "ORPHAN.TIC"}));
    EXPECT_EQ(fs.namesIn(kDay), std::vector<std::string>{});
  }
}

}  // namespace
}  // namespace tiksweep::testing
