// Whole runs of the built program that need POSIX: a symbolic link as the keep list, and runs
// as an unprivileged user (root may write anywhere, so only another user meets a refusal).
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "support/name_slots.h"
#include "support/program_run.h"
#include "support/run_outcome.h"

namespace tiksweep::testing {
namespace {

TEST(CleaningRunErrors, SymlinkAsKeepListIsRefusedAndItsTargetUntouched) {
  ScratchDir dir;
  dir.write("precious", "keep me");
  ASSERT_EQ(symlink("precious", dir.file("Tiksweep.$$$").c_str()), 0);
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("B.TIC", "");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  expectErrorStop(result, "Path/File access error");
  EXPECT_EQ(dir.read("precious"), "keep me");
  EXPECT_TRUE(dir.exists("B.TIC"));
}

TEST(CleaningRunErrors, AKeepListWithASecondNameIsRefusedAndTheOtherNameKeepsItsContent) {
  ScratchDir dir;
  dir.write("precious", "keep me");
  ASSERT_EQ(link(dir.file("precious").c_str(), dir.file("Tiksweep.$$$").c_str()), 0);
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("B.TIC", "");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  expectErrorStop(result, "Path/File access error");
  EXPECT_EQ(dir.read("precious"), "keep me");
  EXPECT_TRUE(dir.exists("B.TIC"));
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
