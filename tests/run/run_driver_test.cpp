#include "run/run_driver.h"

#include <gtest/gtest.h>

#include "console/screen_model.h"
#include "support/ansi_screen.h"
#include "support/expected_report.h"
#include "support/fake_file_system.h"
#include "support/fake_terminal.h"

namespace tiksweep {
namespace {

using testing::AnsiScreen;
using testing::FakeTerminal;


TEST(RunDriver, BannerLinesHaveTheirLengthsAndLeadingSpaces) {
  EXPECT_EQ(kBannerTitle.find_first_not_of(' '), 18u);
  EXPECT_EQ(kBannerCopyright.find_first_not_of(' '), 17u);
  for (const char c : kBannerCopyright) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
}

TEST(RunDriver, AnEmptyQueueOnAStreamGivesTheBannerAndTheEmptyQueueLine) {
  testing::FakeFileSystem fileSystem;
  FakeTerminal terminal;
  terminal.outputTty = false;
  EXPECT_EQ(runProgram(fileSystem, terminal), 0);
  EXPECT_EQ(terminal.output, testing::streamBanner() + "The Queue is Empty\r\n");
}

TEST(RunDriver, AnEmptyQueueOnTheScreenIsBrightWhiteOnBlueAndEndsRestored) {
  for (const int rows : {25, 24}) {
    testing::FakeFileSystem fileSystem;
    FakeTerminal terminal;
    terminal.windowSize = {80, rows};
    EXPECT_EQ(runProgram(fileSystem, terminal), 0);

    ScreenModel expected = testing::bannerScreen(80, rows);
    expected.write("The Queue is Empty", true);

    AnsiScreen screen(80, rows);
    screen.feed(terminal.output);
    EXPECT_TRUE(screen.unexpected().empty());
    const auto found = testing::differences(screen.cells(), expected);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    EXPECT_EQ(screen.cursorRow(), 5);
    EXPECT_EQ(screen.cursorColumn(), 1);
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.pen().foreground, -1);
    EXPECT_EQ(screen.pen().background, -1);
    EXPECT_EQ(terminal.count("enter"), 1);
    EXPECT_EQ(terminal.count("restore"), 1);
    EXPECT_EQ(terminal.events.back(), "restore");
  }
}

}  // namespace
}  // namespace tiksweep
