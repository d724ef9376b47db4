#include "support/run_fixture.h"

#include "run/holding_directory.h"
#include "run/run_driver.h"

namespace tiksweep::testing {

void RunFixture::startAfresh() {
  // Given back before its file system goes, so the new one sees no close of a handle it never
  // gave out.
  log.close();
  fs = FakeFileSystem();
  terminal = FakeTerminal();
  SetUp();
}

void RunFixture::addQueueKeeping(const std::vector<std::string>& ticFiles) {
  std::string lines;
  for (const std::string& name : ticFiles) lines += "FILE " + name + "\r\n";
  fs.addFile("Q-1", lines);
  for (const std::string& name : ticFiles) fs.addFile(name);
}

int RunFixture::run(const RunAsked& asked) {
  RunOptions options;
  if (asked.minimumAgeSeconds) options.minimumAgeSeconds = *asked.minimumAgeSeconds;
  options.dryRun = asked.dryRun;
  if (!asked.moveTo.empty()) {
    const HoldingPlace place = prepareHolding(fs, system, asked.moveTo, asked.dryRun);
    EXPECT_EQ(place.refusal, "");
    options.holdingDirectory = place.dated;
  }
  if (asked.logged && !log.isOpen()) {
    EXPECT_FALSE(log.open("run.log").has_value());
  }
  return runProgram(fs, terminal, options, asked.logged ? &log : nullptr);
}

}  // namespace tiksweep::testing
