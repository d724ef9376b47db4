// Whole runs in-process on the fake platform while something else works in the directory: a
// second run, a mailer writing TIC files and queue files, queue files whose names cannot be
// kept, a keep list with a second name. Hooks change the directory at exactly the request
// where the change does harm, so each case is the same every time.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "support/expected_report.h"
#include "support/fake_file_system.h"
#include "support/fake_terminal.h"
#include "support/name_slots.h"

namespace tiksweep::testing {
namespace {

constexpr char kKeepList[] = "Tiksweep.$$$";

class LiveQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal.outputTty = false;
    terminal.inputTty = false;
  }
  int run(int minimumAgeSeconds = 0) {
    RunOptions options;
    options.minimumAgeSeconds = minimumAgeSeconds;
    return runProgram(fs, terminal, options);
  }
  // The message of the error report, the last line of the output.
  std::string report() const {
    const std::string& out = terminal.output;
    const auto end = out.rfind(" in module TIKSWEEP at address ");
    if (end == std::string::npos) return {};
    const auto start = out.rfind("\r\n", end);
    return out.substr(start + 2, end - start - 2);
  }
  bool shows(const std::string& text) const {
    return terminal.output.find(text) != std::string::npos;
  }

  FakeFileSystem fs;
  FakeTerminal terminal;
};

TEST_F(LiveQueue, ARunThatFindsTheKeepListLockedStopsHavingChangedNothing) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("ORPHAN.TIC");
  fs.addFile(kKeepList, padded("A.TIC") + padded("OTHER.TIC"));
  fs.setLockedElsewhere(kKeepList, true);
  const FileTimes before = fs.timesOf(kKeepList);

  EXPECT_EQ(run(), 1);
  EXPECT_EQ(report(), "Permission denied");
  EXPECT_EQ(terminal.output, streamBanner() + "\r\n" + "Permission denied" +
                                 terminal.output.substr(terminal.output.find(" in module")));
  EXPECT_EQ(fs.contents(kKeepList), padded("A.TIC") + padded("OTHER.TIC"));
  EXPECT_EQ(fs.timesOf(kKeepList), before) << "not even its times change";
  EXPECT_EQ(fs.calls(Request::truncate) + fs.calls(Request::write) + fs.calls(Request::create) +
                fs.calls(Request::findFirst) + fs.calls(Request::remove),
            0);
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST_F(LiveQueue, TheLockIsHeldFromBeforeTheKeepListIsCutToTheEndOfTheRun) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile(kKeepList, "old content");
  bool lockedAtTheCut = false;
  bool lockedAtTheDeletion = false;
  fs.addFile("ORPHAN.TIC");
  fs.beforeCall(Request::truncate, 1, [&] { lockedAtTheCut = fs.lockedByRun(kKeepList); });
  fs.beforeCall(Request::remove, 1, [&] { lockedAtTheDeletion = fs.lockedByRun(kKeepList); });
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_TRUE(lockedAtTheCut);
  EXPECT_TRUE(lockedAtTheDeletion);
  EXPECT_FALSE(fs.lockedByRun(kKeepList)) << "given up when the run is over";
  EXPECT_EQ(fs.openHandles(), 0);
  EXPECT_EQ(fs.contents(kKeepList), padded("A.TIC"));
}

// A TIC file the mailer writes during the run (before it has written the queue line that will
// name it), or rewrites, is never an orphan; neither is one written just before the run when a
// minimum age is asked for.
TEST_F(LiveQueue, ATicFileChangedAtOrAfterTheStartIsSparedLikeAKeptOne) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("OLD.TIC");
  fs.addFile("REWRITE.TIC", "x");
  // Searches: the queue's count and listing, then the sweep's count.
  fs.beforeCall(Request::findFirst, 3, [&] {
    fs.addFile("NEW.TIC");
    fs.append("REWRITE.TIC", "y");
  });
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(shows("DELETING TIC File " + padded("OLD.TIC")));
  EXPECT_FALSE(shows("NEW.TIC"));
  EXPECT_FALSE(shows("REWRITE.TIC"));
  EXPECT_TRUE(fs.exists("NEW.TIC") && fs.exists("REWRITE.TIC"));
  EXPECT_FALSE(fs.exists("OLD.TIC"));
  EXPECT_TRUE(terminal.output.ends_with(streamTotals(4, 1, 1))) << terminal.output;
  // One look at the times of each unmatched file, none for a kept one.
  EXPECT_EQ(fs.calls(Request::times), 3 + 1) << "three unmatched files, and Q-1 looked at again";
}

TEST_F(LiveQueue, AMinimumAgeMovesTheStartBack) {
  const struct {
    int minimumAge;
    bool oldGoes, youngGoes;
  } cases[] = {{0, true, true}, {60, true, false}, {150, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minimumAge);
    fs = FakeFileSystem();
    terminal = FakeTerminal();
    SetUp();
    fs.addFile("Q-1", "FILE A.TIC\r\n");
    fs.addFile("A.TIC");
    fs.addFile("OLD.TIC");  // 120 seconds before the start
    fs.advanceClock(90);
    fs.addFile("YOUNG.TIC");  // 30 seconds before the start
    fs.advanceClock(30);
    EXPECT_EQ(run(c.minimumAge), 0);
    EXPECT_EQ(fs.exists("OLD.TIC"), !c.oldGoes);
    EXPECT_EQ(fs.exists("YOUNG.TIC"), !c.youngGoes);
    EXPECT_TRUE(fs.exists("A.TIC"));
  }
}

