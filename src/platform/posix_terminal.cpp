#include "platform/posix_terminal.h"
#include "platform/standard_error.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <string>

namespace tiksweep {

namespace {

// The termination signals, then the stop and continue signals.
constexpr int kHandledSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT, SIGTSTP, SIGCONT};
constexpr std::size_t kRestoreBytesKept = 64;
constexpr long kPauseNanoseconds = 250'000'000;

// Everything the signal handlers need, filled in before they are installed. This is the
// program's one mutable global: a signal handler can reach nothing else.
struct SignalRestore {
  volatile sig_atomic_t armed = 0;
  volatile sig_atomic_t resumed = 0;
  int descriptor = -1;
  termios saved{};
  termios runMode{};
  // The screen's restore bytes, in two copies: the run changes the one the handlers do not
  // read, then points them at it, so a handler never sees half of a change.
  char bytes[2][kRestoreBytesKept] = {};
  std::size_t length[2] = {};
  volatile sig_atomic_t current = 0;
  struct sigaction previous[std::size(kHandledSignals)] = {};
};
SignalRestore signalRestore;

bool inForegroundOf(int descriptor) {
  // A terminal that is not this process's controlling terminal never stops it for a change.
  const pid_t group = tcgetpgrp(descriptor);
  return group == -1 || group == getpgrp();
}

// Writes what it can of the restore bytes without waiting: a terminal whose output is stopped
// (by flow control, or a full pane nobody reads) must never keep the process from putting the
// settings back and ending. Only async-signal-safe calls.
void writeWithoutWaiting(int descriptor, const char* bytes, std::size_t length) {
  const int flags = fcntl(descriptor, F_GETFL);
  if (flags == -1) return;
  if (fcntl(descriptor, F_SETFL, flags | O_NONBLOCK) == -1) return;
  while (length > 0) {
    const ssize_t n = write(descriptor, bytes, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // nothing more can be done for the screen; the settings still go back
    bytes += n;
    length -= static_cast<std::size_t>(n);
  }
  // The flag belongs to the open file, which the shell shares: it must not stay set.
  fcntl(descriptor, F_SETFL, flags);
}

// The screen's restore bytes, then the saved settings with the typed keys dropped. TCSANOW, not
// TCSAFLUSH: that would wait for the output to drain, and a stopped terminal would never let
// it.
void handBack() {
  const int current = signalRestore.current;
  writeWithoutWaiting(signalRestore.descriptor, signalRestore.bytes[current],
                      signalRestore.length[current]);
  tcflush(signalRestore.descriptor, TCIFLUSH);
  tcsetattr(signalRestore.descriptor, TCSANOW, &signalRestore.saved);
}

extern "C" void restoreAndEnd(int signalNumber) {
  if (signalRestore.armed) handBack();
  // The signal is blocked while this handler runs, so the raised one is delivered, with the
  // default action, as soon as the handler returns.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

void takeRunModeBack() {
  // In the background now, a change would stop the process again; the run goes on as it is.
  if (signalRestore.armed && inForegroundOf(signalRestore.descriptor)) {
    tcsetattr(signalRestore.descriptor, TCSANOW, &signalRestore.runMode);
    signalRestore.resumed = 1;
  }
}

extern "C" void restoreAndStop(int) {
  const int savedErrno = errno;
  if (signalRestore.armed) handBack();
  // Stop for real, by the default action, right here; SIGCONT continues after the raise.
  struct sigaction stopping {};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  struct sigaction ours;
  sigaction(SIGTSTP, &stopping, &ours);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(SIGTSTP);
  sigaction(SIGTSTP, &ours, nullptr);
  // Continued, or never stopped at all: the system drops a stop signal for a process that no
  // shell could continue (an orphaned process group). Either way the run goes on, in run mode.
  takeRunModeBack();
  errno = savedErrno;
}

extern "C" void resumeRunMode(int) {
  const int savedErrno = errno;
  takeRunModeBack();
  errno = savedErrno;
}

void publishRestoreBytes(std::string_view bytes) {
  const int next = 1 - signalRestore.current;
  signalRestore.length[next] = std::min(bytes.size(), kRestoreBytesKept);
  std::copy_n(bytes.data(), signalRestore.length[next], signalRestore.bytes[next]);
  // The copy is complete before a handler can be pointed at it.
  std::atomic_signal_fence(std::memory_order_release);
  signalRestore.current = next;
}

bool isTerminal(int descriptor) { return isatty(descriptor) == 1; }

int setAttributes(int descriptor, int when, const termios& settings) {
  int result;
  do {
    result = tcsetattr(descriptor, when, &settings);
  } while (result != 0 && errno == EINTR);
  return result;
}

bool namesUtf8(std::string value) {
  std::transform(value.begin(), value.end(), value.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return value.find("utf-8") != std::string::npos || value.find("utf8") != std::string::npos;
}

}  // namespace

PosixTerminal::PosixTerminal() {
  // A write to a closed pipe must fail with EPIPE instead of killing the run, and a file that
  // reaches the file-size limit must show as a short write instead of a SIGXFSZ death.
  signal(SIGPIPE, SIG_IGN);
  signal(SIGXFSZ, SIG_IGN);
}

PosixTerminal::~PosixTerminal() { restoreMode(); }

// A standard stream stays the file it is for the whole run, so each is asked about once.
bool PosixTerminal::streamIsTerminal(int descriptor) {
  std::optional<bool>& known = streamIsTerminal_[descriptor];
  if (!known) known = isTerminal(descriptor);
  return *known;
}

bool PosixTerminal::outputIsTerminal() { return streamIsTerminal(STDOUT_FILENO); }

bool PosixTerminal::inputIsTerminal() { return streamIsTerminal(STDIN_FILENO); }

bool PosixTerminal::inForeground() { return inForegroundOf(STDOUT_FILENO); }

bool PosixTerminal::canDrawScreen() {
  const char* term = getenv("TERM");
  return term != nullptr && term[0] != '\0' && strcmp(term, "dumb") != 0;
}

Terminal::Size PosixTerminal::size() {
  winsize window{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &window) != 0) return {};
  return {window.ws_col, window.ws_row};
}

// The locale variables are read the way setlocale would pick among them, without calling it:
// a UTF-8 locale that is named but not installed still means the terminal shows UTF-8.
bool PosixTerminal::localeIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = getenv(name);
    if (value != nullptr && value[0] != '\0') return namesUtf8(value);
  }
  return false;
}

