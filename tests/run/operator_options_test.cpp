// What an operator asks of a run beyond its defaults, in-process on the fake platform: a dry run,
// the log, and the diagnostics on standard error.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/ansi_screen.h"
#include "support/expected_report.h"
#include "support/fake_file_system.h"
#include "support/name_slots.h"
#include "support/run_fixture.h"

namespace tiksweep::testing {
namespace {

constexpr char kStamp[] = "2026-12-22T05:20:11+01:00 tiksweep[1234] ";

class OperatorOptions : public RunFixture {
 protected:
  void SetUp() override {
    RunFixture::SetUp();
    addQueueKeeping({"A.TIC", "B.TIC"});
    fs.addFile("ORPHAN1.TIC");
    fs.addFile("ORPHAN2.TIC");
  }
};

TEST_F(OperatorOptions, ADryRunShowsAndCountsTheOrphansAndDeletesNothing) {
  fs.addFile("Tiksweep.$$$", "old");
  EXPECT_EQ(run({.dryRun = true, .logged = true}), 0);
  EXPECT_EQ(fs.calls(Request::remove), 0);
  for (const char* name : {"A.TIC", "B.TIC", "ORPHAN1.TIC", "ORPHAN2.TIC"})
    EXPECT_TRUE(fs.exists(name)) << name;
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), padded("A.TIC") + padded("B.TIC"))
      << "the keep list is written as in any run";
  const std::string& out = terminal.output;
  EXPECT_NE(out.find("ORPHANED TIC File " + padded("ORPHAN1.TIC") + "\r\n"), std::string::npos);
  EXPECT_NE(out.find("ORPHANED TIC File " + padded("ORPHAN2.TIC") + "\r\n"), std::string::npos);
  EXPECT_EQ(out.find("DELETING"), std::string::npos);
  EXPECT_TRUE(out.ends_with("  Total Tics          =  4           \r\n"
                            "  Number Orphaned     =  2 \r\n"
                            "  Number of Tics Kept =  2 \r\n"))
      << out;
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, dry run\n" + kStamp +
                          "orphaned ORPHAN1.TIC\n" + kStamp + "orphaned ORPHAN2.TIC\n" + kStamp +
                          "end: 4 TIC files, 2 orphaned, 0 too-new, 0 in-use, 0 failed, 2 left, status 0\n");
}

// A TIC file gone between the count and the listing leaves an unwritten slot: no orphan to
// show, count or log.
TEST_F(OperatorOptions, ADryRunPassesOverASlotTheListingLeftUnwritten) {
  // Searches: the queue's count and listing, the sweep's count; then its listing.
  fs.beforeCall(Request::findFirst, 4, [&] { fs.erase("ORPHAN2.TIC"); });
  EXPECT_EQ(run({.dryRun = true, .logged = true}), 0);
  const std::string& out = terminal.output;
  EXPECT_NE(out.find("ORPHANED TIC File " + padded("ORPHAN1.TIC") + "\r\n"), std::string::npos);
  EXPECT_EQ(out.find("ORPHANED TIC File " + std::string(12, '\0')), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("  Total Tics          =  4           \r\n"
                            "  Number Orphaned     =  1 \r\n"
                            "  Number of Tics Kept =  2 \r\n"))
      << out;
  EXPECT_EQ(logged().find("\\x00"), std::string::npos) << logged();
  EXPECT_NE(logged().find("orphaned ORPHAN1.TIC\n"), std::string::npos) << logged();
}

