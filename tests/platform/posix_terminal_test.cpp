/*
 * Runs PosixTerminal against the process's real environment and descriptor 1. Guard objects swap
 * TERM and the locale variables for one case at a time, while the descriptor tests put a
 * pseudo-terminal or a pipe where standard output was. Those tests flush stdio, keep a duplicate
 * of descriptor 1, redirect it, and let the terminal object live and die in an inner block. What
 * happened inside is stored in locals and checked after that block.
 */
#include "platform/posix_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <optional>
#include <string>

namespace tiksweep {
namespace {

// Sets an environment variable for one scope.
class ScopedVariable {
 public:
  // A null value unsets the variable, while "" sets it to an empty string. The old value is copied
  // because setenv may invalidate what getenv returned. The name is kept as a bare pointer, so it
  // must outlive the guard.
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) setenv(name_, old_->c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  // Empty when the variable was unset before, so the destructor unsets it again instead of leaving
  // an empty value.
  std::optional<std::string> old_;
};

TEST(PosixTerminal, TermDecidesWhetherEscapesAreUnderstood) {
  PosixTerminal terminal;
  const std::pair<const char*, bool> cases[] = {
      {nullptr, false}, {"", false}, {"dumb", false}, {"xterm", true}, {"screen", true}};
  for (const auto& [value, understood] : cases) {
    ScopedVariable term("TERM", value);
    EXPECT_EQ(terminal.canDrawScreen(), understood) << (value ? value : "unset");
  }
}

TEST(PosixTerminal, TheFirstSetLocaleVariableDecidesUtf8) {
  PosixTerminal terminal;
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  // LC_ALL comes before LC_CTYPE, and that before LANG. With LC_CTYPE "C" and LANG "en_US.UTF-8"
  // the answer is false, since LANG is no longer asked.
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true}, {nullptr, nullptr, "de_DE.utf8", true},
      {nullptr, "C", "en_US.UTF-8", false},    {"C.UTF-8", "C", nullptr, true},
      {"", "", "POSIX", false},                {nullptr, nullptr, nullptr, false},
  };
  for (const Case& c : cases) {
    // All three are set or unset in every case, so the locale of whoever runs the tests can't
    // decide a result.
    ScopedVariable all("LC_ALL", c.all);
    ScopedVariable ctype("LC_CTYPE", c.ctype);
    ScopedVariable lang("LANG", c.lang);
    EXPECT_EQ(terminal.localeIsUtf8(), c.utf8)
        << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " " << (c.lang ? c.lang : "-");
  }
}

// Puts a pseudo-terminal on standard output for one scope. Nothing may be printed meanwhile.
class PseudoTerminalOnStdout {
 public:
  PseudoTerminalOnStdout() {
    if (openpty(&controller_, &device_, nullptr, nullptr, nullptr) != 0) return;
    // Text still in the stdio buffer would otherwise reach the pseudo-terminal after dup2 and turn
    // up in sent().
    fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    dup2(device_, STDOUT_FILENO);
  }
  ~PseudoTerminalOnStdout() {
    if (saved_ >= 0) {
      dup2(saved_, STDOUT_FILENO);
      close(saved_);
    }
    if (device_ >= 0) close(device_);
    if (controller_ >= 0) close(controller_);
  }
  bool ready() const { return saved_ >= 0; }
  int device() const { return device_; }
  // What the terminal was sent, read from the controller side.
  std::string sent() {
    std::string bytes;
    // The device side is still open, so a blocking read would wait forever once the bytes are
    // drained. Non-blocking, it returns -1 and ends the loop.
    fcntl(controller_, F_SETFL, O_NONBLOCK);
    char buffer[256];
    ssize_t n;
    while ((n = read(controller_, buffer, sizeof buffer)) > 0) bytes.append(buffer, static_cast<std::size_t>(n));
    return bytes;
  }

 private:
  int controller_ = -1;
  int device_ = -1;
  int saved_ = -1;
};

bool sameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

TEST(PosixTerminal, RunModeSavesOnceAndRestoresExactlyWhatItFound) {
  PseudoTerminalOnStdout pty;
  if (!pty.ready()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  termios found{};
  tcgetattr(pty.device(), &found);
  termios inRun{};
  termios afterSecondEnter{};
  termios afterRestore{};
  bool wrote = false;
  {
    PosixTerminal terminal;
    terminal.enterRunMode("\x1b[0m");
    // The device and descriptor 1 are the same terminal, so settings made through standard output
    // show here.
    tcgetattr(pty.device(), &inRun);
    terminal.enterRunMode("");  // saves nothing more: the run mode must not become "found"
    tcgetattr(pty.device(), &afterSecondEnter);
    wrote = terminal.writeOutput("report\r\n");
    terminal.restoreMode();
    tcgetattr(pty.device(), &afterRestore);
  }
  const std::string sent = pty.sent();
  EXPECT_EQ(inRun.c_lflag & (ISIG | ECHO | ICANON), 0u);
  EXPECT_EQ(inRun.c_oflag, found.c_oflag) << "output processing is left alone";
  EXPECT_TRUE(sameSettings(afterSecondEnter, inRun));
  EXPECT_TRUE(sameSettings(afterRestore, found));
  EXPECT_TRUE(wrote);
  EXPECT_NE(sent.find("report"), std::string::npos);
}

TEST(PosixTerminal, WithoutATerminalRunModeDoesNothing) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(pipeEnds[1], STDOUT_FILENO);
  // Checked only after descriptor 1 is back, because a failure message printed earlier would land
  // in the pipe.
  bool isTerminal;
  bool wrote;
  struct sigaction during {};
  {
    PosixTerminal terminal;
    isTerminal = terminal.outputIsTerminal();
    terminal.enterRunMode("x");
    // A null new action only queries the current handler.
    sigaction(SIGTERM, nullptr, &during);
    wrote = terminal.writeOutput("abc");
    terminal.restoreMode();
  }
  dup2(saved, STDOUT_FILENO);
  close(saved);
  char got[8] = {};
  // Exactly 3 bytes: had enterRunMode sent its "x", there would be 4.
  EXPECT_EQ(read(pipeEnds[0], got, sizeof got), 3);
  close(pipeEnds[0]);
  close(pipeEnds[1]);
  EXPECT_FALSE(isTerminal);
  EXPECT_TRUE(wrote);
  EXPECT_EQ(std::string(got), "abc");
  EXPECT_EQ(during.sa_handler, SIG_DFL) << "no handler without a terminal to restore";
}

TEST(PosixTerminal, AWriteToAClosedPipeFailsInsteadOfKillingTheProcess) {
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  // With no reader left, a write raises SIGPIPE, which by default ends the process.
  close(pipeEnds[0]);
  fflush(stdout);
  const int saved = dup(STDOUT_FILENO);
  dup2(pipeEnds[1], STDOUT_FILENO);
  bool wrote;
  {
    PosixTerminal terminal;
    wrote = terminal.writeOutput("lost");
  }
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(pipeEnds[1]);
  EXPECT_FALSE(wrote);
}

}  // namespace
}  // namespace tiksweep
