/*
 * Starts the built program or a shell command, waits for it, and returns its status with both
 * outputs, which go through files in a ScratchDir. runBinary forks and executes directly, so it
 * can switch user and replace the environment; runIn goes through the shell.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tiksweep::testing {
namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

constexpr uid_t kNobody = 65534;

}  // namespace

ProgramResult runBinary(const std::string& dir, const RunOptions& options) {
  ScratchDir capture;
  const std::string outPath = capture.file("stdout");
  const std::string errPath = capture.file("stderr");
  if (options.asUnprivilegedUser) {
    chmod(capture.path().c_str(), 0777);
  }
  std::vector<std::string> argv = {TIKSWEEP_BINARY};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  std::vector<std::string> env = options.environment;
  if (env.empty()) env = {"PATH=/usr/bin:/bin", "TERM=xterm"};
  letFileClockPass(dir);

  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    // The outputs are opened and the directory entered with the caller's rights, before any switch
    // of user. _exit ends the child without running the parent's exit handlers or flushing its
    // copied buffers.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Groups go first: after setuid the child would no longer have the right to change them.
    // Status 125 means the switch failed, 126 the setup before it, 127 the execve.
    if (options.asUnprivilegedUser && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 ||
                                       setuid(kNobody) != 0))
      _exit(125);
    std::vector<char*> args, envp;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  int status = 0;
  // Waits again when a signal interrupts the call.
  while (waitpid(pid, &status, 0) < 0) {
  }
  ProgramResult result;
  if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.output = slurp(outPath);
  result.errors = slurp(errPath);
  return result;
}

// A quote inside the text closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'.
std::string shellQuote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

CommandResult runIn(const std::string& directory, const std::string& command) {
  letFileClockPass(directory);
  ScratchDir capture;
  // The parentheses make the redirections cover a whole list such as "a; b", not only its last
  // command.
  const std::string line = "cd " + shellQuote(directory) + " && (" + command + ") </dev/null >" +
                           shellQuote(capture.file("out")) + " 2>" + shellQuote(capture.file("err"));
  const int raw = std::system(line.c_str());
  CommandResult result;
  if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) result.status = 128 + WTERMSIG(raw);
  result.out = capture.read("out");
  result.err = capture.read("err");
  return result;
}

// Tries a real run with --version instead of reading permissions, so whatever stops user 65534 on
// the way to the binary shows. reason is written only when the answer is false.
bool unprivilegedUserCanRunProgram(std::string* reason) {
  if (geteuid() != 0) {
    *reason = "needs root to switch to the unprivileged user";
    return false;
  }
  ScratchDir probe;
  chmod(probe.path().c_str(), 0777);
  RunOptions options;
  options.arguments = {"--version"};
  options.asUnprivilegedUser = true;
  const ProgramResult result = runBinary(probe.path(), options);
  if (result.exitStatus != 0) {
    *reason = "user 65534 cannot run " TIKSWEEP_BINARY " (a directory on its path is not searchable)";
    return false;
  }
  return true;
}

}  // namespace tiksweep::testing
