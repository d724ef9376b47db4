#include "platform/posix_terminal.h"

#include <errno.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <string>

namespace tiksweep {

namespace {

constexpr int kTerminationSignals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGINT};
constexpr std::size_t kRestoreBytesKept = 64;
constexpr long kPauseNanoseconds = 250'000'000;

// Everything the termination handler needs, filled in before the handler is installed. This is
// the program's one mutable global: a signal handler can reach nothing else.
struct SignalRestore {
  volatile sig_atomic_t armed = 0;
  int descriptor = -1;
  termios saved{};
  char bytes[kRestoreBytesKept] = {};
  std::size_t length = 0;
  struct sigaction previous[std::size(kTerminationSignals)] = {};
};
SignalRestore signalRestore;

// Only async-signal-safe calls. The saved settings go back with TCSANOW after the typed keys are
// dropped: TCSAFLUSH would wait for the output to drain, and a terminal whose output is stopped
// would then keep the process from ever ending.
extern "C" void restoreAndEnd(int signalNumber) {
  if (signalRestore.armed) {
    const char* next = signalRestore.bytes;
    std::size_t left = signalRestore.length;
    while (left > 0) {
      const ssize_t n = write(signalRestore.descriptor, next, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // nothing more can be done for the screen; the settings still go back
      next += n;
      left -= static_cast<std::size_t>(n);
    }
    tcflush(signalRestore.descriptor, TCIFLUSH);
    tcsetattr(signalRestore.descriptor, TCSANOW, &signalRestore.saved);
  }
  // The signal is blocked while this handler runs, so the raised one is delivered, with the
  // default action, as soon as the handler returns.
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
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

bool PosixTerminal::outputIsTerminal() { return isTerminal(STDOUT_FILENO); }

bool PosixTerminal::inputIsTerminal() { return isTerminal(STDIN_FILENO); }

bool PosixTerminal::understandsEscapes() {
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

bool PosixTerminal::writeOutput(std::string_view bytes) {
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = write(STDOUT_FILENO, next, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    next += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

void PosixTerminal::enterRunMode(std::string_view restoreBytes) {
  if (entered_ || !isTerminal(STDOUT_FILENO)) return;
  termios saved{};
  if (tcgetattr(STDOUT_FILENO, &saved) != 0) return;
  entered_ = true;

  signalRestore.descriptor = STDOUT_FILENO;
  signalRestore.saved = saved;
  signalRestore.length = std::min(restoreBytes.size(), kRestoreBytesKept);
  std::copy_n(restoreBytes.data(), signalRestore.length, signalRestore.bytes);
  signalRestore.armed = 1;

  struct sigaction action {};
  action.sa_handler = restoreAndEnd;
  sigemptyset(&action.sa_mask);
  for (const int other : kTerminationSignals) sigaddset(&action.sa_mask, other);
  for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i)
    sigaction(kTerminationSignals[i], &action, &signalRestore.previous[i]);

  termios runMode = saved;
  runMode.c_lflag &= ~static_cast<tcflag_t>(ISIG | ECHO | ICANON | IEXTEN);
  runMode.c_cc[VMIN] = 1;
  runMode.c_cc[VTIME] = 0;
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
  for (std::size_t i = 0; i < std::size(kTerminationSignals); ++i)
    sigaction(kTerminationSignals[i], &signalRestore.previous[i], nullptr);
}

void PosixTerminal::pause() {
  timespec left{0, kPauseNanoseconds};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}

void PosixTerminal::discardTypedKeys() {
  if (isTerminal(STDIN_FILENO)) tcflush(STDIN_FILENO, TCIFLUSH);
}

// Standard input may be a terminal other than the one in run mode, so it is put into the
// one-key, no-echo mode for the wait alone and given back its own settings after it.
void PosixTerminal::waitForKey() {
  termios before{};
  const bool adjusted = isTerminal(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &before) == 0;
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