namespace {

bool writeAll(int descriptor, std::string_view bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  errno = 0;
  while (left > 0) {
    const ssize_t n = write(descriptor, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool PosixTerminal::writeOutput(std::string_view bytes) {
  // Standard output closed when the program started: the file platform put /dev/null in its
  // place, opened close-on-exec, which no inherited descriptor can be. Nothing written there
  // reaches anyone, so it is no more written than to a full disk.
  if (!outputChecked_) {
    outputChecked_ = true;
    const int flags = ::fcntl(STDOUT_FILENO, F_GETFD);
    outputClosed_ = flags != -1 && (flags & FD_CLOEXEC) != 0;
    if (outputClosed_) outputFailure_ = "Bad file descriptor";
  }
  if (outputClosed_) return false;
  if (writeAll(STDOUT_FILENO, bytes)) return true;
  if (outputFailure_.empty()) {
    // A write that took nothing set no errno.
    char buffer[256];
    outputFailure_ = errno != 0 ? ::strerror_r(errno, buffer, sizeof buffer)
                                : "the output takes no more";
  }
  return false;
}

std::string PosixTerminal::outputFailure() { return outputFailure_; }

bool PosixTerminal::writeError(std::string_view bytes) { return writeAll(STDERR_FILENO, bytes); }

bool writeTextToStandardError(std::string_view text) { return writeAll(STDERR_FILENO, text); }

bool PosixTerminal::errorIsOutputTerminal() {
  if (!streamIsTerminal(STDOUT_FILENO) || !streamIsTerminal(STDERR_FILENO)) return false;
  struct stat output, error;
  return fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &error) == 0 &&
         output.st_rdev == error.st_rdev;
}

void PosixTerminal::startScreen(int width, int) {
  const char* noColor = getenv("NO_COLOR");
  screen_.emplace(width, localeIsUtf8(), noColor == nullptr || noColor[0] == '\0');
}

void PosixTerminal::scrollRows(int lastRow, int count) { screen_->scrollRows(lastRow, count); }

void PosixTerminal::drawCells(int row, int column, std::span<const ScreenCell> cells) {
  screen_->drawCells(row, column, cells);
}

void PosixTerminal::placeCursor(int row, int column) { screen_->placeCursor(row, column); }

void PosixTerminal::ringBell() { screen_->ringBell(); }

void PosixTerminal::showFrame() {
  const std::string_view frame = screen_->takeFrame();
  // The screen has no failure to report: a terminal that takes no more output shows less.
  if (!frame.empty()) (void)writeOutput(frame);
  // The cursor's place goes out with the next frame that draws; a signal before that must
  // still leave the cursor where the report stopped.
  if (restoresScreenOnSignal_ && screen_->placedCursor() != publishedCursor_) {
    screen_->signalRestoreBytes(restoreScratch_);
    publishRestoreBytes(restoreScratch_);
    publishedCursor_ = screen_->placedCursor();
  }
}

void PosixTerminal::restoreScreen(int row, int column) {
  const std::string bytes = screen_->restore(row, column);
  if (!bytes.empty()) (void)writeOutput(bytes);  // as in showFrame()
}

void PosixTerminal::enterRunMode(bool drawsScreen) {
  const std::string_view restoreBytes = drawsScreen ? kAnsiSignalRestoreBytes : "";
  if (entered_ || !streamIsTerminal(STDOUT_FILENO) || !inForegroundOf(STDOUT_FILENO)) return;
  termios saved{};
  if (tcgetattr(STDOUT_FILENO, &saved) != 0) return;
  entered_ = true;

  termios runMode = saved;
  runMode.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO | ICANON | IEXTEN);
  runMode.c_iflag &= ~static_cast<tcflag_t>(IXON);
  runMode.c_cc[VMIN] = 1;
  runMode.c_cc[VTIME] = 0;

  signalRestore.descriptor = STDOUT_FILENO;
  signalRestore.saved = saved;
  signalRestore.runMode = runMode;
  publishRestoreBytes(restoreBytes);
  restoresScreenOnSignal_ = drawsScreen;
  signalRestore.resumed = 0;
  signalRestore.armed = 1;

  // Each handler runs with all of these blocked, so no two of them ever interleave.
  sigset_t all;
  sigemptyset(&all);
  for (const int other : kHandledSignals) sigaddset(&all, other);
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i) {
    struct sigaction action {};
    const int signalNumber = kHandledSignals[i];
    action.sa_handler = signalNumber == SIGTSTP   ? restoreAndStop
                        : signalNumber == SIGCONT ? resumeRunMode
                                                  : restoreAndEnd;
    action.sa_mask = all;
    // A read or write that the stop interrupted goes on after it.
    if (signalNumber == SIGTSTP || signalNumber == SIGCONT) action.sa_flags = SA_RESTART;
    sigaction(signalNumber, &action, &signalRestore.previous[i]);
  }

  // The run goes on without run mode if the terminal refuses it; the saved settings are still
  // put back at the end, which is harmless.
  (void)setAttributes(STDOUT_FILENO, TCSADRAIN, runMode);
}

void PosixTerminal::restoreMode() {
  if (!entered_ || restored_) return;
  restored_ = true;
  int drained;
  do {
    drained = tcdrain(STDOUT_FILENO);
  } while (drained != 0 && errno == EINTR);
  // Nothing is left to try when the terminal refuses its own settings back.
  (void)setAttributes(STDOUT_FILENO, TCSAFLUSH, signalRestore.saved);
  signalRestore.armed = 0;
  for (std::size_t i = 0; i < std::size(kHandledSignals); ++i)
    sigaction(kHandledSignals[i], &signalRestore.previous[i], nullptr);
}

bool PosixTerminal::takeResumed() {
  if (!signalRestore.resumed) return false;
  signalRestore.resumed = 0;
  if (screen_) screen_->forget();
  return true;
}

// Stricter than inForeground: a terminal that is not this process's controlling one (a
// process started with setsid, or a service handed a tty) gives no foreground group to be in,
// and nothing says that whoever types on it means the key for this process.
bool PosixTerminal::personCanAnswer() {
  if (!streamIsTerminal(STDIN_FILENO) || !streamIsTerminal(STDOUT_FILENO)) return false;
  const pid_t group = getpgrp();
  return tcgetpgrp(STDIN_FILENO) == group && tcgetpgrp(STDOUT_FILENO) == group;
}

void PosixTerminal::pause() {
  timespec left{0, kPauseNanoseconds};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PosixTerminal::discardTypedKeys() {
  if (streamIsTerminal(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

// Standard input may be a terminal other than the one in run mode, so it is put into the
// one-key, no-echo mode for the wait alone and given back its own settings after it.
void PosixTerminal::waitForKey() {
  termios before{};
  const bool adjusted = streamIsTerminal(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &before) == 0;
  if (adjusted) {
    termios oneKey = before;
    oneKey.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON);
    oneKey.c_cc[VMIN] = 1;
    oneKey.c_cc[VTIME] = 0;
    (void)setAttributes(STDIN_FILENO, TCSANOW, oneKey);  // a refusal only means the key echoes
  }
  char key;
  ssize_t n;
  do {
    n = read(STDIN_FILENO, &key, 1);
  } while (n < 0 && errno == EINTR);
  if (adjusted) (void)setAttributes(STDIN_FILENO, TCSANOW, before);  // see above
}

}  // namespace tiksweep
