// A whole run in-process on the fake platform, as the program starts one: the fake directory,
// a terminal that is no terminal (so the report is the plain stream), a fixed clock for the
// log, and the run's options named as the operator gives them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runfiles/run_log.h"
#include "support/fake_file_system.h"
#include "support/fake_system.h"
#include "support/fake_terminal.h"

namespace tiksweep::testing {

// What a test asks of one run. The fixtures make their files a moment before the run, so the
// minimum age is none unless a test asks for one.
struct RunAsked {
  // Empty: the run's own default minimum age.
  std::optional<int> minimumAgeSeconds = 0;
  bool dryRun = false;
  // The log goes to run.log in the queue directory, opened unless the test opened it already.
  bool logged = false;
  // The holding directory, as --move-to names it: made ready as the program does before the
  // run, and that must succeed. Empty: orphans are deleted.
  std::string moveTo = {};
};

class RunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    terminal.outputTty = false;
    terminal.inputTty = false;
  }
  // Each case of a table starts from the fixture, as a test of its own would.
  void startAfresh();
  // The queue file Q-1 naming each TIC file on a line of its own, then those files, empty.
  void addQueueKeeping(const std::vector<std::string>& ticFiles);
  int run(const RunAsked& asked = {});
  // The log's bytes.
  std::string logged() const { return fs.contents("run.log"); }

  FakeFileSystem fs;
  FakeTerminal terminal;
  FakeSystem system;
  RunLog log{fs, system};
};

}  // namespace tiksweep::testing