// On the screen, the word stands in the colours of DELETING, in its eight cells.
TEST_F(OperatorOptions, ADryRunShowsOrphanedInTheColoursAndColumnsOfDeleting) {
  terminal.outputTty = true;
  AnsiScreen screen(80, 25);
  // Times asked: ORPHAN1.TIC, then ORPHAN2.TIC: after the first line.
  fs.beforeCall(Request::times, 2, [&] { screen.feed(terminal.output); });
  EXPECT_EQ(run({.dryRun = true}), 0);
  EXPECT_EQ(rowText(screen.cells(), 12, 21, 50), "ORPHANED TIC File " + padded("ORPHAN1.TIC"));
  for (int column = 20; column <= 29; ++column) {
    const bool word = column >= 21 && column <= 28;
    EXPECT_EQ(screen.cells()[11][column - 1].foreground, word ? 4 : 15) << column;
    EXPECT_EQ(screen.cells()[11][column - 1].background, word ? 7 : 4) << column;
  }
}

// A file spared as too new stands where its deletion would, in the text's own colours, and the
// log says so.
TEST_F(OperatorOptions, ATooNewFileIsShownInTheTextsColoursAndLogged) {
  terminal.outputTty = true;
  fs.advanceClock(120);
  fs.addFile("YOUNG.TIC");
  ASSERT_FALSE(log.open("run.log").has_value());
  AnsiScreen screen(80, 25);
  // Writes: the log's first line, the keep list's block, the log's two deletions, then the
  // log's line for YOUNG.TIC, which comes right after its line on the screen.
  fs.beforeCall(Request::write, 5, [&] { screen.feed(terminal.output); });
  EXPECT_EQ(run({.minimumAgeSeconds = std::nullopt, .logged = true}), 0);
  EXPECT_EQ(rowText(screen.cells(), 12, 21, 50), "TOO NEW  TIC File " + padded("YOUNG.TIC"));
  for (int column = 20; column <= 29; ++column) {
    EXPECT_EQ(screen.cells()[11][column - 1].foreground, 15) << column;
    EXPECT_EQ(screen.cells()[11][column - 1].background, 4) << column;
  }
  EXPECT_TRUE(fs.exists("YOUNG.TIC"));
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 60 s, deleting\n" + kStamp +
                          "deleted ORPHAN1.TIC\n" + kStamp + "deleted ORPHAN2.TIC\n" + kStamp +
                          "too-new YOUNG.TIC\n" + kStamp +
                          "end: 5 TIC files, 2 deleted, 1 too-new, 0 in-use, 0 failed, 3 left, status 0\n");
}

// A file that another program holds without sharing its deletion is in use, not an orphan to
// fail on: shown in its deletion's place, logged, left, counted nowhere, and no failure.
TEST_F(OperatorOptions, ATicFileInUseIsShownAndLoggedButNeitherDeletedNorCounted) {
  fs.setInUseElsewhere("ORPHAN1.TIC", true);
  EXPECT_EQ(run({.logged = true}), 0);
  EXPECT_TRUE(fs.exists("ORPHAN1.TIC"));
  EXPECT_EQ(fs.removed(), (std::vector<std::string>{"ORPHAN2.TIC"}));
  EXPECT_EQ(terminal.output, streamBanner() + "Number of Queue Records =  1 \r\n"
                                              "Processing Queue Record Q-1         \r\n"
                                              "Keeping TIC File A.TIC\r\n"
                                              "Keeping TIC File B.TIC\r\n"
                                              "IN USE   TIC File ORPHAN1.TIC \r\n"
                                              "DELETING TIC File ORPHAN2.TIC \r\n"
                                              "  Total Tics          =  4           \r\n"
                                              "  Number Deleted      =  1 \r\n"
                                              "  Number of Tics Kept =  2 \r\n"
                                              "  Number Spared       =  1 \r\n");
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, deleting\n" + kStamp +
                          "in-use ORPHAN1.TIC\n" + kStamp + "deleted ORPHAN2.TIC\n" + kStamp +
                          "end: 4 TIC files, 1 deleted, 0 too-new, 1 in-use, 0 failed, 3 left, "
                          "status 0\n");
  EXPECT_EQ(terminal.errors, "");
}

