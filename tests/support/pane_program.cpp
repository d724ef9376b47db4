/*
 * Runs the program under a shell in a tmux pane and follows it from outside through files in the
 * scratch directory, the terminal device and /proc. The shell writes pid, waits for go and saves
 * unread; programPid, letProgramGo and unreadInput are the other ends of those files. The waits
 * poll every 10 ms and look before they check the clock, so even a zero timeout gives one look.
 */
#include "support/pane_program.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

#include "support/program_run.h"

namespace tiksweep::testing {

std::string paneCommand(const TmuxPane& pane, bool waitForGo) {
  const std::string s = pane.scratch();
  // The path is quoted for the inner shell and again with the whole inner command, so it survives
  // both shells. The exec added below replaces the shell, which is why the number from $$ stays
  // the program's.
  std::string inner = "echo $$ > " + shellQuote(s + "/pid") + "; ulimit -c 0; ";
  if (waitForGo) inner += "while [ ! -e " + shellQuote(s + "/go") + " ]; do sleep 0.02; done; ";
  inner += "exec " + shellQuote(TIKSWEEP_BINARY) + " " + kNoMinimumAge;
  // Leaving line mode lets dd get keys typed without a line end, and min 0 time 1 ends its read
  // after a tenth of a second when nothing is there. The last subshell makes the program's status
  // the result of the whole command.
  return "sh -c " + shellQuote(inner) + "; status=$?; saved=$(stty -g); stty -icanon min 0 time 1; " +
         "dd bs=256 count=1 of=" + shellQuote(s + "/unread") + " 2>/dev/null; stty \"$saved\"; " +
         "(exit $status)";
}

void letProgramGo(const TmuxPane& pane) { std::ofstream(pane.scratch() + "/go").close(); }

int programPid(const TmuxPane& pane) {
  const std::string path = pane.scratch() + "/pid";
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    // The shell makes the file before it writes the number: the number is whole once the
    // line end after it is there.
    std::ifstream file(path);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    if (!text.empty() && text.back() == '\n') return std::atoi(text.c_str());
    if (std::chrono::steady_clock::now() > deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The order matters: output must be stopped before go appears, or the program could draw past the
// point where it is to be held. pid is a parameter because the ASSERT macros need a function
// returning void.
void startHeldRun(TmuxPane& pane, const std::string& workingDirectory, int& pid) {
  pane.start(paneCommand(pane, true), workingDirectory);
  pid = programPid(pane);
  ASSERT_GT(pid, 0);
  setOutputFlow(pane, false);
  letProgramGo(pane);
  ASSERT_TRUE(waitForRunMode(pane, std::chrono::seconds(10)));
}

bool straceRuns() { return runIn(".", "strace -V").status == 0; }

std::string underHeldRequests(const std::string& requests, const std::string& delay) {
  return "env ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=" + requests +
         " -e inject=" + requests + ":delay_enter=" + delay + " ";
}

std::string unreadInput(const TmuxPane& pane) { return runIn(pane.scratch(), "cat unread").out; }

bool waitForRunMode(const TmuxPane& pane, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (ttySettings(pane).find("-isig") != std::string::npos) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// The stop belongs to the terminal, not to this descriptor, so it outlasts the close. O_NOCTTY
// keeps the test from taking the pane's terminal as its controlling one.
void setOutputFlow(const TmuxPane& pane, bool flowing) {
  const std::string tty = pane.format("#{pane_tty}");
  const int descriptor = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(descriptor, 0) << tty;
  ASSERT_EQ(tcflow(descriptor, flowing ? TCOON : TCOOFF), 0);
  close(descriptor);
}

std::string ttySettings(const TmuxPane& pane) {
  return runIn("/", "stty -a -F " + shellQuote(pane.format("#{pane_tty}"))).out;
}

bool waitForUnreadBytes(const TmuxPane& pane, int count, std::chrono::milliseconds timeout) {
  const std::string tty = pane.format("#{pane_tty}");
  const int descriptor = open(tty.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool arrived = false;
  for (;;) {
    int unread = 0;
    // FIONREAD counts the waiting bytes without taking them from the program. In line mode it
    // counts finished lines only, so single keys show up once that mode is off.
    if (ioctl(descriptor, FIONREAD, &unread) == 0 && unread >= count) {
      arrived = true;
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  close(descriptor);
  return arrived;
}

bool waitForKeyWait(int pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (kill(pid, 0) != 0 || processState(pid) == 'Z') return false;
    // A process blocked in a system call shows its number and arguments there; a running one
    // shows "running". Only a read of descriptor 0 that blocks is the wait for a key: a read
    // that finds a key already typed returns at once.
    std::ifstream file("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    std::string firstArgument;
    // For a running process the word there does not parse as a number, so the test is false. The
    // state must also be S, since a process stopped inside the read shows T.
    if (file >> number >> firstArgument && number == SYS_read && firstArgument == "0x0" &&
        processState(pid) == 'S')
      return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

char processState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold a closing one, so the last is
  // sought: in "42 (a) b) S 1" the state is two characters after it. A process that is gone has no
  // such file and gives '?'.
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

// A zombie still answers signal 0, so its state is checked too.
bool waitForEnd(int pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (kill(pid, 0) == 0 && processState(pid) != 'Z') {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool waitForState(int pid, char state, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (processState(pid) != state) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool shows(const ShownCells& cells, const std::string& text) {
  for (int row = 1; row <= static_cast<int>(cells.size()); ++row)
    if (rowText(cells, row).find(text) != std::string::npos) return true;
  return false;
}

void expectHandedBack(TmuxPane& pane) {
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  // Without this, two empty readings would pass as equal settings.
  EXPECT_FALSE(pane.sttyBefore().empty());
  EXPECT_TRUE(pane.cursor().visible);
  EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower}"), "0 24");
  const ShownCell next = pane.probe();
  EXPECT_EQ(next.foreground, -1) << "colours are reset";
  EXPECT_EQ(next.background, -1);
  EXPECT_FALSE(next.blink || next.bold || next.reverse);
}

}  // namespace tiksweep::testing
