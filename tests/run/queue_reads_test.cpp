// Whole runs in-process on the fake platform that read queue files as other programs leave
// them: lines in layouts the line rule does not expect, LF line ends, and files a mailer is
// rewriting in place or renaming away and back while the run reads them. Whatever a line names
// stays; what the keep list holds and the report shows stays as the line rule gives it.
#include <cstdio>
#include <set>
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

class QueueReads : public ::testing::Test {
 protected:
  void startAfresh() {
    fs = FakeFileSystem();
    terminal = FakeTerminal();
    terminal.outputTty = false;
    terminal.inputTty = false;
  }
  void SetUp() override { startAfresh(); }
  int run(int minimumAgeSeconds = 0) {
    RunOptions options;
    options.minimumAgeSeconds = minimumAgeSeconds;
    return runProgram(fs, terminal, options);
  }
  // The files made so far older than any minimum age, so that only what happens during the run
  // is new.
  void ageEverything() { fs.advanceClock(3600); }
  // Q-1 names A.TIC and B.TIC, old like ORPHAN.TIC; the mailer cuts it before the scan reads
  // its first block and writes its second line again before the status just after the read.
  void halfReadByTheScan() {
    fs.addFile("Q-1", "FILE A.TIC\r\nFILE B.TIC\r\n");
    fs.addFile("A.TIC");
    fs.addFile("B.TIC");
    fs.addFile("ORPHAN.TIC");
    ageEverything();
    fs.beforeCall(Request::read, 1, [&] { fs.rewrite("Q-1", "FILE A.TIC\r\n"); });
    fs.beforeCall(Request::status, 2, [&] { fs.append("Q-1", "FILE B.TIC\r\n"); });
  }
  std::set<std::string> removed() const {
    return {fs.removed().begin(), fs.removed().end()};
  }

  FakeFileSystem fs;
  FakeTerminal terminal;
};