// In the place and width of DELETING, but in the text's own colours, as TOO NEW stands.
TEST_F(OperatorOptions, ATicFileInUseIsShownInTheTextsColours) {
  terminal.outputTty = true;
  fs.setInUseElsewhere("ORPHAN1.TIC", true);
  AnsiScreen screen(80, 25);
  // Openings for deletion: ORPHAN1.TIC, then ORPHAN2.TIC: after the first one's line.
  fs.beforeCall(Request::openForRemoval, 2, [&] { screen.feed(terminal.output); });
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(rowText(screen.cells(), 12, 21, 50), "IN USE   TIC File " + padded("ORPHAN1.TIC"));
  for (int column = 20; column <= 40; ++column) {
    EXPECT_EQ(screen.cells()[11][column - 1].foreground, 15) << column;
    EXPECT_EQ(screen.cells()[11][column - 1].background, 4) << column;
  }
  EXPECT_TRUE(fs.exists("ORPHAN1.TIC"));
}

// A name that reaches some other file (a link, on a file system that follows it by itself) is
// passed over as a name the listing cannot address is: nothing shown, logged, counted or
// removed, and no failure.
TEST_F(OperatorOptions, ATicFileWhoseNameLeadsElsewhereIsPassedOver) {
  fs.setLeadsElsewhere("ORPHAN1.TIC");
  EXPECT_EQ(run({.logged = true}), 0);
  EXPECT_TRUE(fs.exists("ORPHAN1.TIC"));
  EXPECT_EQ(fs.removed(), (std::vector<std::string>{"ORPHAN2.TIC"}));
  EXPECT_EQ(terminal.output.find("ORPHAN1.TIC"), std::string::npos) << terminal.output;
  EXPECT_TRUE(terminal.output.ends_with("DELETING TIC File ORPHAN2.TIC \r\n"
                                        "  Total Tics          =  4           \r\n"
                                        "  Number Deleted      =  1 \r\n"
                                        "  Number of Tics Kept =  2 \r\n"))
      << terminal.output;
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, deleting\n" + kStamp +
                          "deleted ORPHAN2.TIC\n" + kStamp +
                          "end: 4 TIC files, 1 deleted, 0 too-new, 0 in-use, 0 failed, 3 left, "
                          "status 0\n");
  EXPECT_EQ(terminal.errors, "");
}

// Only the opening tells a file in use: a sharing violation at the deletion itself, after the
// file was opened for it, is a deletion that failed.
TEST_F(OperatorOptions, ASharingViolationAtTheDeletionItselfIsAFailedDeletion) {
  fs.failCall(Request::remove, 1, RequestStatus::failure(dos::kAccessDenied), false,
              dos::kSharingViolation);
  EXPECT_EQ(run({.logged = true}), 1);
  EXPECT_NE(terminal.output.find("DELETING TIC File " + padded("ORPHAN1.TIC")), std::string::npos);
  EXPECT_EQ(terminal.output.find("IN USE"), std::string::npos);
  EXPECT_EQ(terminal.errors, "tiksweep: cannot delete ORPHAN1.TIC: Resource temporarily unavailable\n");
}

TEST_F(OperatorOptions, TheLogHasALinePerDeletionPerFailureAndPerRunEachWrittenAlone) {
  fs.failCall(Request::remove, 1, RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(run({.logged = true}), 1);
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, deleting\n" + kStamp +
                          "failed ORPHAN1.TIC: Permission denied\n" + kStamp +
                          "deleted ORPHAN2.TIC\n" + kStamp +
                          "end: 4 TIC files, 1 deleted, 0 too-new, 0 in-use, 1 failed, 3 left, "
                          "status 1\n");
  EXPECT_EQ(terminal.errors, "tiksweep: cannot delete ORPHAN1.TIC: Permission denied\n");
  // The failed deletion is still shown; the report on standard output is that of any run.
  EXPECT_NE(terminal.output.find("DELETING TIC File " + padded("ORPHAN1.TIC")), std::string::npos);
}

