// Where the file system takes names without regard to letter case (Windows), one file has every
// spelling, and a queue line naming any of them must keep it. Elsewhere names are compared
// byte for byte, and a differently spelt name keeps nothing.
#include <string>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "support/fake_file_system.h"
#include "support/no_minimum_age.h"
#include "support/fake_terminal.h"
#include "support/name_slots.h"

namespace tiksweep::testing {
namespace {

TEST(LetterCase, AKeptNameProtectsItsFileInAnySpellingOnlyWhereTheFileSystemIgnoresCase) {
  for (const bool ignoresCase : {false, true}) {
    SCOPED_TRACE(ignoresCase ? "case ignored" : "case kept");
    FakeFileSystem fs;
    fs.setIgnoresLetterCase(ignoresCase);
    FakeTerminal terminal;
    terminal.outputTty = terminal.inputTty = false;
    fs.addFile("Q-1", "FILE 5a1b0001.TIC\r\nFILE Mixed.TIC\r\n");
    // As such a file system lists them: in upper case.
    fs.addFile("5A1B0001.TIC");
    fs.addFile("MIXED.TIC");
    EXPECT_EQ(runProgram(fs, terminal, testing::noMinimumAge()), 0);
    EXPECT_EQ(fs.exists("5A1B0001.TIC"), ignoresCase);
    EXPECT_EQ(fs.exists("MIXED.TIC"), ignoresCase);
    // Only the slot is folded: the screen shows the kept name as the line has it.
    EXPECT_NE(terminal.output.find("Keeping TIC File Mixed.TIC\r\n"), std::string::npos);
    EXPECT_EQ(fs.contents("Tiksweep.$$$"),
              ignoresCase ? padded("5A1B0001.TIC") + padded("MIXED.TIC")
                          : padded("5a1b0001.TIC") + padded("Mixed.TIC"));
  }
}

}  // namespace
}  // namespace tiksweep::testing
