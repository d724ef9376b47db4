// Where the file system takes names without regard to letter case (Windows, or on Linux a
// directory found to fold case), one file has every spelling, and a queue line naming any of
// them must keep it. Elsewhere names are compared byte for byte, and a differently spelt name
// keeps nothing.
#include <string>
#include <vector>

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

// On Linux, a FAT or SMB volume or an ext4 casefold directory takes a name in any case for the
// one file, though the names are listed as they were made. The run finds that out through the
// keep list and then lists and compares names in upper case, as the Windows build does; names
// handed back to the directory still reach their files. Where case is kept, nothing changes.
TEST(LetterCase, ADirectoryThatFoldsCaseIsFoundOutAndNamesAreComparedInUpperCase) {
  struct Case {
    bool folds;
    std::vector<std::string> left;     // the directory's names after the run, in its order
    std::vector<std::string> removed;  // as the deletions named them
    std::string keepList;
    std::string output;                // the lines between the banner and the totals
  };
  const Case cases[] = {
      {true,
       {"Q-1.out", "abcd1234.tic", "Mixed.Tic", "Tiksweep.$$$"},
       {"ORPHAN.TIC"},
       padded("ABCD1234.TIC"),
       "Number of Queue Records =  1 \r\n"
       "Processing Queue Record Q-1.OUT     \r\n"
       "Keeping TIC File ABCD1234.TIC\r\n"
       "DELETING TIC File ORPHAN.TIC  \r\n"},
      {false,
       {"Q-1.out", "Mixed.Tic", "Tiksweep.$$$"},
       {"abcd1234.tic", "orphan.tic"},
       padded("ABCD1234.TIC"),
       "Number of Queue Records =  1 \r\n"
       "Processing Queue Record Q-1.out     \r\n"
       "Keeping TIC File ABCD1234.TIC\r\n"
       "DELETING TIC File abcd1234.tic\r\n"
       "DELETING TIC File orphan.tic  \r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folds ? "folds case" : "keeps case");
    FakeFileSystem fs;
    fs.setFoldsLetterCase(c.folds);
    FakeTerminal terminal;
    terminal.outputTty = terminal.inputTty = false;
    fs.addFile("Q-1.out", "FILE ABCD1234.TIC\r\nNOTE sent Mixed.Tic\r\n");
    fs.addFile("abcd1234.tic");
    fs.addFile("Mixed.Tic");
    fs.addFile("orphan.tic");
    EXPECT_EQ(runProgram(fs, terminal, testing::noMinimumAge()), 0) << terminal.output;
    EXPECT_EQ(fs.names(), c.left);
    EXPECT_EQ(fs.removed(), c.removed);
    EXPECT_EQ(fs.contents("Tiksweep.$$$"), c.keepList);
    const std::size_t begin = terminal.output.find("Number of Queue Records");
    const std::size_t end = terminal.output.find("  Total Tics");
    ASSERT_NE(begin, std::string::npos) << terminal.output;
    EXPECT_EQ(terminal.output.substr(begin, end - begin), c.output);
  }
}

// Only the one file under both spellings tells that case is folded: a file of its own under the
// other spelling, or a link of it, leaves names compared byte for byte.
TEST(LetterCase, AnotherFileUnderTheOtherSpellingIsNoSignOfFolding) {
  for (const bool link : {false, true}) {
    SCOPED_TRACE(link ? "a link" : "a file");
    FakeFileSystem fs;
    FakeTerminal terminal;
    terminal.outputTty = terminal.inputTty = false;
    fs.addFile("Tiksweep.$$$");
    if (link)
      fs.addSymlink("tIKSWEEP.$$$", "Tiksweep.$$$");
    else
      fs.addFile("tIKSWEEP.$$$");
    fs.addFile("Q-1", "FILE ABCD1234.TIC\r\n");
    fs.addFile("abcd1234.tic");
    EXPECT_EQ(runProgram(fs, terminal, testing::noMinimumAge()), 0) << terminal.output;
    EXPECT_FALSE(fs.ignoresLetterCase());
    EXPECT_EQ(fs.removed(), std::vector<std::string>{"abcd1234.tic"});
  }
}

}  // namespace
}  // namespace tiksweep::testing
