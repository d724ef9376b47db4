// Interrupt keys and signals against the built program in a real terminal (tmux). While the run
// holds the terminal, Ctrl-C, Ctrl-\ and Ctrl-Z are keys, not signals: they do not stop the run,
// and what was typed never reaches the shell afterwards; Ctrl-S does not freeze it. (At the error
// stop's wait they are the key it waits for: error_stop_terminal_test.cpp.) A termination signal
// still ends the program, by that signal, with the terminal handed back (settings, cursor,
// colours, scroll region), even when the terminal's output is stopped; a stop signal hands the
// terminal back for the time of the stop. A run started in the background leaves the terminal
// alone.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "support/pane_program.h"
#include "support/program_run.h"
#include "support/tmux_pane.h"

namespace tiksweep {
namespace {

using testing::expectHandedBack;
using testing::paneCommand;
using testing::processState;
using testing::programPid;
using testing::ScratchDir;
using testing::setOutputFlow;
using testing::shellQuote;
using testing::shows;
using testing::startHeldRun;
using testing::TmuxPane;
using testing::ttySettings;
using testing::waitForRunMode;

// Every case runs the program in a real terminal.
class TerminalSignals : public ::testing::Test {
 protected:
  void SetUp() override { SKIP_WITHOUT_TMUX(); }
};

// A queue that keeps KEEP.TIC, beside an orphan.
void makeRunDirectory(const ScratchDir& dir) {
  dir.write("Q-1", "FILE KEEP.TIC\r\n");
  dir.write("KEEP.TIC", "k");
  dir.write("ORPHAN.TIC", "o");
}

TEST_F(TerminalSignals, InterruptKeysDuringARunAreKeysAndTheRunEndsNormally) {
  ScratchDir dir;
  makeRunDirectory(dir);
  TmuxPane pane(80, 25);
  int pid = -1;
  ASSERT_NO_FATAL_FAILURE(startHeldRun(pane, dir.path(), pid));
  const std::string typed = "typed during the run";
  for (const char* key : {"C-c", "C-\\", "C-z"}) pane.pressKey(key);
  pane.typeText(typed);
  // A key the terminal took for a signal would never be left unread on it: once all are, any
  // harm they could do is done.
  EXPECT_TRUE(testing::waitForUnreadBytes(pane, 3 + static_cast<int>(typed.size()),
                                          std::chrono::seconds(20)))
      << "the interrupt keys must reach the terminal as keys";
  EXPECT_FALSE(pane.exited()) << "the run must still be held at its first write";
  EXPECT_EQ(kill(pid, 0), 0) << "no key may end or stop the run";
  EXPECT_NE(processState(pid), 'T');
  setOutputFlow(pane, true);

  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);
  const testing::ShownCells cells = pane.capture();
  EXPECT_EQ(testing::rowText(cells, 14, 21, 47), "  Number of Tics Kept =  1 ");
  EXPECT_FALSE(shows(cells, "typed")) << "keys are not echoed";
  EXPECT_EQ(pane.cursor().row, 15);
  EXPECT_EQ(pane.cursor().column, 1);
  expectHandedBack(pane);
  EXPECT_EQ(testing::unreadInput(pane), "")
      << "keys typed during the run are dropped, not left for the shell";
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
}

// Ctrl-S typed before the run: with the terminal's flow control on, it stops the output, and the
// run would hang in its first write for as long as nobody typed Ctrl-Q. (One typed during the
// run is a key like any other, but a test cannot tell when the run has ended.)
TEST_F(TerminalSignals, ControlSFreezesNothing) {
  ScratchDir dir;
  makeRunDirectory(dir);
  TmuxPane pane(80, 25);
  pane.start(paneCommand(pane, true), dir.path());
  ASSERT_GT(programPid(pane), 0);
  pane.pressKey("C-s");
  testing::letProgramGo(pane);
  ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10))) << "frozen by Ctrl-S";
  EXPECT_EQ(pane.exitStatus(), 0);
  EXPECT_EQ(testing::rowText(pane.capture(), 14, 21, 47), "  Number of Tics Kept =  1 ");
  expectHandedBack(pane);
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
}

// The run waits in a write to a terminal whose output is stopped; a termination signal must
// end it all the same, without waiting on that terminal to write its own restore bytes.
TEST_F(TerminalSignals, ATerminationSignalEndsARunHeldByStoppedOutput) {
  ScratchDir dir;
  makeRunDirectory(dir);
  TmuxPane pane(80, 25);
  int pid = -1;
  ASSERT_NO_FATAL_FAILURE(startHeldRun(pane, dir.path(), pid));
  pane.pressKey("C-s");
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(testing::waitForEnd(pid, std::chrono::seconds(10))) << "the program hangs in its signal handler";
  setOutputFlow(pane, true);
  ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10)));
  EXPECT_EQ(pane.exitStatus(), 128 + SIGTERM);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
}

