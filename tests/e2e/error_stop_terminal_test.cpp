// The error stop of the built program on a real terminal (tmux). A keep list that is a symbolic
// link stops the run right after the banner, before anything is touched. At a terminal the stop
// shows its report, asks for a key, drops what was typed before it asked, and ends with status 1
// on the first key after, whichever key: Ctrl-C and Ctrl-\ give no signal then; the line for
// standard error comes after that. With input or output redirected, or where nobody at the
// terminal can answer for this process, it does not wait. (A termination or stop signal during
// the wait: terminal_signals_test.cpp.)
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "support/expected_report.h"
#include "support/pane_program.h"
#include "support/program_run.h"
#include "support/tmux_pane.h"

namespace tiksweep {
namespace {

using testing::ScratchDir;
using testing::shellQuote;
using testing::shows;
using testing::TmuxPane;

const std::string kReportStart = "Path/File access error in module TIKSWEEP at address ";

void makeErrorStopDirectory(const ScratchDir& dir) {
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("ORPHAN.TIC", "o");
  dir.makeSymlink("Tiksweep.$$$", "elsewhere");
}

struct Key {
  const char* title;
  const char* keys;
  bool named;  // a tmux key name ("C-c"), else text typed as it is
};

TEST(ErrorStopAtTheTerminal, WaitsForOneKeyTypedAfterThePromptAndEndsWithStatus1) {
  SKIP_WITHOUT_TMUX();
  const Key kKeys[] = {{"a letter", "q", false}, {"Ctrl-C", "C-c", true}, {"Ctrl-\\", "C-\\", true}};
  for (const Key& key : kKeys) {
    SCOPED_TRACE(key.title);
    ScratchDir dir;
    makeErrorStopDirectory(dir);
    TmuxPane pane(80, 25);
    // Held at its first write to the screen, after it took the terminal: these keys come while
    // the run goes on, before the stop asks for one.
    int pid = -1;
    ASSERT_NO_FATAL_FAILURE(testing::startHeldRun(pane, dir.path(), pid));
    pane.typeText("typed during the run");
    for (const char* interrupt : {"C-c", "C-\\", "C-z"}) pane.pressKey(interrupt);
    testing::setOutputFlow(pane, true);

    ASSERT_TRUE(pane.waitForText("Hit any key to return to system"));
    // A read that found a key typed before the prompt would return at once: a wait that blocks
    // proves they were dropped.
    EXPECT_TRUE(testing::waitForKeyWait(pid, std::chrono::seconds(20)))
        << "a key typed before the prompt must not end the wait";
    EXPECT_FALSE(pane.exited()) << "a key typed before the prompt must not end the wait";
    const testing::ShownCells waiting = pane.capture();
    // Row 4 is where the banner left the cursor: the report begins on a line of its own, in
    // the run's colours, and the prompt follows after an empty line.
    EXPECT_EQ(testing::rowText(waiting, 5, 1, 53), kReportStart);
    EXPECT_EQ(waiting[4][0].background, 4);
    EXPECT_EQ(testing::rowText(waiting, 6), std::string(80, ' '));
    EXPECT_EQ(testing::rowText(waiting, 7, 1, 31), "Hit any key to return to system");
    EXPECT_FALSE(shows(waiting, "typed")) << "keys are not echoed";

    key.named ? pane.pressKey(key.keys) : pane.typeText(key.keys);
    ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10)));
    EXPECT_EQ(pane.exitStatus(), 1) << "ended as by any key, not by a signal";
    // Standard error is this terminal too: its line waited until the terminal was handed back.
    EXPECT_EQ(testing::rowText(pane.capture(), 8, 1, 74),
              "tiksweep: Tiksweep.$$$: Path/File access error (error 75): a symbolic link");
    const testing::PaneCursor cursor = pane.cursor();
    EXPECT_EQ(cursor.row, 9);
    EXPECT_EQ(cursor.column, 1);
    testing::expectHandedBack(pane);
    EXPECT_EQ(testing::unreadInput(pane), "") << "nothing typed is left for the shell";
    EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
    EXPECT_FALSE(dir.exists("elsewhere"));
  }
}

