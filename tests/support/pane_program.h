// The built program in a tmux pane, watched and held from outside: its process number, the mode
// of its terminal, the terminal's output flow, and what it leaves behind.
//
// A run is held in the middle by stopping the terminal's output (tcflow), which nothing the
// program does can undo: it waits in its first write to the screen until the test lets the
// output go on. Tests call SKIP_WITHOUT_TMUX() first.
#pragma once

#include <chrono>
#include <string>

#include "support/screen_cells.h"
#include "support/tmux_pane.h"

namespace tiksweep::testing {

// The command for the pane: the program under a shell that first writes the program's process
// number (exec keeps it) and, if asked, waits for the file "go" in the pane's scratch directory
// before it starts the program. After the program, whatever is left unread on the terminal is
// saved to the file "unread" there, so a test can see whether keys typed during the run spilled
// into the shell.
std::string paneCommand(const TmuxPane& pane, bool waitForGo);
// Lets a program started by paneCommand(pane, true) begin.
void letProgramGo(const TmuxPane& pane);
// The program's process number; -1 when it was not written within 10 s.
int programPid(const TmuxPane& pane);
// Starts the program on workingDirectory in the pane and holds it at its first screen write,
// after it has taken the terminal: output stopped before the program starts keeps it there, so
// whatever the test does next reaches it while it runs, whatever its speed. Sets pid to the
// program's. Call it under ASSERT_NO_FATAL_FAILURE; the output stays stopped until the test
// lets it flow.
void startHeldRun(TmuxPane& pane, const std::string& workingDirectory, int& pid);
// Whether strace runs here: a test that holds a request up skips without it.
bool straceRuns();
// The words that run the command after them under strace with each of requests (system calls,
// comma-separated) held up by delay ("3s", "1500ms") before it reaches the kernel, so that a
// test sees what the program shows right before the request. The tracer's own output is thrown
// away, and LeakSanitizer, which cannot run under a tracer, is left out. They begin with env, so
// they may follow exec.
std::string underHeldRequests(const std::string& requests, const std::string& delay);
// What the program left unread on its terminal.
std::string unreadInput(const TmuxPane& pane);

// Whether the terminal of the pane is in the run's mode (no signals from keys) within timeout.
bool waitForRunMode(const TmuxPane& pane, std::chrono::milliseconds timeout);
// Stops or restarts the output of the pane's terminal, as a terminal's own flow control would.
void setOutputFlow(const TmuxPane& pane, bool flowing);
// `stty -a` of the pane's terminal now.
std::string ttySettings(const TmuxPane& pane);
// Whether the pane's terminal holds at least count bytes typed and not yet read, within
// timeout. Keys the program takes as signals never get there, so once they have, whatever
// the keys could have done to the program has been done.
bool waitForUnreadBytes(const TmuxPane& pane, int count, std::chrono::milliseconds timeout);
// Whether the process waits in a read of its standard input within timeout: a key typed from
// then on is the one it reads. False at once when the process has ended.
bool waitForKeyWait(int pid, std::chrono::milliseconds timeout);

// The process's state letter from /proc: 'T' while it is stopped.
char processState(int pid);
// Whether the process is gone (or only waits to be reaped) within timeout.
bool waitForEnd(int pid, std::chrono::milliseconds timeout);
bool waitForState(int pid, char state, std::chrono::milliseconds timeout);

// Whether text stands anywhere on the screen.
bool shows(const ShownCells& cells, const std::string& text);

// Expects the terminal as the program found it, after the program ended: the same settings, the
// cursor shown, no scroll region, default colours for what comes next.
void expectHandedBack(TmuxPane& pane);

}  // namespace tiksweep::testing
