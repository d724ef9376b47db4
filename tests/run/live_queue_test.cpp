// Whole runs in-process on the fake platform while something else works in the directory: a
// second run, a mailer writing TIC files and queue files, queue files whose names cannot be
// kept, a keep list with a second name. Hooks change the directory at exactly the request
// where the change does harm, so each case is the same every time.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expected_report.h"
#include "support/fake_file_system.h"
#include "support/name_slots.h"
#include "support/run_fixture.h"

namespace tiksweep::testing {
namespace {

constexpr char kKeepList[] = "Tiksweep.$$$";

class LiveQueue : public RunFixture {
 protected:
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
};

TEST_F(LiveQueue, ARunThatFindsTheKeepListLockedStopsHavingChangedNothing) {
  addQueueKeeping({"A.TIC"});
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
  addQueueKeeping({"A.TIC"});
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
// minimum age is asked for. Each is shown where its deletion would be, as too new.
TEST_F(LiveQueue, ATicFileChangedAtOrAfterTheStartIsSparedAndShownAsTooNew) {
  addQueueKeeping({"A.TIC"});
  fs.addFile("OLD.TIC");
  fs.addFile("REWRITE.TIC", "x");
  // Searches: the queue's count and listing, then the sweep's count.
  fs.beforeCall(Request::findFirst, 3, [&] {
    fs.addFile("NEW.TIC");
    fs.append("REWRITE.TIC", "y");
  });
  EXPECT_EQ(run(), 0);
  EXPECT_TRUE(shows("DELETING TIC File " + padded("OLD.TIC") + "\r\n"));
  EXPECT_TRUE(shows("TOO NEW  TIC File " + padded("NEW.TIC") + "\r\n"));
  EXPECT_TRUE(shows("TOO NEW  TIC File " + padded("REWRITE.TIC") + "\r\n"));
  EXPECT_TRUE(fs.exists("NEW.TIC") && fs.exists("REWRITE.TIC"));
  EXPECT_FALSE(fs.exists("OLD.TIC"));
  EXPECT_TRUE(terminal.output.ends_with(streamTotals(4, 1, 1, 2))) << terminal.output;
  // One look at the times of each unmatched file, none for a kept one.
  EXPECT_EQ(fs.calls(Request::times), 3) << "three unmatched files";
  EXPECT_EQ(fs.calls(Request::statusOf), 1) << "Q-1 looked at again";
}

// A TIC file made between the count and the listing, listed first in the directory's order,
// would push the last old orphan out of the listing; the sweep counts and lists again.
TEST_F(LiveQueue, ATicFileMadeBetweenTheCountAndTheListingPushesNoOrphanOut) {
  addQueueKeeping({"A.TIC"});
  fs.addFile("ORPHAN1.TIC");
  fs.addFile("ORPHAN2.TIC");
  // Searches: the queue's count and listing, then the sweep's count and listing.
  fs.beforeCall(Request::findFirst, 4, [&] { fs.addFileFirst("NEW.TIC"); });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(fs.removed(), (std::vector<std::string>{"ORPHAN1.TIC", "ORPHAN2.TIC"}));
  EXPECT_TRUE(shows("TOO NEW  TIC File " + padded("NEW.TIC")));
  EXPECT_TRUE(terminal.output.ends_with(streamTotals(4, 2, 1, 1))) << terminal.output;
}

// The times a file system can give: its data written long ago, its status (a rename into the
// queue directory, a copy that keeps the data's time) just now; a clock that was a year ahead.
TEST_F(LiveQueue, EitherTimeMakesAFileNewUnlessItLiesMoreThanADayAheadAndNoneIsBelievedOld) {
  const struct {
    const char* title;
    std::int64_t modifiedAhead, changedAhead;  // seconds after the run's start; negative: before
    bool spared;
  } cases[] = {
      {"both long ago", -3600, -3600, false},
      {"data long ago, status just now", -3600, 0, true},
      {"data an hour ahead", 3600, -3600, true},
      {"data a year ahead", 365 * 86400, -3600, false},
      {"status a year ahead", -3600, 365 * 86400, false},
      {"data a year ahead, status just now", 365 * 86400, 0, true},
      // A file system that dates files a month late: nothing tells the file's age, and a
      // deletion cannot be taken back.
      {"both a month ahead", 30 * 86400, 30 * 86400, true},
      {"both a year ahead", 365 * 86400, 365 * 86400, true},
      {"both just over a day ahead", 86400 + 1, 86400 + 1, true},
      {"data just over a day ahead, status long ago", 86400 + 1, -3600, false},
      {"both a day ahead to the second", 86400, 86400, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    startAfresh();
    addQueueKeeping({"A.TIC"});
    fs.addFile("ODD.TIC");
    // The run starts, by the fake's clock, after the ticks of the files above and of the lock.
    fs.beforeCall(Request::findFirst, 3, [&] {
      const FileTime start = fs.timesOf(kKeepList).modified;
      auto at = [&](std::int64_t ahead) {
        return FileTime{start.seconds + ahead, start.nanoseconds};
      };
      fs.setTimes("ODD.TIC", FileTimes{at(c.modifiedAhead), at(c.changedAhead)});
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fs.exists("ODD.TIC"), c.spared);
    EXPECT_EQ(shows("TOO NEW  TIC File " + padded("ODD.TIC")), c.spared) << terminal.output;
  }
}

// The moment that makes a file new is itself new: a change stamped in its very tick spares the
// file, one a tick before does not.
TEST_F(LiveQueue, AChangeInTheVeryTickOfTheMomentIsNew) {
  const struct {
    const char* title;
    std::int32_t nanosecondsAfterMoment;  // of the status time; the data time is an hour older
    bool spared;
  } cases[] = {
      {"in the moment's tick", 0, true},
      {"a tick before it", -1, false},
      {"a tick after it", 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    startAfresh();
    addQueueKeeping({"A.TIC"});
    fs.addFile("ODD.TIC");
    fs.advanceClock(3600);
    // The run's start is the time the lock's touch of the keep list stamps.
    fs.beforeCall(Request::touch, 1, [&] {
      FileTime moment = fs.now();
      moment.seconds -= 60;
      FileTime changed = moment;
      changed.nanoseconds += c.nanosecondsAfterMoment;
      if (changed.nanoseconds < 0) {
        changed.nanoseconds += 1'000'000'000;
        --changed.seconds;
      }
      fs.setTimes("ODD.TIC", FileTimes{FileTime{moment.seconds - 3600, 0}, changed});
    });
    EXPECT_EQ(run({.minimumAgeSeconds = 60}), 0);
    EXPECT_EQ(fs.exists("ODD.TIC"), c.spared);
    EXPECT_EQ(shows("TOO NEW  TIC File " + padded("ODD.TIC")), c.spared) << terminal.output;
  }
}

// A TIC file that is a symbolic link is as new as the newer of the link and the file it leads
// to: a link made a moment ago to an old file is new, and so is an old link to a new file. A
// link's own times are judged as any file's, by its own clock.
TEST_F(LiveQueue, ALinkIsAsNewAsTheNewerOfItselfAndTheFileItLeadsTo) {
  const struct {
    const char* title;
    std::int64_t linkModifiedAhead, linkChangedAhead;  // seconds after the run's start
    std::int64_t targetModifiedAhead, targetChangedAhead;
    bool spared;
  } cases[] = {
      {"both long ago", -3600, -3600, -3600, -3600, false},
      {"the link just made, to an old file", 0, 0, -3600, -3600, true},
      {"the link's status just now", -3600, 0, -3600, -3600, true},
      {"an old link to a file just written", -3600, -3600, 0, 0, true},
      {"an old link to a file just renamed", -3600, -3600, -3600, 0, true},
      {"the link's times a month ahead, to an old file", 30 * 86400, 30 * 86400, -3600, -3600,
       true},
      {"the link's data a year ahead, its status old", 365 * 86400, -3600, -3600, -3600, false},
      {"an old link to a file dated a month ahead", -3600, -3600, 30 * 86400, 30 * 86400, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    startAfresh();
    addQueueKeeping({"A.TIC"});
    fs.addFile("OLD.DAT");
    fs.addSymlink("LINK.TIC", "OLD.DAT");
    fs.beforeCall(Request::findFirst, 3, [&] {
      const FileTime start = fs.timesOf(kKeepList).modified;
      auto at = [&](std::int64_t ahead) {
        return FileTime{start.seconds + ahead, start.nanoseconds};
      };
      fs.setTimes("LINK.TIC", FileTimes{at(c.linkModifiedAhead), at(c.linkChangedAhead)});
      fs.setTimes("OLD.DAT", FileTimes{at(c.targetModifiedAhead), at(c.targetChangedAhead)});
    });
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(fs.exists("LINK.TIC"), c.spared);
    EXPECT_EQ(shows("TOO NEW  TIC File " + padded("LINK.TIC")), c.spared) << terminal.output;
    EXPECT_TRUE(fs.exists("OLD.DAT")) << "the file a link leads to is never the one deleted";
  }
}

TEST_F(LiveQueue, AMinimumAgeMovesTheStartBackAndIsAMinuteUnlessToldOtherwise) {
  const struct {
    std::optional<int> minimumAge;
    bool oldGoes, youngGoes;
  } cases[] = {{0, true, true}, {60, true, false}, {150, false, false}, {{}, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minimumAge ? std::to_string(*c.minimumAge) : "default");
    startAfresh();
    addQueueKeeping({"A.TIC"});
    fs.addFile("OLD.TIC");  // 120 seconds before the start
    fs.advanceClock(90);
    fs.addFile("YOUNG.TIC");  // 30 seconds before the start
    fs.advanceClock(30);
    EXPECT_EQ(run({.minimumAgeSeconds = c.minimumAge}), 0);
    EXPECT_EQ(fs.exists("OLD.TIC"), !c.oldGoes);
    EXPECT_EQ(fs.exists("YOUNG.TIC"), !c.youngGoes);
    EXPECT_EQ(shows("TOO NEW  TIC File " + padded("YOUNG.TIC")), !c.youngGoes);
    EXPECT_TRUE(fs.exists("A.TIC"));
  }
}

// The mailer writes a TIC file and, a moment later, the queue line naming it. The file was
// written just before the run, and its line lands after the run has looked at the queue for
// the last time: only the minimum age keeps it, and by default it does.
TEST_F(LiveQueue, AFreshTicFileNamedAfterTheLastLookAtTheQueueIsKeptByTheDefaultAge) {
  for (const bool defaults : {true, false}) {
    SCOPED_TRACE(defaults ? "default minimum age" : "no minimum age");
    startAfresh();
    addQueueKeeping({"A.TIC"});
    fs.advanceClock(600);
    fs.addFile("FRESH.TIC");
    fs.advanceClock(5);
    // After the look at the queue: right before the fresh file's times are asked.
    fs.beforeCall(Request::times, 2, [&] { fs.append("Q-1", "FILE FRESH.TIC\r\n"); });
    EXPECT_EQ(run({.minimumAgeSeconds = defaults ? std::optional<int>() : 0}), 0);
    EXPECT_EQ(fs.exists("FRESH.TIC"), defaults) << terminal.output;
  }
}

// The queue phase lists what its count saw; a queue file made in between may push another one
// out of the listing. It is read with the rest of the queue's changes before the first deletion.
TEST_F(LiveQueue, AQueueFilePushedOutOfTheListingIsReadBeforeTheFirstDeletion) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("Q-2", "FILE B.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("B.TIC");
  fs.addFile("C.TIC");
  fs.addFile("ORPHAN.TIC");
  fs.beforeCall(Request::findFirst, 2, [&] { fs.addFileFirst("Q-0", "FILE C.TIC\r\n"); });
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_TRUE(shows("Number of Queue Records =  2 \r\n"));
  EXPECT_TRUE(shows("Processing Queue Record " + padded("Q-2") + "\r\nKeeping TIC File B.TIC"))
      << "read when the queue is looked at again";
  EXPECT_EQ(fs.removed(), std::vector<std::string>{"ORPHAN.TIC"});
  // Q-0 was made after the run started, so it is read again too, but its name is held already.
  EXPECT_EQ(fs.contents(kKeepList), padded("C.TIC") + padded("A.TIC") + padded("B.TIC"));
  EXPECT_TRUE(terminal.output.ends_with(streamTotals(4, 1, 3))) << terminal.output;
}

// After the scan the mailer queues an old TIC file anew, in a new queue file or in a line
// appended to a scanned one, or rewrites a queue file. Its name is not in the keep list yet:
// the queue file is read again before the first deletion, its names shown and appended to the
// keep list, and the old TIC file stays.
TEST_F(LiveQueue, AQueueThatChangedAfterTheScanIsReadAgainBeforeAnyDeletion) {
  const struct {
    const char* title;
    void (*change)(FakeFileSystem&);
    const char* readAgain;
    std::string appended;  // to the keep list
  } changes[] = {
      {"a new queue file", [](FakeFileSystem& f) { f.addFile("Q-3", "FILE OLD.TIC\r\n"); }, "Q-3",
       padded("OLD.TIC")},
      {"a line appended", [](FakeFileSystem& f) { f.append("Q-2", "FILE OLD.TIC\r\n"); }, "Q-2",
       padded("OLD.TIC")},
      {"a queue file rewritten", [](FakeFileSystem& f) { f.addFile("Q-1", "FILE OLD.TIC\r\n"); },
       "Q-1", padded("OLD.TIC")},
      {"a queue file renamed into place, its data's time kept",
       [](FakeFileSystem& f) {
         const FileTime old = f.timesOf("Q-1").modified;
         f.addFile("Q-9", "FILE OLD.TIC\r\n");
         f.setTimes("Q-9", FileTimes{old, f.timesOf("Q-9").changed});
       },
       "Q-9", padded("OLD.TIC")},
  };
  for (const auto& change : changes) {
    SCOPED_TRACE(change.title);
    startAfresh();
    fs.addFile("Q-1", "FILE A.TIC\r\n");
    fs.addFile("Q-2", "FILE B.TIC\r\n");
    fs.addFile("A.TIC");
    fs.addFile("B.TIC");
    fs.addFile("OLD.TIC");
    fs.addFile("ORPHAN.TIC");
    // After the scan and the sweep's listing, before the queue is looked at again.
    fs.beforeCall(Request::touch, 2, [&] { change.change(fs); });
    EXPECT_EQ(run(), 0) << terminal.output;
    EXPECT_TRUE(fs.exists("OLD.TIC"));
    EXPECT_EQ(fs.removed(), std::vector<std::string>{"ORPHAN.TIC"});
    const auto readAgain =
        terminal.output.find("Processing Queue Record " + padded(change.readAgain) + "\r\n",
                             terminal.output.find("Processing Queue Record " + padded("Q-2")));
    EXPECT_NE(readAgain, std::string::npos) << terminal.output;
    EXPECT_NE(terminal.output.find("Keeping TIC File OLD.TIC\r\n", readAgain), std::string::npos);
    EXPECT_EQ(fs.contents(kKeepList), padded("A.TIC") + padded("B.TIC") + change.appended);
    const int kept = 2 + static_cast<int>(change.appended.size() / 12);
    EXPECT_TRUE(terminal.output.ends_with(streamTotals(4, 1, kept))) << terminal.output;
  }
}

// Reading the changes takes time in which the mailer may change the queue again; the queue is
// looked at again until a look finds nothing new, or nothing that keeps a TIC file the sweep
// would delete. A queue that still keeps more at the third look stops the run before anything
// is deleted.
TEST_F(LiveQueue, AQueueIsLookedAtUntilItStopsChangingWhatTheSweepDoes) {
  const struct {
    const char* title;
    int changingLooks;
    bool namesListedFiles;  // the changes name old TIC files the sweep listed, or new ones
  } cases[] = {
      {"one look keeps more", 1, true},
      {"two looks keep more", 2, true},
      {"three looks keep more", 3, true},
      {"three looks change only what names new files", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    startAfresh();
    addQueueKeeping({"A.TIC"});
    fs.addFile("ORPHAN.TIC");
    for (int look = 1; look <= 3; ++look) fs.addFile("OLD" + std::to_string(look) + ".TIC");
    for (int look = 1; look <= c.changingLooks; ++look) {
      // Each look begins by reading the clock, and reads it again before it reads what changed;
      // the change comes between two looks.
      fs.beforeCall(Request::touch, 2 * look, [this, look, &c] {
        const std::string name = (c.namesListedFiles ? "OLD" : "NEW") + std::to_string(look);
        if (!c.namesListedFiles) fs.addFile(name + ".TIC");
        fs.addFile("Q-L" + std::to_string(look), "FILE " + name + ".TIC\r\n");
      });
    }
    const bool stops = c.changingLooks == 3 && c.namesListedFiles;
    EXPECT_EQ(run(), stops ? 1 : 0) << terminal.output;
    if (stops) {
      EXPECT_EQ(report(), "Too many files");
      EXPECT_TRUE(fs.removed().empty());
    } else {
      EXPECT_FALSE(fs.exists("ORPHAN.TIC"));
      EXPECT_EQ(fs.exists("OLD1.TIC"), c.namesListedFiles);
      EXPECT_TRUE(fs.exists("NEW1.TIC") || c.namesListedFiles);
    }
    const int looks = c.namesListedFiles ? std::min(c.changingLooks + 1, 3) : 1;
    const int readings = c.namesListedFiles ? c.changingLooks : 1;
    EXPECT_EQ(fs.calls(Request::touch), 1 + looks + readings);
  }
}

// The names one line each, "FILE T0000001.TIC" on: every name new.
std::string distinctNames(int count) {
  std::string lines;
  char name[32];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(name, sizeof name, "T%07d.TIC", i);
    lines += "FILE " + std::string(name) + "\r\n";
  }
  return lines;
}

TEST_F(LiveQueue, TheLimitOfNamesHoldsForTheNamesReadAgain) {
  addQueueKeeping({"A.TIC"});
  fs.addFile("ORPHAN.TIC");
  fs.beforeCall(Request::touch, 2, [&] { fs.addFile("Q-2", distinctNames(5461)); });
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(report(), "Subscript out of range");
  EXPECT_TRUE(fs.removed().empty());
}

// Reading a queue file again adds only the names the keep list does not hold, so a full keep
// list stays full, not over the limit, when the mailer touches a queue file.
TEST_F(LiveQueue, AQueueFileTouchedBesideAFullKeepListAddsNothing) {
  fs.addFile("Q-1", distinctNames(5461));
  fs.addFile("T0000001.TIC");
  fs.addFile("ORPHAN.TIC");
  fs.beforeCall(Request::touch, 2, [&] { fs.append("Q-1", ""); });
  EXPECT_EQ(run(), 0) << report();
  EXPECT_EQ(fs.removed(), std::vector<std::string>{"ORPHAN.TIC"});
  EXPECT_EQ(fs.contents(kKeepList).size(), 5461u * 12);
  EXPECT_TRUE(terminal.output.ends_with(streamTotals(2, 1, 5461))) << report();
}

// The mailer removes a queue file once it has sent what it names: gone when it is opened, it
// protects nothing, and is no reason to stop.
TEST_F(LiveQueue, AQueueFileGoneAtItsOpeningIsPassedOver) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("Q-2", "FILE B.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("B.TIC");
  // Opens: the keep list for its lock and for output, then the first queue file.
  fs.beforeCall(Request::open, 3, [&] {
    fs.erase("Q-1");
    fs.erase("A.TIC");
  });
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_TRUE(fs.exists("B.TIC"));
  EXPECT_TRUE(fs.removed().empty());
  EXPECT_EQ(fs.contents(kKeepList), padded("B.TIC"));
  EXPECT_TRUE(terminal.output.ends_with(streamTotals(1, 0, 1))) << terminal.output;
}

TEST_F(LiveQueue, AQueueFileThatWentAfterItsScanIsNoReasonToStop) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("Q-2", "FILE B.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("B.TIC");
  fs.addFile("ORPHAN.TIC");
  // The mailer sent B.TIC and removed its queue file; the keep list still names it.
  fs.beforeCall(Request::touch, 2, [&] { fs.erase("Q-2"); });
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_EQ(fs.removed(), std::vector<std::string>{"ORPHAN.TIC"});
}

// Every queue file that was read has gone, and one whose name no slot can carry has come: its
// TIC files could never be protected, so the run stops.
TEST_F(LiveQueue, AQueueFileThatCannotBeKeptAppearingLaterStopsTheRun) {
  addQueueKeeping({"A.TIC"});
  fs.addFile("ORPHAN.TIC");
  fs.beforeCall(Request::touch, 2, [&] {
    fs.erase("Q-1");
    fs.addFile("Q-NAME-TOO-LONG", "FILE ORPHAN.TIC\r\n");
  });
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(report(), "Bad file name");
  EXPECT_TRUE(fs.removed().empty());
}

// A queue file made while a look that finds a change goes on (after its listing) is read by
// the next look.
TEST_F(LiveQueue, AQueueFileMadeWhileTheQueueIsLookedAtIsReadByTheNextLook) {
  addQueueKeeping({"A.TIC"});
  fs.addFile("OLD.TIC");
  fs.addFile("ORPHAN.TIC");
  fs.addFile("OLD2.TIC");
  // Status asked: Q-1's, in the first look, after its listing.
  fs.beforeCall(Request::statusOf, 1, [&] {
    fs.append("Q-1", "FILE OLD2.TIC\r\n");
    fs.addFile("Q-0", "FILE OLD.TIC\r\n");
  });
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_TRUE(fs.exists("OLD.TIC") && fs.exists("OLD2.TIC"));
  EXPECT_EQ(fs.removed(), std::vector<std::string>{"ORPHAN.TIC"});
  EXPECT_EQ(fs.calls(Request::touch), 1 + 5) << "two looks found a change, the third none";
}

TEST_F(LiveQueue, NoSecondLookAtTheQueueWhenNothingIsUnmatched) {
  addQueueKeeping({"A.TIC"});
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
    startAfresh();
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
  startAfresh();
  addQueueKeeping({"A.TIC"});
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
