// The built program moving its orphans into a holding directory on a real file system: the
// file that arrives there is the one that left, and a holding directory the run cannot keep its
// files in refuses the run before anything is touched.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace tiksweep::testing {
namespace {

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

struct stat statusOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info;
}

void fillQueue(const ScratchDir& queue) {
  queue.write("Q-1", "FILE KEEP.TIC\r\n");
  queue.write("KEEP.TIC", "k");
  queue.write("ORPHAN.TIC", "orphan's bytes");
}

TEST(HoldingDirectoryRun, TheFileThatArrivesIsTheOneThatLeft) {
  ScratchDir queue;
  ScratchDir holding;
  fillQueue(queue);
  const struct stat before = statusOf(queue.file("ORPHAN.TIC"));
  RunOptions options;
  options.arguments = {kNoMinimumAge, "--move-to=" + holding.path()};
  const ProgramResult result = runBinary(queue.path(), options);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_EQ(result.errors, "");
  EXPECT_NE(result.output.find("MOVING   TIC File ORPHAN.TIC  \r\n"), std::string::npos);
  EXPECT_NE(result.output.find("  Number Moved        =  1 \r\n"), std::string::npos);
  const std::string moved = holding.file(today() + "/ORPHAN.TIC");
  const struct stat after = statusOf(moved);
  EXPECT_EQ(after.st_ino, before.st_ino) << "moved, not copied";
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(holding.read(today() + "/ORPHAN.TIC"), "orphan's bytes");
  EXPECT_EQ(queue.entries().size(), 3u) << queue.listing();
  EXPECT_TRUE(queue.exists("Q-1") && queue.exists("KEEP.TIC") && queue.exists("Tiksweep.$$$"))
      << "the trial file is gone again";
  EXPECT_EQ(holding.entries(), std::vector<std::string>{today()});
}

// Each refusal is one line and status 2, and leaves the queue directory as it was: no keep
// list written, no trial file left, nothing moved.
TEST(HoldingDirectoryRun, AHoldingDirectoryThatTakesNoMoveRefusesTheRun) {
  ScratchDir holding;
  holding.write("a-file");
  // A tmpfs beside the disk, where the machine has one: another file system to move across.
  // The queue directories are made where holding is.
  char other[] = "/dev/shm/tiksweep-held-XXXXXX";
  const bool haveOther = ::mkdtemp(other) != nullptr;
  const bool otherIsApart = haveOther && statusOf(other).st_dev != statusOf(holding.path()).st_dev;
  struct Case {
    std::string given;  // "LINK" for a link to the queue directory
    std::string why;
  };
  std::vector<Case> cases = {
      {holding.file("missing"), "No such file or directory"},
      {holding.file("a-file"), "Not a directory"},
      {".", "it is the queue directory"},
      {"LINK", "it is the queue directory"},
  };
  if (otherIsApart)
    cases.push_back({other, "it lies on another file system than the queue directory"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    ScratchDir queue;
    fillQueue(queue);
    const std::string link = holding.file("to-queue");
    std::filesystem::remove(link);
    holding.makeSymlink("to-queue", queue.path());
    const std::string given = c.given == "LINK" ? link : c.given;
    const std::string untouched = queue.listing();
    RunOptions options;
    options.arguments = {kNoMinimumAge, "-m", given};
    const ProgramResult result = runBinary(queue.path(), options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(result.errors.starts_with("tiksweep: cannot move to '")) << result.errors;
    EXPECT_TRUE(result.errors.ends_with(": " + c.why + "\n")) << result.errors;
    EXPECT_EQ(result.errors.find('\n'), result.errors.size() - 1) << "one line";
    EXPECT_EQ(queue.listing(), untouched);
  }
  if (haveOther) std::filesystem::remove_all(other);
  EXPECT_EQ(holding.entries().size(), 2u) << "no day's directory was made";
}

TEST(HoldingDirectoryRun, ADryRunMakesAndMovesNothing) {
  ScratchDir queue;
  ScratchDir holding;
  fillQueue(queue);
  RunOptions options;
  options.arguments = {kNoMinimumAge, "-n", "--move-to=" + holding.path()};
  const ProgramResult result = runBinary(queue.path(), options);
  EXPECT_EQ(result.exitStatus, 0) << result.errors;
  EXPECT_NE(result.output.find("ORPHANED TIC File ORPHAN.TIC  \r\n"), std::string::npos);
  EXPECT_NE(result.output.find("  Number Orphaned     =  1 \r\n"), std::string::npos);
  EXPECT_TRUE(queue.exists("ORPHAN.TIC"));
  EXPECT_EQ(holding.entries(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tiksweep::testing