// The mailer makes a queue file between the count and the listing: listed first in the
// directory's order, it pushes Q-2 out of the counted listing, and B.TIC would go.
TEST_F(LiveQueue, AQueueFileMadeBetweenTheCountAndTheListingStopsTheRunBeforeTheScan) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("Q-2", "FILE B.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("B.TIC");
  fs.beforeCall(Request::findFirst, 2, [&] { fs.addFileFirst("Q-0", "FILE C.TIC\r\n"); });
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(report(), "Too many files");
  EXPECT_TRUE(shows("Number of Queue Records =  2 \r\n"));
  EXPECT_FALSE(shows("Processing Queue Record"));
  EXPECT_TRUE(fs.removed().empty());
}

// After the scan the mailer queues an old TIC file anew, in a new queue file or in a line
// appended to a scanned one. Its name is not in the keep list; deleting it would lose it.
TEST_F(LiveQueue, AQueueThatChangedAfterTheScanStopsTheRunBeforeAnyDeletion) {
  const struct {
    const char* title;
    void (*change)(FakeFileSystem&);
  } changes[] = {
      {"a new queue file", [](FakeFileSystem& f) { f.addFile("Q-3", "FILE OLD.TIC\r\n"); }},
      {"a line appended", [](FakeFileSystem& f) { f.append("Q-2", "FILE OLD.TIC\r\n"); }},
      {"a queue file rewritten", [](FakeFileSystem& f) { f.addFile("Q-1", "FILE OLD.TIC\r\n"); }},
      {"a queue file that cannot be kept",
       [](FakeFileSystem& f) { f.addFile("Q-NAME-TOO-LONG", "FILE OLD.TIC\r\n"); }},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.title);
    fs = FakeFileSystem();
    terminal = FakeTerminal();
    SetUp();
    fs.addFile("Q-1", "FILE A.TIC\r\n");
    fs.addFile("Q-2", "FILE B.TIC\r\n");
    fs.addFile("A.TIC");
    fs.addFile("B.TIC");
    fs.addFile("OLD.TIC");
    // After the scan and the sweep's listing, before the first deletion.
    fs.beforeCall(Request::times, 1, [&] { change.change(fs); });
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(report(), "Too many files") << terminal.output;
    EXPECT_FALSE(shows("DELETING"));
    EXPECT_TRUE(fs.removed().empty());
    EXPECT_TRUE(fs.exists("OLD.TIC"));
  }
}

TEST_F(LiveQueue, AQueueFileThatWentAfterItsScanIsNoReasonToStop) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("Q-2", "FILE B.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("B.TIC");
  fs.addFile("ORPHAN.TIC");
  // The mailer sent B.TIC and removed its queue file; the keep list still names it.
  fs.beforeCall(Request::times, 1, [&] { fs.erase("Q-2"); });
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_EQ(fs.removed(), std::vector<std::string>{"ORPHAN.TIC"});
}

TEST_F(LiveQueue, NoSecondLookAtTheQueueWhenNothingIsToBeDeleted) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fs.calls(Request::findFirst), 4) << "the queue and the TIC files, each counted and listed";
  EXPECT_EQ(fs.calls(Request::times), 0);
}

// A queue file whose name a 12-byte slot cannot carry can never be opened by its slot, so the
// TIC files it names would go unprotected: the run stops right after the count and shows
// nothing more. Such a TIC file name, by contrast, is simply never found, so never deleted.
TEST_F(LiveQueue, AQueueFileWhoseNameCannotBeKeptStopsTheRunAfterTheCount) {
  for (const std::string& name : {std::string("Q-0001.OUTBOUND"), std::string("Q-1 "),
                                 std::string("Q-\x01.OUT")}) {
    SCOPED_TRACE(::testing::PrintToString(name));
    fs = FakeFileSystem();
    terminal = FakeTerminal();
    SetUp();
    fs.addFile("Q-1", "FILE A.TIC\r\n");
    fs.addFile(name, "FILE B.TIC\r\n");
    fs.addFile("A.TIC");
    fs.addFile("B.TIC");
    fs.addFile("NAME-TOO-LONG.TIC");
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(report(), "Bad file name");
    EXPECT_EQ(terminal.output.substr(0, terminal.output.find("Bad file name")),
              streamBanner() + "\r\n");
    EXPECT_TRUE(fs.removed().empty());
  }
  fs = FakeFileSystem();
  terminal = FakeTerminal();
  SetUp();
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("NAME-TOO-LONG.TIC");
  fs.addDirectory("Q-DIRECTORY-WITH-A-LONG-NAME");
  EXPECT_EQ(run(), 0) << "a directory is no queue file, whatever its name";
  EXPECT_TRUE(fs.exists("NAME-TOO-LONG.TIC"));
  EXPECT_TRUE(terminal.output.ends_with(streamTotals(1, 0, 1)));
}

TEST_F(LiveQueue, AKeepListWithASecondNameIsRefusedAndLeftAsItWas) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("ORPHAN.TIC");
  fs.addFile(kKeepList, "someone else's file");
  fs.setLinks(kKeepList, 2);
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(report(), "Path/File access error");
  EXPECT_EQ(fs.contents(kKeepList), "someone else's file");
  EXPECT_TRUE(fs.removed().empty());
}

}  // namespace
}  // namespace tiksweep::testing
