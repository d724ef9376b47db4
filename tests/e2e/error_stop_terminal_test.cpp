// The error stop on a real terminal. The program itself has no failing step yet that a test can
// provoke, so a child run of this test binary stands in for it: it draws on the real terminal
// through the real platform, fails, and ends through the error stop.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "console/console.h"
#include "console/console_state.h"
#include "console/error_stop.h"
#include "console/sequential_files.h"
#include "platform/posix_terminal.h"
#include "support/fake_file_system.h"
#include "support/program_run.h"
#include "support/tmux_pane.h"

namespace tiksweep {
namespace {

using testing::ScratchDir;
using testing::shellQuote;
using testing::TmuxPane;

constexpr char kChildVariable[] = "TIKSWEEP_ERROR_STOP_CHILD";
const RunError kFailure(53, Location{0x1234, 0x0056});
const std::string kReportLine = "File not found in module TIKSWEEP at address 1234:0056";

// The child: run only when a test below starts it.
TEST(ErrorStopChild, DISABLED_FailsOnTheRealTerminal) {
  const char* pidFile = std::getenv(kChildVariable);
  if (pidFile == nullptr) GTEST_SKIP() << "runs only as the child of the error stop tests";
  PosixTerminal terminal;
  testing::FakeFileSystem fileSystem;
  OpenFileTable files(fileSystem);
  Console console(terminal);
  consoleSetColors(console, 15, 1);
  consoleClear(console);
  consoleWrite(console, "child ready", true);
  std::ofstream(pidFile) << getpid() << "\n";
  // Time for the test to type a key that the error stop must drop.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  const int status = errorStop(console, files, kFailure);
  // The child stands in for main and ends here, so that the test framework writes nothing more
  // onto the terminal under test.
  std::_Exit(status);
}

std::string childCommand(const std::string& pidFile) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  return std::string(kChildVariable) + "=" + shellQuote(pidFile) + " " + shellQuote(self) +
         " --gtest_also_run_disabled_tests --gtest_filter=ErrorStopChild.*";
}

bool shows(const testing::ShownCells& cells, const std::string& text) {
  for (int row = 1; row <= static_cast<int>(cells.size()); ++row)
    if (testing::rowText(cells, row).find(text) != std::string::npos) return true;
  return false;
}

TEST(ErrorStopAtTheTerminal, WaitsForOneKeyTypedAfterThePromptAndEndsWithStatus1) {
  // Interrupt, quit and suspend keys during the run give no signal either: the run goes on to
  // its own end.
  SKIP_WITHOUT_TMUX();
  ScratchDir directory;
  TmuxPane pane(80, 25);
  pane.start(childCommand(directory.file("pid")), directory.path());
  ASSERT_TRUE(pane.waitForText("child ready"));
  pane.typeText("Q");  // typed during the run: dropped, never echoed
  for (const char* key : {"C-c", "C-\\", "C-z"}) pane.pressKey(key);
  ASSERT_TRUE(pane.waitForText("Hit any key to return to system"));
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  EXPECT_FALSE(pane.exited()) << "a key typed before the prompt must not end the wait";
  pane.typeText("Z");
  ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10)));
  EXPECT_EQ(pane.exitStatus(), 1);

  const testing::ShownCells cells = pane.capture();
  EXPECT_EQ(testing::rowText(cells, 1, 1, 11), "child ready");
  EXPECT_EQ(testing::rowText(cells, 3, 1, 54), kReportLine);
  EXPECT_EQ(testing::rowText(cells, 4, 1, 80), std::string(80, ' '));
  EXPECT_EQ(testing::rowText(cells, 5, 1, 31), "Hit any key to return to system");
  EXPECT_FALSE(shows(cells, "Q") || shows(cells, "Z")) << "keys are not echoed";
  EXPECT_EQ(cells[2][0].background, 4) << "the report keeps the run's colours";
  const testing::PaneCursor cursor = pane.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 6);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  EXPECT_EQ(pane.probe().background, -1) << "colours are reset";
}

TEST(ErrorStopAtTheTerminal, DoesNotWaitWhenInputOrOutputIsRedirected) {
  SKIP_WITHOUT_TMUX();
  for (const char* redirect : {" < /dev/null", " > report.txt"}) {
    ScratchDir directory;
    TmuxPane pane(80, 25);
    pane.start(childCommand(directory.file("pid")) + redirect, directory.path());
    ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(15))) << redirect;
    EXPECT_EQ(pane.exitStatus(), 1) << redirect;
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore()) << redirect;
    EXPECT_TRUE(pane.cursor().visible) << redirect;
    if (std::string(redirect).find('>') != std::string::npos) {
      const std::string report = directory.read("report.txt");
      EXPECT_NE(report.find(errorReport(kFailure)), std::string::npos) << report;
      EXPECT_EQ(report.find("Hit any key"), std::string::npos);
    } else {
      EXPECT_TRUE(shows(pane.capture(), kReportLine));
      EXPECT_FALSE(shows(pane.capture(), "Hit any key"));
    }
  }
}

TEST(ErrorStopAtTheTerminal, ATerminationSignalDuringTheWaitHandsTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  for (const int signal : {SIGTERM, SIGHUP}) {
    ScratchDir directory;
    TmuxPane pane(80, 25);
    pane.start(childCommand(directory.file("pid")), directory.path());
    ASSERT_TRUE(pane.waitForText("Hit any key to return to system"));
    const int pid = std::atoi(directory.read("pid").c_str());
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, signal), 0);
    ASSERT_TRUE(pane.waitForExit(std::chrono::seconds(10)));
    EXPECT_EQ(pane.exitStatus(), 128 + signal) << "the signal still ends the process";
    EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
    const testing::PaneCursor cursor = pane.cursor();
    EXPECT_TRUE(cursor.visible);
    EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower}"), "0 24");
    const testing::ShownCell next = pane.probe();
    EXPECT_EQ(next.foreground, -1);
    EXPECT_EQ(next.background, -1);
  }
}

}  // namespace
}  // namespace tiksweep