// A TIC file the deletion no longer finds was removed by someone else: logged as gone, no
// failure, not counted.
TEST_F(OperatorOptions, ATicFileGoneBeforeItsDeletionIsLoggedAsGone) {
  fs.failCall(Request::remove, 1, RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(run({.logged = true}), 0);
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, deleting\n" + kStamp +
                          "gone ORPHAN1.TIC\n" + kStamp + "deleted ORPHAN2.TIC\n" + kStamp +
                          "end: 4 TIC files, 1 deleted, 0 too-new, 0 in-use, 0 failed, 2 left, "
                          "status 0\n");
  EXPECT_EQ(terminal.errors, "");
}

TEST_F(OperatorOptions, EveryEndOfARunIsLogged) {
  struct End {
    const char* title;
    void (*setUp)(FakeFileSystem&);
    std::string line;
  } ends[] = {
      {"an empty queue", [](FakeFileSystem& f) { f.erase("Q-1"); },
       "end: 0 TIC files, 0 deleted, 0 too-new, 0 in-use, 0 failed, 0 left, status 0"},
      {"no TIC files",
       [](FakeFileSystem& f) {
         for (const char* n : {"A.TIC", "B.TIC", "ORPHAN1.TIC", "ORPHAN2.TIC"}) f.erase(n);
       },
       "end: 0 TIC files, 0 deleted, 0 too-new, 0 in-use, 0 failed, 0 left, status 0"},
      {"an error stop",
       [](FakeFileSystem& f) {
         f.addFile("Tiksweep.$$$");
         f.setLockedElsewhere("Tiksweep.$$$", true);
       },
       "stopped: 70 Permission denied (Tiksweep.$$$): another run holds the lock on this "
       "directory\n" + std::string(kStamp) +
           "end: 0 TIC files, 0 deleted, 0 too-new, 0 in-use, 0 failed, 0 left, status 1"},
      {"a stop naming a file whose name would clear the screen",
       [](FakeFileSystem& f) { f.addFile("Q-\x1b[2J.X"); },
       "stopped: 64 Bad file name (Q-\\x1B[2J.X)\n" + std::string(kStamp) +
           "end: 0 TIC files, 0 deleted, 0 too-new, 0 in-use, 0 failed, 0 left, status 1"},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.title);
    startAfresh();
    end.setUp(fs);
    ASSERT_FALSE(log.open("run.log").has_value());
    run({.logged = true});
    EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, deleting\n" + kStamp +
                            end.line + "\n");
  }
}

// A report that could not be written is in the log too, before the end it changes.
TEST_F(OperatorOptions, AReportWriteErrorIsLoggedBeforeTheEnd) {
  terminal.failedOutput = true;
  EXPECT_EQ(run({.logged = true}), 1);
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, deleting\n" + kStamp +
                          "deleted ORPHAN1.TIC\n" + kStamp + "deleted ORPHAN2.TIC\n" + kStamp +
                          "failed report: No space left on device\n" + kStamp +
                          "end: 4 TIC files, 2 deleted, 0 too-new, 0 in-use, 0 failed, 2 left, "
                          "status 1\n");
}

TEST_F(OperatorOptions, ALogThatCannotBeWrittenIsSaidOnceAndTheRunGoesOn) {
  ASSERT_FALSE(log.open("run.log").has_value());
  fs.failCall(Request::write, 3, RequestStatus::failure(dos::kAccessDenied), true);
  // Writes: the log's first line, the keep list's one block, then the log's other lines.
  EXPECT_EQ(run({.logged = true}), 1) << "the run went on";
  EXPECT_EQ(fs.removed().size(), 2u);
  EXPECT_EQ(terminal.errors, "tiksweep: cannot write to the log run.log: Permission denied\n");
}

