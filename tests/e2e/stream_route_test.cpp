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
  EXPECT_EQ(result.status, 0) << "141 would be a death by SIGPIPE";
}

}  // namespace
}  // namespace tiksweep
