// A real terminal for end-to-end tests: a detached tmux session of a chosen size on a socket of
// its own (never a user's tmux server), running one command, read back cell by cell.
//
// start() runs the command through a small wrapper in the pane: it records `stty -a` before and
// after the command and the command's exit status, then leaves the pane exactly as the command
// left it until probe() asks it to print one character at the cursor, which shows the colours
// the terminal was left with. Tests call SKIP_WITHOUT_TMUX() first.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "support/screen_cells.h"

namespace tiksweep::testing {

struct PaneCursor {
  int row = 0;  // 1-based
  int column = 0;
  bool visible = false;
};

class TmuxPane {
 public:
  // Empty when tmux can be used here, else why not.
  static std::string unavailableReason();

  TmuxPane(int columns, int rows);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // Runs command (a shell command line, with LC_ALL=C.UTF-8) in workingDirectory.
  void start(const std::string& command, const std::string& workingDirectory);
  // Whether the command ended within timeout.
  bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(30));
  bool exited() const;
  // The command's exit status; -1 while it runs.
  int exitStatus() const;
  // Whether text appears anywhere on the screen within timeout.
  bool waitForText(std::string_view text,
                   std::chrono::milliseconds timeout = std::chrono::seconds(30));
  // Types keys as they are (tmux send-keys -l).
  void typeText(const std::string& keys);
  // Presses one key by its tmux name ("C-c", "Enter", "F1").
  void pressKey(const std::string& name);

  ShownCells capture() const;
  PaneCursor cursor() const;
  // A tmux format of the pane, e.g. "#{scroll_region_upper}".
  std::string format(const std::string& format) const;
  std::string sttyBefore() const;
  std::string sttyAfter() const;
  // After the command ended: prints "X" at the terminal's cursor and gives that cell, which
  // shows the colours the terminal was left with.
  ShownCell probe();

  // A scratch directory of this pane, removed with it.
  const std::string& scratch() const { return scratch_; }

 private:
  std::string tmux(const std::string& arguments) const;

  int columns_;
  int rows_;
  std::string scratch_;
  std::string socket_;
  bool started_ = false;
};

// Parses capture-pane -e -p -N output into rows x columns cells.
ShownCells parseCapture(std::string_view captured, int columns, int rows);

}  // namespace tiksweep::testing

#define SKIP_WITHOUT_TMUX()                                                              \
  do {                                                                                   \
    const std::string tmuxMissing = ::tiksweep::testing::TmuxPane::unavailableReason(); \
    if (!tmuxMissing.empty()) GTEST_SKIP() << tmuxMissing;                              \
  } while (false)