// A disk that fills up takes part of a line and says nothing of it; the line is not written, and
// that is said once, as any other failed write of the log.
TEST_F(OperatorOptions, ALogLineCutShortByAFullDiskIsAFailedWrite) {
  ASSERT_FALSE(log.open("run.log").has_value());
  // Writes: the log's first line, the keep list's one block, then the log's other lines; the
  // disk has room for ten bytes of the third.
  fs.beforeCall(Request::write, 3, [&] {
    fs.setDiskCapacity(fs.contents("run.log").size() + fs.contents("Tiksweep.$$$").size() + 10);
  });
  EXPECT_EQ(run({.logged = true}), 1) << "the run went on";
  EXPECT_EQ(fs.removed().size(), 2u);
  EXPECT_EQ(terminal.errors, "tiksweep: cannot write to the log run.log: the disk is full\n");
  EXPECT_EQ(logged(), std::string(kStamp) + "start: /queue, minimum age 0 s, deleting\n" +
                          std::string(kStamp).substr(0, 10));
}

// Every end that is not a plain success, with its exit status and its one line on standard
// error: the file involved, the message and its number, and why in the operator's words. The
// report on standard output is unchanged by it.
TEST_F(OperatorOptions, EachEndGivesItsStatusAndSaysWhyOnStandardError) {
  struct End {
    const char* title;
    void (*setUp)(FakeFileSystem&, FakeTerminal&);
    int status;
    std::string diagnostic;
  } ends[] = {
      {"another run holds the lock",
       [](FakeFileSystem& f, FakeTerminal&) {
         f.addFile("Tiksweep.$$$");
         f.setLockedElsewhere("Tiksweep.$$$", true);
       },
       1, "Tiksweep.$$$: Permission denied (error 70): another run holds the lock on this directory"},
      {"the keep list is a link",
       [](FakeFileSystem& f, FakeTerminal&) { f.addSymlink("Tiksweep.$$$", "ELSEWHERE"); }, 1,
       "Tiksweep.$$$: Path/File access error (error 75): a symbolic link"},
      {"the keep list has a second name",
       [](FakeFileSystem& f, FakeTerminal&) {
         f.addFile("Tiksweep.$$$");
         f.setLinks("Tiksweep.$$$", 2);
       },
       1, "Tiksweep.$$$: Path/File access error (error 75): 2 links"},
      {"the keep list is a directory",
       [](FakeFileSystem& f, FakeTerminal&) { f.addDirectory("Tiksweep.$$$"); }, 1,
       "Tiksweep.$$$: Path/File access error (error 75): not a regular file"},
      {"a queue file that cannot be read",
       [](FakeFileSystem& f, FakeTerminal&) {
         // Opens: the keep list for its lock (and its creation) and for output, then Q-1.
         f.failCall(Request::open, 3, RequestStatus::failure(dos::kAccessDenied));
       },
       1, "Q-1: Path/File access error (error 75): Permission denied"},
      {"a queue file whose name cannot be kept",
       [](FakeFileSystem& f, FakeTerminal&) { f.addFile("Q-0001.OUTBOUND", "FILE X.TIC\r\n"); },
       1, "Q-0001.OUTBOUND: Bad file name (error 64)"},
      {"a queue file whose name would clear the screen",
       [](FakeFileSystem& f, FakeTerminal&) { f.addFile("Q-\x1b[2J.X", "FILE X.TIC\r\n"); }, 1,
       "Q-\\x1B[2J.X: Bad file name (error 64)"},
      {"a queue that keeps changing",
       [](FakeFileSystem& f, FakeTerminal&) {
         f.addFile("ORPHAN3.TIC");
         // Before each of the three looks at the queue, the clock read that begins it: each
         // time a queue file that keeps one more listed TIC file.
         for (int look = 1; look <= 3; ++look)
           f.beforeCall(Request::touch, 2 * look, [&f, look] {
             f.addFile("Q-" + std::to_string(1 + look),
                       "FILE ORPHAN" + std::to_string(look) + ".TIC\r\n");
           });
       },
       1, "Q-4: Too many files (error 67): the queue kept changing during the run"},
      {"the keep list cut short between the phases",
       [](FakeFileSystem& f, FakeTerminal&) {
         f.beforeCall(Request::open, 4, [&f] { f.addFile("Tiksweep.$$$", "A.TIC"); });
       },
       1, "Tiksweep.$$$: Input past end of file (error 62)"},
      {"the TIC files cannot be searched",
       [](FakeFileSystem& f, FakeTerminal&) {
         f.failCall(Request::findFirst, 3, RequestStatus::failure(dos::kAccessDenied));
       },
       1, "*.TIC: Path/File access error (error 75): Permission denied"},
      {"too many kept names",
       [](FakeFileSystem& f, FakeTerminal&) {
         std::string lines;
         for (int i = 0; i < 5462; ++i) lines += "FILE A.TIC\r\n";
         f.addFile("Q-1", lines);
       },
       1, "Subscript out of range (error 9): more than 5,461 kept names"},
      {"too many TIC files",
       [](FakeFileSystem& f, FakeTerminal&) {
         for (int i = 0; i < 5462; ++i) f.addFile("T" + std::to_string(i) + ".TIC");
       },
       1, "Subscript out of range (error 9): more than 5,461 TIC files"},
      {"too many queue files",
       [](FakeFileSystem& f, FakeTerminal&) {
         for (int i = 0; i < 5462; ++i) f.addFile("Q-" + std::to_string(i));
       },
       1, "Subscript out of range (error 9): more than 5,461 queue files"},
      {"a deletion that fails",
       [](FakeFileSystem& f, FakeTerminal&) {
         f.failCall(Request::remove, 1, RequestStatus::failure(dos::kAccessDenied));
       },
       1, "cannot delete ORPHAN1.TIC: Permission denied"},
      {"a report that cannot be written",
       [](FakeFileSystem&, FakeTerminal& t) { t.failedOutput = true; }, 1,
       "write error on standard output: No space left on device"},
  };
  for (const End& end : ends) {
    SCOPED_TRACE(end.title);
    startAfresh();
    end.setUp(fs, terminal);
    EXPECT_EQ(run(), end.status);
    EXPECT_EQ(terminal.errors, "tiksweep: " + end.diagnostic + "\n");
  }
}