// Lines other tools write. Each TIC file a line names in any layout is left; the keep list
// holds what the line rule takes from the line, nothing more.
TEST_F(QueueReads, ATicFileNamedInAnyLayoutIsNeverDeleted) {
  const struct {
    const char* title;
    std::string line;
    std::vector<std::string> ticFiles;  // all of them on disk
    std::set<std::string> deleted;      // the rest stay
    std::string keepList;               // what the line rule writes
  } cases[] = {
      {"a tab before the name", "FILE\tAAAA0001.TIC", {"AAAA0001.TIC"}, {}, "FILE\tAAAA000"},
      {"two spaces", "FILE  AAAA0001.TIC", {"AAAA0001.TIC"}, {}, " AAAA0001.TI"},
      {"four leading spaces", "    AAAA0001.TIC", {"AAAA0001.TIC"}, {}, "    AAAA0001"},
      {"a DOS path with a space", "FILE C:\\My Outbound\\AAAA0001.TIC", {"AAAA0001.TIC"}, {},
       padded("My")},
      {"a Unix path with a space", "FILE /srv/my queue/AAAA0002.TIC", {"AAAA0002.TIC"}, {},
       padded("my")},
      {"lower case", "FILE abcd1234.tic", {"abcd1234.tic", "ABCD1234.TIC"}, {"ABCD1234.TIC"}, ""},
      {"mixed case", "NOTE Abcd1234.Tic", {"Abcd1234.Tic"}, {}, ""},
      {"a quoted name", "SEND \"X.TIC\" NOW", {"X.TIC"}, {}, padded("\"X.TIC\" NOW")},
      {"names joined by a comma", "FILE X.TIC,Y.TIC", {"X.TIC", "Y.TIC", "Z.TIC"}, {"Z.TIC"},
       padded("X.TIC,Y.TIC")},
      {"a plus inside a name", "FILE A+B.TIC", {"A+B.TIC", "B.TIC", "A.TIC"}, {"A.TIC"},
       padded("A+B.TIC")},
      {"no word ends in .TIC", "NOTE X.TICK XX.TIC2", {"X.TIC", "XX.TIC"}, {"X.TIC", "XX.TIC"},
       padded("X.TICK XX.TI")},
      {"a word longer than a name", "FILE ABCDEFGHI.TIC", {"BCDEFGHI.TIC"}, {"BCDEFGHI.TIC"},
       "ABCDEFGHI.TI"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    startAfresh();
    fs.addFile("Q-1", c.line + "\r\n");
    for (const auto& tic : c.ticFiles) fs.addFile(tic, "t");
    EXPECT_EQ(run(), 0) << terminal.output;
    EXPECT_EQ(removed(), c.deleted);
    EXPECT_EQ(fs.contents(kKeepList), c.keepList);
    const int kept = static_cast<int>(c.keepList.size() / 12);
    EXPECT_TRUE(terminal.output.ends_with(streamTotals(static_cast<int>(c.ticFiles.size()),
                                                       static_cast<int>(c.deleted.size()), kept)))
        << terminal.output;
  }
}

// Where the file system ignores letter case, a name in any case protects the file.
TEST_F(QueueReads, AWordInAnyCaseProtectsTheFileWhereCaseNamesNoDifference) {
  fs.setIgnoresLetterCase(true);
  fs.addFile("Q-1", "NOTE abcd1234.tic\r\n");
  fs.addFile("ABCD1234.TIC", "t");
  fs.addFile("ORPHAN.TIC", "t");
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
}

// LF line ends: each line is a line, the CR of an LF CR pair goes with it, and a file far longer
// than a line may be is read to its end.
TEST_F(QueueReads, LfLinesAreReadOneByOneHoweverLongTheFile) {
  std::string lines;
  char name[32];
  for (int i = 1; i <= 3000; ++i) {
    std::snprintf(name, sizeof name, "T%07d.TIC", i);
    lines += "FILE " + std::string(name) + (i % 2 == 0 ? "\n\r" : "\n");
  }
  ASSERT_GT(lines.size(), 32767u);
  fs.addFile("Q-1", lines);
  fs.addFile("T0003000.TIC");
  fs.addFile("T0000002.TIC");
  fs.addFile("ORPHAN.TIC");
  EXPECT_EQ(run(), 0) << terminal.output;
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
  const std::string keepList = fs.contents(kKeepList);
  ASSERT_EQ(keepList.size(), 3000u * 12);
  EXPECT_EQ(keepList.substr(12, 12), "T0000002.TIC") << "no CR at the start of a slot";
  EXPECT_EQ(keepList.substr(2999 * 12), "T0003000.TIC");
}

// A line longer than a text can hold stops the run, and says why.
TEST_F(QueueReads, ALineTooLongStopsTheRunWithItsReason) {
  fs.addFile("Q-1", "FILE A.TIC " + std::string(40000, 'x') + "\r\n");
  fs.addFile("A.TIC");
  EXPECT_EQ(run(), 1);
  EXPECT_NE(terminal.output.find("Out of string space"), std::string::npos);
  EXPECT_NE(terminal.errors.find("a line longer than 32,767 bytes"), std::string::npos)
      << terminal.errors;
  EXPECT_TRUE(fs.removed().empty());
}

// A mailer drops a sent line by cutting its queue file and writing the other lines again, one
// at a time. Here it does so while the scan reads the file, and again while the look reads it:
// neither read saw all of it, so the file is read once more, when it has settled, before
// anything is deleted.
TEST_F(QueueReads, AQueueFileRewrittenWhileItIsReadIsReadAgainOnceSettled) {
  halfReadByTheScan();
  // The look: the same again.
  fs.beforeOpening("Q-1", 2, [&] { fs.rewrite("Q-1", "FILE A.TIC\r\n"); });
  fs.beforeCall(Request::status, 4, [&] { fs.append("Q-1", "FILE B.TIC\r\n"); });
  EXPECT_EQ(run(60), 0) << terminal.output;
  EXPECT_TRUE(fs.exists("B.TIC"));
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
  EXPECT_EQ(fs.calls(Request::pause), 2) << "each look waited for the file to settle";
  EXPECT_EQ(fs.contents(kKeepList), padded("A.TIC") + padded("B.TIC"));
}

// A read during which nothing changed still does not count when the file changed a moment
// before it: the writer may be half-way through.
TEST_F(QueueReads, AReadOfAFileThatChangedAMomentBeforeDoesNotCount) {
  halfReadByTheScan();
  // Cut right before the look opens it; its second line comes after that read, before the
  // next look begins. Clock readings: the lock's, then the first look's start, and its two
  // around the wait for Q-1 to settle; then the second look's start.
  fs.beforeOpening("Q-1", 2, [&] { fs.rewrite("Q-1", "FILE A.TIC\r\n"); });
  fs.beforeCall(Request::touch, 5, [&] { fs.append("Q-1", "FILE B.TIC\r\n"); });
  EXPECT_EQ(run(60), 0) << terminal.output;
  EXPECT_TRUE(fs.exists("B.TIC"));
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
}

// A file being cut to nothing shows its new size a moment before its new status time: read in
// that moment, it looks empty and long settled. Such a read counts only once a later look finds
// the file as it was; here the mailer's cut is seen at both readings, and the file is read
// once more when it holds its lines again.
TEST_F(QueueReads, AnEmptyReadCountsOnlyWhenALaterLookBearsItOut) {
  fs.addFile("Q-1", "FILE B.TIC\r\n");
  fs.addFile("B.TIC");
  fs.addFile("ORPHAN.TIC");
  ageEverything();
  const auto cutKeepingItsTimes = [&] {
    const FileTimes times = fs.timesOf("Q-1");
    fs.rewrite("Q-1", "");
    fs.setTimes("Q-1", times);
  };
  fs.beforeOpening("Q-1", 1, cutKeepingItsTimes);
  // The cut's own time and the lines again, before the look; then the same again at its read.
  fs.beforeCall(Request::touch, 2, [&] { fs.rewrite("Q-1", "FILE B.TIC\r\n"); });
  fs.beforeOpening("Q-1", 2, cutKeepingItsTimes);
  fs.beforeCall(Request::touch, 5, [&] { fs.rewrite("Q-1", "FILE B.TIC\r\n"); });
  EXPECT_EQ(run(60), 0) << terminal.output;
  EXPECT_TRUE(fs.exists("B.TIC"));
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
}

// A cut to nothing that a journal holds up keeps the file empty with its old status time for as
// long as it waits, while the space of the old data is still held: no read in that state
// counts, however settled it looks, nor does a look that finds it so.
TEST_F(QueueReads, AReadDuringACutThatStillHoldsItsSpaceNeverCounts) {
  fs.addFile("Q-1", "FILE B.TIC\r\n");
  fs.addFile("B.TIC");
  fs.addFile("ORPHAN.TIC");
  ageEverything();
  fs.beforeOpening("Q-1", 1, [&] {
    const FileTimes times = fs.timesOf("Q-1");
    fs.rewrite("Q-1", "");
    fs.setTimes("Q-1", times);
    fs.setAllocated("Q-1", 4096);
  });
  // The cut ends before the second look: the lock's clock reading, the first look's two, then.
  fs.beforeCall(Request::touch, 4, [&] {
    fs.setAllocated("Q-1", 0);
    fs.rewrite("Q-1", "FILE B.TIC\r\n");
  });
  EXPECT_EQ(run(60), 0) << terminal.output;
  EXPECT_TRUE(fs.exists("B.TIC"));
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
}

// Renamed away at the scan's opening and back while the look asks for its status by the name
// it had at the listing: gone there, it makes another look, which finds it home.
TEST_F(QueueReads, AQueueFileGoneBetweenTheLooksListingAndItsStatusMakesAnotherLook) {
  fs.addFile("Q-X.OUT", "FILE B.TIC\r\n");
  fs.addFile("B.TIC");
  fs.addFile("ORPHAN.TIC");
  ageEverything();
  fs.beforeOpening("Q-X.OUT", 1, [&] { fs.rename("Q-X.OUT", "Q-X.BSY"); });
  fs.beforeCall(Request::statusOf, 1, [&] { fs.rename("Q-X.BSY", "Q-X.OUT"); });
  EXPECT_EQ(run(60), 0) << terminal.output;
  EXPECT_TRUE(fs.exists("B.TIC"));
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
}

// An empty queue file that stays empty is read once, and borne out by the look's status.
TEST_F(QueueReads, AnEmptyQueueFileIsReadOnce) {
  fs.addFile("Q-1", "");
  fs.addFile("Q-2", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("ORPHAN.TIC");
  ageEverything();
  EXPECT_EQ(run(60), 0) << terminal.output;
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
  EXPECT_EQ(terminal.output.find("Processing Queue Record " + padded("Q-1")),
            terminal.output.rfind("Processing Queue Record " + padded("Q-1")));
  EXPECT_EQ(fs.calls(Request::pause), 0);
}

// With no minimum age asked for, a read counts as soon as nothing changed during it: a quiet
// directory is read once, and nothing waits.
TEST_F(QueueReads, NoMinimumAgeMeansNoSettlingTime) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("ORPHAN.TIC");
  EXPECT_EQ(run(0), 0);
  EXPECT_EQ(fs.calls(Request::pause), 0);
  EXPECT_EQ(fs.calls(Request::statusOf), 1) << "one look, which finds nothing to read";
  EXPECT_EQ(fs.calls(Request::status), 2) << "just before and just after the one read";
}

// A mailer marks a queue file busy by renaming it and back. Missed at its opening in the scan,
// and again at the look's, it is still the same file, read by the next look.
TEST_F(QueueReads, AQueueFileRenamedAwayAndBackIsReadBeforeAnyDeletion) {
  fs.addFile("Q-X.OUT", "FILE B.TIC\r\n");
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("B.TIC");
  fs.addFile("ORPHAN.TIC");
  ageEverything();
  fs.beforeOpening("Q-X.OUT", 1, [&] { fs.rename("Q-X.OUT", "Q-X.BSY"); });
  // The look lists it as Q-X.BSY; by its opening it is back.
  fs.beforeOpening("Q-X.BSY", 1, [&] { fs.rename("Q-X.BSY", "Q-X.OUT"); });
  EXPECT_EQ(run(60), 0) << terminal.output;
  EXPECT_TRUE(fs.exists("B.TIC"));
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
  EXPECT_NE(terminal.output.find("Processing Queue Record " + padded("Q-X.OUT") +
                                 "\r\nKeeping TIC File B.TIC"),
            std::string::npos)
      << terminal.output;
}

// Once a queue file has been read whole, a rename away and back moves its status time but not
// its data: it is not read again, so a mailer marking it busy at the look costs nothing.
TEST_F(QueueReads, AQueueFileReadWholeAndRenamedAwayAndBackIsNotReadAgain) {
  fs.addFile("Q-X.OUT", "FILE B.TIC\r\n");
  fs.addFile("B.TIC");
  fs.addFile("ORPHAN.TIC");
  ageEverything();
  // The first look's clock reading: after the scan and the sweep's listing.
  fs.beforeCall(Request::touch, 2, [&] {
    fs.rename("Q-X.OUT", "Q-X.BSY");
    fs.rename("Q-X.BSY", "Q-X.OUT");
  });
  EXPECT_EQ(run(60), 0) << terminal.output;
  EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
  EXPECT_EQ(terminal.output.find("Processing Queue Record " + padded("Q-X.OUT")),
            terminal.output.rfind("Processing Queue Record " + padded("Q-X.OUT")))
      << terminal.output;
}

// A queue file that never settles keeps the run from deleting anything: after the third look
// it stops, and says why.
TEST_F(QueueReads, AQueueFileThatNeverSettlesStopsTheRunBeforeAnyDeletion) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("ORPHAN.TIC");
  ageEverything();
  for (int opening = 1; opening <= 4; ++opening)
    fs.beforeOpening("Q-1", opening, [&] { fs.rewrite("Q-1", "FILE A.TIC\r\n"); });
  EXPECT_EQ(run(60), 1);
  EXPECT_NE(terminal.output.find("Too many files"), std::string::npos) << terminal.output;
  EXPECT_NE(terminal.errors.find("the queue kept changing during the run"), std::string::npos)
      << terminal.errors;
  EXPECT_TRUE(fs.removed().empty());
  EXPECT_EQ(fs.calls(Request::pause), 3) << "each look waited, never longer than it may";
}

