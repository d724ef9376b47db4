// Failures of the real system, met by the built program: a directory that refuses changes, a keep
// list left read-only by an earlier run, a disk that fills while the keep list is written; and,
// in-process on the fake, a TIC file that vanishes between the listing and its deletion. Each
// run ends as it must, deletes nothing the queue names, and never reports a failure as success.
#include <sys/stat.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "support/fake_file_system.h"
#include "support/no_minimum_age.h"
#include "support/fake_terminal.h"
#include "support/name_slots.h"
#include "support/program_run.h"

namespace tiksweep::testing {
namespace {

constexpr char kKeepListName[] = "Tiksweep.$$$";
const std::string kReportTail = " in module TIKSWEEP at address ";

// The message of the last report line, or the whole output when there is none.
std::string lastReportMessage(const std::string& output) {
  const std::size_t tail = output.rfind(kReportTail);
  if (tail == std::string::npos) return output;
  const std::size_t start = output.rfind("\r\n", tail);
  return start == std::string::npos ? output : output.substr(start + 2, tail - start - 2);
}

class RealFaultsAsUser : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string reason;
    if (!unprivilegedUserCanRunProgram(&reason)) GTEST_SKIP() << reason;
  }
  static RunOptions asUser() {
    RunOptions options;
    options.arguments = {kNoMinimumAge};
    options.asUnprivilegedUser = true;
    return options;
  }
};

// The directory refuses every change, but the keep list of an earlier run belongs to the user:
// the run can rewrite it and gets as far as the sweep, where every deletion is refused. Each is
// shown and none is counted.
TEST_F(RealFaultsAsUser, ReadOnlyDirectoryWithAWritableKeepListDeletesNothingAndSaysSo) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("A.TIC", "a");
  dir.write("ORPHAN.TIC", "o");
  dir.write(kKeepListName, std::string(36, 'Z'));
  dir.setMode(kKeepListName, 0666);
  dir.setMode("", 0555);
  const ProgramResult result = runBinary(dir.path(), asUser());
  dir.setMode("", 0755);
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  EXPECT_EQ(dir.read(kKeepListName), padded("A.TIC"));
  EXPECT_TRUE(dir.exists("A.TIC"));
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
  EXPECT_NE(result.output.find("DELETING TIC File " + padded("ORPHAN.TIC") + "\r\n"),
            std::string::npos);
  EXPECT_TRUE(result.output.ends_with("  Total Tics          =  2           \r\n"
                                      "  Number Deleted      =  0 \r\n"
                                      "  Number of Tics Kept =  1 \r\n"))
      << result.output;
}

// A keep list that the user may not write stops the run at its opening; its old content stays.
TEST_F(RealFaultsAsUser, ReadOnlyKeepListFromAnEarlierRunStopsTheRunUntouched) {
  ScratchDir dir;
  dir.setMode("", 0777);
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("ORPHAN.TIC", "o");
  const std::string old = padded("OLD.TIC");
  dir.write(kKeepListName, old);
  dir.setMode(kKeepListName, 0444);
  const ProgramResult result = runBinary(dir.path(), asUser());
  EXPECT_EQ(result.exitStatus, 1) << result.output;
  EXPECT_EQ(lastReportMessage(result.output), "Path/File access error");
  EXPECT_EQ(dir.read(kKeepListName), old);
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
  EXPECT_EQ(result.output.find("Number of Queue Records"), std::string::npos)
      << "the keep list is opened before the queue is looked at";
}

// A file-size limit stands in for a disk that fills: the keep list's write comes up short. The
// program's own output goes through a pipe, which the limit does not reach.
TEST(RealFaults, DiskFillingWhileTheKeepListIsWrittenStopsWithDiskFullAndDeletesNothing) {
  if (runIn(ScratchDir().path(), "prlimit --version").status != 0)
    GTEST_SKIP() << "prlimit (util-linux) is not installed, so no file-size limit can be set";
  struct Case {
    const char* title;
    int keptNames;
    int limit;  // bytes the keep list may reach
  } cases[] = {
      {"no byte fits", 3, 0},
      {"the only block comes up short", 3, 20},
      {"the second block comes up short, in the middle of the scan", 100, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    std::string lines;
    std::string keepList;
    for (int i = 0; i < c.keptNames; ++i) {
      const std::string name = "K" + std::to_string(i) + ".TIC";
      lines += "FILE " + name + "\r\n";
      keepList += padded(name);
    }
    dir.write("Q-1", lines);
    dir.write("K1.TIC", "k");
    dir.write("ORPHAN.TIC", "o");
    const CommandResult result =
        runIn(dir, "{ prlimit --fsize=" + std::to_string(c.limit) + " " +
                       shellQuote(TIKSWEEP_BINARY) + "; echo \"exit $?\" >&2; } | cat");
    EXPECT_NE(result.err.find("exit 1"), std::string::npos) << result.err;
    EXPECT_EQ(lastReportMessage(result.out), "Disk full") << result.out;
    EXPECT_EQ(dir.read(kKeepListName), keepList.substr(0, static_cast<std::size_t>(c.limit)));
    EXPECT_TRUE(dir.exists("K1.TIC"));
    EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
    EXPECT_EQ(result.out.find("DELETING"), std::string::npos);
  }
}

// A TIC file that another program removes after the listing: its deletion line is shown, the
// failed request is not counted, and the sweep goes on with the rest.
TEST(RealFaults, TicFileVanishingAfterTheListingIsShownNotCountedAndTheSweepGoesOn) {
  FakeFileSystem fileSystem;
  fileSystem.addFile("Q-1", "FILE A.TIC\r\n");
  fileSystem.addFile("A.TIC");
  fileSystem.addFile("GONE.TIC");
  fileSystem.addFile("ORPHAN.TIC");
  fileSystem.beforeCall(Request::remove, 1, [&] { fileSystem.erase("GONE.TIC"); });
  FakeTerminal terminal;
  terminal.outputTty = false;
  terminal.inputTty = false;
  // Gone is no failure: the mailer sent it and removed it with its queue file.
  EXPECT_EQ(runProgram(fileSystem, terminal, testing::noMinimumAge()), 0);
  EXPECT_EQ(terminal.errors, "");
  const std::string& out = terminal.output;
  EXPECT_NE(out.find("DELETING TIC File " + padded("GONE.TIC") + "\r\n"), std::string::npos);
  EXPECT_NE(out.find("DELETING TIC File " + padded("ORPHAN.TIC") + "\r\n"), std::string::npos);
  EXPECT_TRUE(out.ends_with("  Total Tics          =  3           \r\n"
                            "  Number Deleted      =  1 \r\n"
                            "  Number of Tics Kept =  1 \r\n"))
      << out;
  EXPECT_EQ(fileSystem.removed(), std::vector<std::string>{"ORPHAN.TIC"});
  EXPECT_TRUE(fileSystem.exists("A.TIC"));
}

}  // namespace
}  // namespace tiksweep::testing