// Standard error on the terminal that shows the full-screen report would write over it; there
// its line waits until the terminal is handed back. Elsewhere (redirected, or beside a plain
// report) it goes at once.
TEST_F(OperatorOptions, DiagnosticsWaitOnlyWhileTheScreenIsDrawnOnTheirTerminal) {
  const struct {
    const char* title;
    bool outputTty;
    Terminal::Size size;
    bool errorOnOutputTerminal;
    bool toldAtOnce;
  } cases[] = {
      {"screen, standard error on it", true, {80, 25}, true, false},
      {"screen, standard error elsewhere", true, {80, 25}, false, true},
      {"plain report on a small terminal, standard error on it", true, {60, 20}, true, true},
      {"redirected", false, {80, 25}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    startAfresh();
    terminal.outputTty = terminal.inputTty = c.outputTty;
    terminal.windowSize = c.size;
    terminal.errorOnOutputTerminal = c.errorOnOutputTerminal;
    fs.addFile("Q-0001.OUTBOUND");
    // What standard error holds when the screen is handed back.
    std::string errorsAtRestore = "-";
    terminal.onRestore = [&] { errorsAtRestore = terminal.errors; };
    EXPECT_EQ(run(), 1);
    EXPECT_EQ(terminal.errors, "tiksweep: Q-0001.OUTBOUND: Bad file name (error 64)\n");
    EXPECT_EQ(errorsAtRestore.empty(), !c.toldAtOnce) << errorsAtRestore;
  }
}

}  // namespace
}  // namespace tiksweep::testing