// The loaded keep list grows a slot at a time during the look; every slot it takes must stay,
// across the points where its storage grows.
TEST_F(QueueReads, EverySlotALookAddsProtectsItsFileAcrossTheListsGrowth) {
  for (const int added : {1, 15, 16, 17, 31, 32, 33, 40}) {
    SCOPED_TRACE(std::to_string(added) + " names added by the look");
    startAfresh();
    fs.addFile("Q-1", "FILE A.TIC\r\n");
    fs.addFile("A.TIC");
    std::string lines;
    char name[32];
    for (int i = 1; i <= added; ++i) {
      std::snprintf(name, sizeof name, "N%07d.TIC", i);
      lines += "FILE " + std::string(name) + "\r\n";
      // Listed before the orphan, so the look comes before they are looked at.
      fs.addFile(name);
    }
    fs.addFileFirst("ORPHAN.TIC");
    // After the sweep's listing, before the look.
    fs.beforeCall(Request::touch, 2, [&] { fs.addFile("Q-2", lines); });
    EXPECT_EQ(run(), 0) << terminal.output;
    EXPECT_EQ(removed(), std::set<std::string>{"ORPHAN.TIC"});
    EXPECT_EQ(fs.contents(kKeepList).size(), static_cast<std::size_t>(added + 1) * 12);
  }
}

// The look's slots reach the keep-list file before anything is deleted: a failure to write
// them stops the run first.
TEST_F(QueueReads, TheLooksSlotsAreWrittenBeforeTheFirstDeletion) {
  fs.addFile("Q-1", "FILE A.TIC\r\n");
  fs.addFile("A.TIC");
  fs.addFile("B.TIC");
  fs.addFile("ORPHAN.TIC");
  fs.beforeCall(Request::touch, 2, [&] { fs.addFile("Q-2", "FILE B.TIC\r\n"); });
  // Writes: the queue phase's one block, then the look's at its close.
  fs.failCall(Request::write, 2, RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(run(), 1);
  EXPECT_TRUE(fs.removed().empty());
  EXPECT_EQ(fs.faultsFired(), 1);
}

}  // namespace
}  // namespace tiksweep::testing