// A run that stopped waits for a key with every file closed and the lock given up, so a
// scheduled run that comes meanwhile is not turned away.
TEST(ErrorStopAtTheTerminal, AnotherRunCanWorkWhileTheStopWaitsForItsKey) {
  SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("Q-0001.OUTBOUND", "FILE B.TIC\r\n");  // no slot can carry its name: a stop
  dir.write("A.TIC", "a");
  dir.write("ORPHAN.TIC", "o");
  TmuxPane pane(80, 25);
  pane.start(testing::paneCommand(pane, false), dir.path());
  const int pid = testing::programPid(pane);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pane.waitForText("Hit any key to return to system"));
  std::filesystem::remove(dir.file("Q-0001.OUTBOUND"));
  const testing::ProgramResult second = testing::runBinary(dir.path(), {.arguments = {testing::kNoMinimumAge}});
  EXPECT_EQ(second.exitStatus, 0) << second.output;
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
  EXPECT_FALSE(pane.exited());
  // A key typed during the pause before the wait would be dropped.
  ASSERT_TRUE(testing::waitForKeyWait(pid, std::chrono::seconds(20)));
  pane.typeText("q");
  ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10)));
  EXPECT_EQ(pane.exitStatus(), 1);
  testing::expectHandedBack(pane);
}

TEST(ErrorStopAtTheTerminal, DoesNotWaitWhenInputOrOutputIsRedirected) {
  SKIP_WITHOUT_TMUX();
  for (const char* redirect : {" < /dev/null", " > report.txt"}) {
    SCOPED_TRACE(redirect);
    ScratchDir dir;
    makeErrorStopDirectory(dir);
    TmuxPane pane(80, 25);
    pane.start(shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge + redirect, dir.path());
    ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(15)));
    EXPECT_EQ(pane.exitStatus(), 1);
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
    EXPECT_TRUE(pane.cursor().visible);
    if (std::string(redirect).find('>') != std::string::npos) {
      // The report is the last line, after the banner: "XXXX:XXXX" and the line end follow.
      const std::string report = dir.read("report.txt");
      EXPECT_EQ(report.rfind(testing::streamBanner() + "\r\n" + kReportStart, 0), 0u) << report;
      EXPECT_EQ(report.size(), testing::streamBanner().size() + 2 + kReportStart.size() + 9 + 2)
          << report;
    } else {
      EXPECT_TRUE(shows(pane.capture(), kReportStart));
      EXPECT_FALSE(shows(pane.capture(), "Hit any key"));
    }
  }
}

// Standard input and output both the terminal, yet nobody there can answer for this process:
// a job in the background of an interactive shell (the key would belong to the foreground),
// and a process in a session of its own, for which the terminal is not the controlling one.
// The stop shows its report and ends at once, with the terminal as it was.
TEST(ErrorStopAtTheTerminal, DoesNotWaitOutsideTheTerminalsForegroundProcessGroup) {
  SKIP_WITHOUT_TMUX();
  const std::string program = shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge;
  struct Start {
    const char* title;
    std::string command;
  };
  const Start kStarts[] = {
      // Job control on, so the run gets a process group of its own in the background.
      {"in the background", "sh -mc " + shellQuote(program + " & wait $!")},
      {"in a session of its own", "setsid -w " + program},
  };
  for (const Start& start : kStarts) {
    SCOPED_TRACE(start.title);
    ScratchDir dir;
    makeErrorStopDirectory(dir);
    TmuxPane pane(80, 25);
    pane.start(start.command, dir.path());
    ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10))) << "it waited for a key";
    EXPECT_EQ(pane.exitStatus(), 1);
    EXPECT_TRUE(shows(pane.capture(), kReportStart));
    EXPECT_FALSE(shows(pane.capture(), "Hit any key"));
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
    EXPECT_TRUE(pane.cursor().visible);
    EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
  }
}

}  // namespace
}  // namespace tiksweep
