/*
 * Runs the whole program against a fake file system and terminal, then checks its return code and
 * what the user would see. Stream output is compared as text; screen output is fed to an emulated
 * screen, whose cells, colours and cursor are compared with expected pictures from shared helpers.
 * Each run gets fresh fakes, since output and events pile up in them.
 */
#include "run/run_driver.h"

#include <gtest/gtest.h>

#include <string>

#include "support/ansi_screen.h"
#include "support/expected_report.h"
#include "support/fake_file_system.h"
#include "support/no_minimum_age.h"
#include "support/fake_terminal.h"
#include "support/report_screens.h"

namespace tiksweep {
namespace {

using testing::AnsiScreen;
using testing::FakeTerminal;

TEST(RunDriver, AnEmptyQueueOnAStreamGivesTheBannerAndTheEmptyQueueLine) {
  testing::FakeFileSystem fileSystem;
  FakeTerminal terminal;
  // Without a terminal on output the report is plain text, compared whole, so one stray escape
  // sequence fails the test.
  terminal.outputTty = false;
  EXPECT_EQ(runProgram(fileSystem, terminal, testing::noMinimumAge()), 0);
  EXPECT_EQ(terminal.output, testing::streamBanner() + "The Queue is Empty\r\n");
}

TEST(RunDriver, AnEmptyQueueOnTheScreenIsBrightWhiteOnBlueAndEndsRestored) {
  for (const int rows : {25, 24}) {
    testing::FakeFileSystem fileSystem;
    FakeTerminal terminal;
    terminal.windowSize = {80, rows};
    EXPECT_EQ(runProgram(fileSystem, terminal, testing::noMinimumAge()), 0);

    AnsiScreen screen(80, rows);
    screen.feed(terminal.output);
    EXPECT_TRUE(screen.unexpected().empty());
    const auto found = testing::differences(screen.cells(), testing::emptyQueueScreen(rows));
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.pen().foreground, -1);
    EXPECT_EQ(screen.pen().background, -1);
    // Entered once and restored once, with the restore last, so no recorded terminal event follows
    // it.
    EXPECT_EQ(terminal.count("enter"), 1);
    EXPECT_EQ(terminal.count("restore"), 1);
    EXPECT_EQ(terminal.events.back(), "restore");
  }
}

// The screen while the first deletion is asked for (its line already stands, in its colours)
// and at the end, on the fake platform, where the files come in the order they were made.
TEST(RunDriver, TheRoadOfOneRunOnTheScreen) {
  const testing::WholeRun& run = testing::roadOfOneRun();
  testing::FakeFileSystem fileSystem;
  for (const auto& [name, bytes] : run.files) fileSystem.addFile(name, bytes);
  FakeTerminal terminal;
  std::string shownAtFirstDeletion;
  // The hook copies the output just before the first removal; were nothing removed, the copy would
  // stay empty and the first comparison would fail.
  fileSystem.beforeCall(testing::Request::remove, 1,
                        [&] { shownAtFirstDeletion = terminal.output; });
  EXPECT_EQ(runProgram(fileSystem, terminal, testing::noMinimumAge()), 0);

  AnsiScreen screen(80, 25);
  screen.feed(shownAtFirstDeletion);
  auto found = testing::differences(screen.cells(), run.atFirstDeletion);
  EXPECT_TRUE(found.empty()) << "at the first deletion: " << ::testing::PrintToString(found);
  // The emulator keeps its state, so it gets only the rest: after 900 bytes shown, feeding resumes
  // at offset 900.
  screen.feed(terminal.output.substr(shownAtFirstDeletion.size()));
  found = testing::differences(screen.cells(), run.atEnd);
  EXPECT_TRUE(found.empty()) << "at the end: " << ::testing::PrintToString(found);
  EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
  EXPECT_EQ(screen.cursorRow(), 15);
  EXPECT_EQ(screen.cursorColumn(), 1);
  // A vector, so the order of the deletions counts too.
  EXPECT_EQ(fileSystem.removed(), (std::vector<std::string>{"ORPHAN.TIC", "OLD.TIC"}));
}

}  // namespace
}  // namespace tiksweep
