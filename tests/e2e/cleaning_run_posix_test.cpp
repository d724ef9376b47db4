// Whole runs of the built program that need POSIX: a symbolic link as the keep list, file times
// set by hand, and runs as an unprivileged user (root may write anywhere, so only another user
// meets a refusal).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "support/name_slots.h"
#include "support/program_run.h"
#include "support/run_outcome.h"

namespace tiksweep::testing {
namespace {

// A keep list that reaches the file "precious" by another name: the run stops before it
// touches anything, and that file keeps its content.
void expectKeepListReachingPreciousRefused(const ScratchDir& dir) {
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("B.TIC", "");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  expectErrorStop(result, "Path/File access error");
  EXPECT_EQ(dir.read("precious"), "keep me");
  EXPECT_TRUE(dir.exists("B.TIC"));
}

TEST(CleaningRunErrors, SymlinkAsKeepListIsRefusedAndItsTargetUntouched) {
  ScratchDir dir;
  dir.write("precious", "keep me");
  ASSERT_EQ(symlink("precious", dir.file("Tiksweep.$$$").c_str()), 0);
  expectKeepListReachingPreciousRefused(dir);
}

TEST(CleaningRunErrors, AKeepListWithASecondNameIsRefusedAndTheOtherNameKeepsItsContent) {
  ScratchDir dir;
  dir.write("precious", "keep me");
  ASSERT_EQ(link(dir.file("precious").c_str(), dir.file("Tiksweep.$$$").c_str()), 0);
  expectKeepListReachingPreciousRefused(dir);
}

// The shape of a queue whose one TIC file is kept, beside which the file under test is swept.
void writeQueue(const ScratchDir& dir) {
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("A.TIC", "");
}

bool showsTooNew(const ProgramResult& result, const std::string& name) {
  return result.output.find("TOO NEW  TIC File " + padded(name)) != std::string::npos;
}

// A keep list that a Windows run left under another spelling is the keep list here too.
TEST(CleaningRunKeepList, AKeepListOfAnotherSpellingIsTheOneUsed) {
  ScratchDir dir;
  dir.write("tiksweep.$$$", padded("OLD.TIC"));
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("A.TIC", "a");
  dir.write("ORPHAN.TIC", "o");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  EXPECT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_EQ(dir.read("tiksweep.$$$"), padded("A.TIC"));
  EXPECT_FALSE(dir.exists("Tiksweep.$$$"));
  EXPECT_TRUE(dir.exists("A.TIC"));
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
}

// A TIC file whose data was written an hour ago and that was renamed into the queue a moment
// ago arrived just now: its status time says so, and the default minimum age spares it.
TEST(CleaningRunTimes, AnOldFileRenamedIntoTheQueueJustNowIsTooNew) {
  ScratchDir queue, staging;
  writeQueue(queue);
  staging.write("LATE.TIC", "old data");
  timespec now;
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &now), 0);
  const timespec hourAgo[2] = {{now.tv_sec - 3600, 0}, {now.tv_sec - 3600, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, staging.file("LATE.TIC").c_str(), hourAgo, 0), 0);
  ASSERT_EQ(rename(staging.file("LATE.TIC").c_str(), queue.file("LATE.TIC").c_str()), 0);
  const ProgramResult result = runBinary(queue.path());
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_TRUE(showsTooNew(result, "LATE.TIC")) << result.output;
  EXPECT_EQ(queue.read("LATE.TIC"), "old data");
}

// A file of the system that nobody changed for an hour, to be linked to; none: nothing to test.
std::string oldSystemFile() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  for (const char* candidate : {"/etc/os-release", "/etc/hostname", "/bin/sh", "/etc/passwd"}) {
    struct stat info;
    if (stat(candidate, &info) == 0 && S_ISREG(info.st_mode) &&
        info.st_mtim.tv_sec < now.tv_sec - 3600 && info.st_ctim.tv_sec < now.tv_sec - 3600)
      return candidate;
  }
  return {};
}

// A link made a moment ago to an old file is a TIC file that arrived just now.
TEST(CleaningRunTimes, ALinkMadeJustNowToAnOldFileIsTooNew) {
  const std::string target = oldSystemFile();
  if (target.empty()) GTEST_SKIP() << "no file of the system is an hour old to link to";
  ScratchDir queue;
  writeQueue(queue);
  queue.makeSymlink("LINK.TIC", target);
  const ProgramResult result = runBinary(queue.path());
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_TRUE(showsTooNew(result, "LINK.TIC")) << result.output;
  EXPECT_TRUE(queue.exists("LINK.TIC"));
}

class CleaningRunAsUser : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!unprivilegedUserCanRunProgram(&reason)) GTEST_SKIP() << reason;
  }
  RunOptions asUser() const {
    RunOptions options;
    options.arguments = {kNoMinimumAge};
    options.asUnprivilegedUser = true;
    return options;
  }
};

TEST_F(CleaningRunAsUser, UnreadableQueueFileStopsTheRunAndKeepsWhatWasWritten) {
  ScratchDir dir;
  chmod(dir.path().c_str(), 0777);
  dir.write("Q-A", "FILE A.TIC\r\n");
  dir.write("Q-B", "FILE B.TIC\r\n");
  dir.write("ORPHAN.TIC", "");
  // Whichever comes first in the directory's order is readable; the second is not.
  const auto order = inDirectoryOrder(dir, {"Q-A", "Q-B"});
  chmod(dir.file(order[1]).c_str(), 0);
  const ProgramResult result = runBinary(dir.path(), asUser());
  expectErrorStop(result, "Path/File access error");
  EXPECT_EQ(dir.read("Tiksweep.$$$"), padded(order[0] == "Q-A" ? "A.TIC" : "B.TIC"));
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
}

TEST_F(CleaningRunAsUser, ReadOnlyDirectoryStopsAtTheKeepList) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("ORPHAN.TIC", "");
  chmod(dir.path().c_str(), 0755);
  const ProgramResult result = runBinary(dir.path(), asUser());
  expectErrorStop(result, "Path/File access error");
  EXPECT_FALSE(dir.exists("Tiksweep.$$$"));
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
}

}  // namespace
}  // namespace tiksweep::testing
