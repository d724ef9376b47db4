// The run's counters stop at 32,767 instead of wrapping.
#include "run/counter.h"

#include <gtest/gtest.h>

#include <string>

#include "run/run_driver.h"
#include "support/fake_file_system.h"
#include "support/no_minimum_age.h"
#include "support/fake_terminal.h"

namespace tiksweep::testing {
namespace {

// 65,537 kept names: a kept count that wrapped would come round to 1, size a keep list of one
// slot that holds only B.TIC, and the sweep would delete A.TIC, which the queue names 65,536
// times. Held at 32,767, the count is too large for a list, and the run stops before the sweep.
TEST(Counter, AKeptCountPast32767StopsTheRunInsteadOfWrapping) {
  std::string queue = "FILE B.TIC\r\n";
  for (int i = 0; i < 65536; ++i) queue += "FILE A.TIC\r\n";
  FakeFileSystem fs;
  fs.addFile("Q-1", queue);
  fs.addFile("A.TIC");
  fs.addFile("B.TIC");
  FakeTerminal terminal;
  terminal.outputTty = false;
  terminal.inputTty = false;
  EXPECT_EQ(runProgram(fs, terminal, testing::noMinimumAge()), 1);
  const std::string& out = terminal.output;
  const std::string report = out.substr(out.rfind("\r\n", out.size() - 3) + 2);
  EXPECT_EQ(report.rfind("Subscript out of range in module TIKSWEEP at address ", 0), 0u) << report;
  EXPECT_EQ(out.find("DELETING"), std::string::npos);
  EXPECT_TRUE(fs.removed().empty());
  EXPECT_TRUE(fs.exists("A.TIC") && fs.exists("B.TIC"));
  // The queue was read whole first: the stop comes as the keep list is sized.
  EXPECT_EQ(fs.contents("Tiksweep.$$$").size(), 65537u * 12);
}

}  // namespace
}  // namespace tiksweep::testing