// A stop signal from outside (kill -TSTP) gives the terminal back for the time of the stop, as
// a full-screen program does, and takes it again when the shell continues the program (fg).
TEST_F(TerminalSignals, AStopSignalHandsTheTerminalBackUntilTheProgramIsContinued) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.makeSymlink("Tiksweep.$$$", "elsewhere");  // stops the run: the error stop waits
  TmuxPane pane(80, 25);
  // A shell with job control, as at a prompt: the stopped program is its job, which it continues
  // with fg once the test says so. (Without one, the system would drop the stop signal.)
  const std::string s = pane.scratch();
  const std::string program =
      "sh -c " + shellQuote("echo $$ > " + shellQuote(s + "/pid") + "; exec " +
                            shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge);
  const std::string job = program + "; status=$?; while [ $status -eq " +
                          std::to_string(128 + SIGTSTP) + " ]; do while [ ! -e " +
                          shellQuote(s + "/continue") + " ]; do sleep 0.02; done; fg >/dev/null;" +
                          " status=$?; done; exit $status";
  pane.start("bash -mc " + shellQuote(job), dir.path());
  const int pid = programPid(pane);
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(pane.waitForText("Hit any key to return to system"));
  const std::string inRunMode = ttySettings(pane);
  EXPECT_NE(inRunMode.find("-isig"), std::string::npos);
  EXPECT_NE(inRunMode.find("-ixon"), std::string::npos);

  ASSERT_EQ(kill(pid, SIGTSTP), 0);
  ASSERT_TRUE(testing::waitForState(pid, 'T', std::chrono::seconds(10)));
  EXPECT_EQ(ttySettings(pane), pane.sttyBefore()) << "handed back while stopped";
  EXPECT_TRUE(pane.cursor().visible);

  std::ofstream(s + "/continue").close();
  ASSERT_TRUE(waitForRunMode(pane, std::chrono::seconds(10)));
  EXPECT_NE(processState(pid), 'T');
  // The key must come once the continued program reads again, not while it is retaking the
  // terminal.
  ASSERT_TRUE(testing::waitForKeyWait(pid, std::chrono::seconds(20)));
  pane.typeText("k");
  ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10)));
  EXPECT_EQ(pane.exitStatus(), 1);
  expectHandedBack(pane);
}

// Started in the background of an interactive shell, the run may not change the terminal (it
// would be stopped for trying): it writes the plain report and never waits for a key.
TEST_F(TerminalSignals, ARunStartedInTheBackgroundWritesPlainLinesAndLeavesTheTerminalAlone) {
  for (const bool errorStop : {false, true}) {
    SCOPED_TRACE(errorStop ? "error stop" : "normal end");
    ScratchDir dir;
    makeRunDirectory(dir);
    if (errorStop) dir.makeSymlink("Tiksweep.$$$", "elsewhere");
    TmuxPane pane(80, 25);
    // Job control on, so the run gets a process group of its own in the background.
    pane.start("sh -mc " + shellQuote(shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge +
                                      " & wait $!"),
               dir.path());
    ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10))) << "stopped in the background";
    EXPECT_EQ(pane.exitStatus(), errorStop ? 1 : 0);
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
    const testing::ShownCells cells = pane.capture();
    EXPECT_TRUE(shows(cells, errorStop ? "Path/File access error in module TIKSWEEP"
                                       : "  Number of Tics Kept =  1"));
    EXPECT_FALSE(shows(cells, "Hit any key"));
    EXPECT_EQ(cells[0][0].background, -1) << "no colours: the plain report";
    EXPECT_EQ(dir.exists("ORPHAN.TIC"), errorStop);
  }
}

// A keep list that is a symbolic link stops the run, and the error stop waits for a key.
void makeErrorStopDirectory(const ScratchDir& dir) {
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("ORPHAN.TIC", "o");
  dir.makeSymlink("Tiksweep.$$$", "elsewhere");
}

TEST_F(TerminalSignals, TerminationSignalAtTheErrorStopsWaitEndsByItWithTheTerminalHandedBack) {
  for (const int signal : {SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(strsignal(signal));
    ScratchDir dir;
    makeErrorStopDirectory(dir);
    TmuxPane pane(80, 25);
    pane.start(paneCommand(pane, false), dir.path());
    const int pid = programPid(pane);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(pane.waitForText("Hit any key to return to system"));
    ASSERT_EQ(kill(pid, signal), 0);
    ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10)));
    EXPECT_EQ(pane.exitStatus(), 128 + signal) << "the signal still ends the process";
    // The report's cursor stood at the start of the row below its last line: the handler puts
    // it there, though no frame since that line has sent it.
    EXPECT_EQ(pane.cursor().row, 8);
    EXPECT_EQ(pane.cursor().column, 1);
    expectHandedBack(pane);
    EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
  }
}

// The hidden cursor's place is sent only with the next frame that draws, so a signal that
// ends the run between two frames must still leave the cursor where the report stopped, below
// its last line, not behind the last cell drawn.
TEST_F(TerminalSignals, ATerminationSignalBetweenFramesLeavesTheCursorWhereTheReportStopped) {
  if (!testing::straceRuns()) GTEST_SKIP() << "no strace";
  ScratchDir dir;
  makeRunDirectory(dir);
  TmuxPane pane(80, 25);
  // The deletion is held up, so the run waits right after the frame of its DELETING line; the
  // signal ends it as soon as the held request returns.
  const std::string s = pane.scratch();
  pane.start("sh -c " + shellQuote("echo $$ > " + shellQuote(s + "/pid") + "; exec " +
                                   testing::underHeldRequests("unlink,unlinkat", "3s") +
                                   shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge),
             dir.path());
  const int tracer = programPid(pane);
  ASSERT_GT(tracer, 0);
  ASSERT_TRUE(pane.waitForText("DELETING TIC File ORPHAN.TIC"));
  const std::string path =
      "/proc/" + std::to_string(tracer) + "/task/" + std::to_string(tracer) + "/children";
  const int program = std::atoi(testing::runIn(s, "cat " + shellQuote(path)).out.c_str());
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGTERM), 0);
  ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(20)));
  // The shell's word for the signal lands where the handler left the cursor.
  EXPECT_EQ(testing::rowText(pane.capture(), 13, 1, 10), "Terminated");
  EXPECT_EQ(testing::rowText(pane.capture(), 12, 21, 48), "DELETING TIC File ORPHAN.TIC");
  EXPECT_TRUE(pane.cursor().visible);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
}

}  // namespace
}  // namespace tiksweep
