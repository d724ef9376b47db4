// The built program's command line: what prints, what is refused, and that a refused command
// line touches nothing.
#include <gtest/gtest.h>

#include "support/program_run.h"

namespace tiksweep {
namespace {

using testing::runIn;
using testing::ScratchDir;
using testing::shellQuote;

// One TIC file is named by the queue and one is an orphan. Both are newly written, so the default
// minimum age would spare even the orphan; a run started by mistake would still give itself away
// by creating the keep list.
void fillQueue(const ScratchDir& directory) {
  directory.write("Q-0001.OUT", "FILE ABCD1234.TIC\r\n");
  directory.write("ABCD1234.TIC", "kept\r\n");
  directory.write("ORPHAN01.TIC", "orphan\r\n");
}

TEST(ProgramCommandLine, HelpAndVersionPrintOnStandardOutputAndTouchNothing) {
  ScratchDir directory;
  fillQueue(directory);
  // Taken once, after the fixture is filled, so the comparison at the end covers all three
  // commands.
  const std::string before = directory.listing();
  const auto help = runIn(directory, shellQuote(TIKSWEEP_BINARY) + " --help");
  EXPECT_EQ(help.status, 0);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(help.out.rfind("Usage: tiksweep", 0), 0u) << help.out;
  EXPECT_TRUE(help.err.empty());
  const auto shortHelp = runIn(directory, shellQuote(TIKSWEEP_BINARY) + " -h");
  EXPECT_EQ(shortHelp.out, help.out);
  const auto version = runIn(directory, shellQuote(TIKSWEEP_BINARY) + " --version");
  EXPECT_EQ(version.status, 0);
  // As GNU tools give it: the version, the copyright, the licence.
  EXPECT_EQ(version.out, std::string("tiksweep ") + TIKSWEEP_VERSION +
                "\n"
                "Copyright (c) 2026 by the Tiksweep Developers.\n"
                "License MIT: <https://opensource.org/license/mit>.\n"
                "This is free software: you are free to change and redistribute it.\n"
                "There is NO WARRANTY, to the extent permitted by law.\n");
  EXPECT_EQ(directory.listing(), before);
}

TEST(ProgramCommandLine, AnUnknownOptionOrAStrayOperandGivesTwoAndTouchesNothing) {
  // The last two pair help with an operand: a valid option does not excuse "extra", and after "--"
  // even "-h" is an operand.
  for (const char* arguments : {"--force", "-x", "ORPHAN01.TIC", "--help extra", "-- -h"}) {
    ScratchDir directory;
    fillQueue(directory);
    const std::string before = directory.listing();
    // Left unquoted so that the shell splits "--help extra" into two arguments.
    const auto result = runIn(directory, shellQuote(TIKSWEEP_BINARY) + " " + arguments);
    // Status 2 tells a refused command line from an error stop, which ends with 1.
    EXPECT_EQ(result.status, 2) << arguments;
    EXPECT_TRUE(result.out.empty()) << arguments << ": " << result.out;
    // The first line feed must be the last byte, so a second line fails.
    EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << "one line: " << result.err;
    EXPECT_EQ(directory.listing(), before) << arguments;
  }
}

}  // namespace
}  // namespace tiksweep
