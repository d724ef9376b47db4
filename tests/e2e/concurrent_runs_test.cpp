// Two runs of the built program on one directory. The first one is held in the middle of its
// queue scan, with the keep list half written, by the pipe its report goes into: the test does
// not read it until the second run is over. The second run must stop at once without touching
// the keep list, and the first must then finish as if it had been alone.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/expected_report.h"
#include "support/name_slots.h"
#include "support/program_run.h"

namespace tiksweep::testing {
namespace {

constexpr char kKeepList[] = "Tiksweep.$$$";
// The one byte of the keep list that a run locks, in every build of the program: 2^62.
constexpr off_t kRunLockByte = off_t{1} << 62;

// The last line of a stream report, the error report of an error stop.
std::string lastLine(const std::string& out) {
  const auto end = out.size() >= 2 ? out.size() - 2 : 0;
  const auto start = out.rfind("\r\n", end > 0 ? end - 1 : 0);
  return out.substr(start == std::string::npos ? 0 : start + 2, end - (start + 2));
}

// Whether some other process holds a write lock on the run lock's byte of the file, as fcntl
// tells it: the lock both builds of the program take.
bool runLockIsHeld(const std::string& path) {
  const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (descriptor < 0) return false;
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = kRunLockByte;
  probe.l_len = 1;
  const bool held = fcntl(descriptor, F_GETLK, &probe) == 0 && probe.l_type == F_WRLCK;
  close(descriptor);
  return held;
}

// A queue of 300 files naming two TIC files each, with 150 orphans beside them: the first run's
// report is far larger than the pipe, and its keep list spans several blocks.
struct BigQueue {
  std::set<std::string> named, orphans;
  std::string keepList;
};

BigQueue makeBigQueue(const ScratchDir& dir) {
  BigQueue queue;
  for (int q = 0; q < 300; ++q) {
    std::string lines;
    for (int k = 0; k < 2; ++k) {
      const std::string tic = "K" + std::to_string(q * 2 + k) + ".TIC";
      lines += "FILE " + tic + "\r\n";
      queue.named.insert(tic);
      dir.write(tic, "t");
    }
    dir.write("Q-" + std::to_string(q) + ".OUT", lines);
  }
  for (int o = 0; o < 150; ++o) {
    queue.orphans.insert("O" + std::to_string(o) + ".TIC");
    dir.write("O" + std::to_string(o) + ".TIC", "o");
  }
  dir.write(kKeepList, std::string(5000, 'Z'));  // an earlier run's
  return queue;
}

TEST(ConcurrentRuns, ASecondRunBesideAHeldFirstStopsAndTheFirstFinishesIntact) {
  ScratchDir dir;
  const BigQueue queue = makeBigQueue(dir);
  letFileClockPass(dir.path());

  int pipeEnds[2];
  ASSERT_EQ(pipe2(pipeEnds, O_CLOEXEC), 0);
  // The smallest pipe the system gives: the first run fills it within its first queue files.
  ASSERT_GT(fcntl(pipeEnds[1], F_SETPIPE_SZ, 4096), 0);
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    const int in = open("/dev/null", O_RDONLY);
    if (in < 0 || chdir(dir.path().c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(pipeEnds[1], 1);
    char* const argv[] = {const_cast<char*>(TIKSWEEP_BINARY), const_cast<char*>(kNoMinimumAge),
                          nullptr};
    char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), nullptr};
    execve(argv[0], argv, envp);
    _exit(127);
  }
  close(pipeEnds[1]);

  // Held by its own report from here on, since nobody reads the pipe yet.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!runLockIsHeld(dir.file(kKeepList)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(runLockIsHeld(dir.file(kKeepList))) << "the first run locks the keep list";

  const ProgramResult second = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  EXPECT_EQ(second.exitStatus, 1);
  EXPECT_EQ(lastLine(second.output).rfind("Permission denied in module TIKSWEEP at address ", 0),
            0u)
      << second.output;
  EXPECT_EQ(second.output.find("Number of Queue Records"), std::string::npos);

  std::string firstOutput;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
    if (n > 0) firstOutput.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(first, &status, 0), first);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << lastLine(firstOutput);
  EXPECT_TRUE(firstOutput.ends_with(streamTotals(750, 150, 600))) << lastLine(firstOutput);

  for (const auto& tic : queue.named) EXPECT_TRUE(dir.exists(tic)) << tic << " is named";
  for (const auto& tic : queue.orphans) EXPECT_FALSE(dir.exists(tic)) << tic;
  EXPECT_EQ(dir.read(kKeepList).size(), 600u * 12);
  EXPECT_EQ(dir.read(kKeepList).find('\0'), std::string::npos);
}

// The lock another process holds, under either spelling: a Windows run beside this one opens
// the keep list as Tiksweep.$$$ and reaches tiksweep.$$$ when that is what the directory holds.
TEST(ConcurrentRuns, AKeepListLockedByAnotherProcessStopsTheRunHavingTouchedNothing) {
  for (const std::string keepList : {"Tiksweep.$$$", "tiksweep.$$$"}) {
    SCOPED_TRACE(keepList);
    ScratchDir dir;
    dir.write("Q-1", "FILE A.TIC\r\n");
    dir.write("A.TIC", "a");
    dir.write("ORPHAN.TIC", "o");
    dir.write(keepList, padded("A.TIC") + padded("B.TIC"));
    struct stat before;
    ASSERT_EQ(stat(dir.file(keepList).c_str(), &before), 0);
    const std::string listing = dir.listing();
    // A classic POSIX record lock, as Wine and Samba take one for a Windows program's
    // LockFileEx. It goes with any descriptor of the file that this process closes, so it
    // comes last.
    const int holder = open(dir.file(keepList).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = kRunLockByte;
    range.l_len = 1;
    ASSERT_EQ(fcntl(holder, F_SETLK, &range), 0);

    const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
    close(holder);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(lastLine(result.output).rfind("Permission denied in module TIKSWEEP at address ", 0),
              0u)
        << result.output;
    EXPECT_EQ(dir.listing(), listing);
    struct stat after;
    ASSERT_EQ(stat(dir.file(keepList).c_str(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  }
}

}  // namespace
}  // namespace tiksweep::testing
