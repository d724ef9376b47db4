// The built program with its standard output redirected to a file.
#include <gtest/gtest.h>

#include "support/expected_report.h"
#include "support/program_run.h"

namespace tiksweep {
namespace {

using testing::runIn;
using testing::ScratchDir;
using testing::shellQuote;

TEST(StreamRoute, RedirectedOutputHoldsExactlyTheBannerAndTheEmptyQueueLine) {
  ScratchDir directory;
  const auto result = runIn(directory, shellQuote(TIKSWEEP_BINARY) + " > report.txt");
  EXPECT_EQ(result.status, 0);
  const std::string report = directory.read("report.txt");
  EXPECT_EQ(report, testing::streamBanner() + "The Queue is Empty\r\n");
  EXPECT_EQ(report.find('\x1b'), std::string::npos);
  EXPECT_TRUE(result.err.empty()) << result.err;
}

TEST(StreamRoute, AClosedPipeDoesNotKillTheRun) {
  ScratchDir directory;
  // The reader is gone before the program starts, so its first write meets a closed pipe.
  const auto result = runIn(
      directory, "bash -c " + shellQuote("(sleep 0.3; exec " + shellQuote(TIKSWEEP_BINARY) +
                                         ") | true; exit ${PIPESTATUS[0]}"));
  EXPECT_EQ(result.status, 1) << "141 would be a death by SIGPIPE";
  EXPECT_EQ(result.err, "tiksweep: write error on standard output: Broken pipe\n");
}

// The deletions depend on the keep list, not on the report: a report that cannot be written
// is said once, at the end, and the run that did its work ends with status 1 all the same. So
// is standard output closed before the program starts: no place for a report either.
TEST(StreamRoute, AReportThatCannotBeWrittenIsSaidOnceAndTheWorkIsDone) {
  const struct {
    const char* redirection;
    const char* words;
  } cases[] = {{" > /dev/full", "No space left on device"}, {" >&-", "Bad file descriptor"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.redirection);
    ScratchDir directory;
    directory.write("Q-1", "FILE A.TIC\r\n");
    directory.write("A.TIC", "a");
    directory.write("ORPHAN.TIC", "o");
    testing::letFileClockPass(directory.path());
    const auto result = runIn(directory, shellQuote(TIKSWEEP_BINARY) + " " +
                                             testing::kNoMinimumAge + c.redirection);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, std::string("tiksweep: write error on standard output: ") + c.words +
                              "\n");
    EXPECT_FALSE(directory.exists("ORPHAN.TIC"));
    EXPECT_TRUE(directory.exists("A.TIC"));
  }
}

// The usage and the version are all that those runs give: one that does not arrive fails.
TEST(StreamRoute, HelpAndVersionThatCannotBeWrittenFail) {
  ScratchDir directory;
  const struct {
    const char* redirection;
    const char* words;
  } cases[] = {{" > /dev/full", "No space left on device"}, {" >&-", "Bad file descriptor"}};
  for (const char* option : {" --help", " --version"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(option) + c.redirection);
      const auto result = runIn(directory, shellQuote(TIKSWEEP_BINARY) + option + c.redirection);
      EXPECT_EQ(result.status, 1);
      EXPECT_EQ(result.err, std::string("tiksweep: write error: ") + c.words + "\n");
    }
  }
  EXPECT_EQ(runIn(directory, shellQuote(TIKSWEEP_BINARY) + " --version").status, 0);
}

}  // namespace
}  // namespace tiksweep
