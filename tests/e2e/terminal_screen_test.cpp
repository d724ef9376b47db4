// The built program in a real terminal (tmux), read back cell by cell and compared with the
// screen written down for the run.
#include <gtest/gtest.h>

#include "support/expected_report.h"
#include "support/program_run.h"
#include "support/report_screens.h"
#include "support/tmux_pane.h"

namespace tiksweep {
namespace {

using testing::ScratchDir;
using testing::shellQuote;
using testing::TmuxPane;

// The parameter is the pane's height in rows; the width stays at 80.
class TerminalScreen : public ::testing::TestWithParam<int> {};

TEST_P(TerminalScreen, AnEmptyQueueRunShowsItsScreenAndHandsTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  const int rows = GetParam();
  ScratchDir directory;
  TmuxPane pane(80, rows);
  pane.start(shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge, directory.path());
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);

  // The expected screen is built for the same height, so every row of the pane is compared, those
  // below the report included.
  const auto found = testing::differences(pane.capture(), testing::emptyQueueScreen(rows));
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
  const testing::PaneCursor cursor = pane.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 5);
  EXPECT_EQ(cursor.column, 1);
  // tmux counts these rows from 0, so a 25-row pane must give "0 24 0": the scroll region spans
  // the whole pane again and the alternate screen is off.
  EXPECT_EQ(pane.format("#{scroll_region_upper} #{scroll_region_lower} #{alternate_on}"),
            "0 " + std::to_string(rows - 1) + " 0");
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  // Two empty readings would also compare equal above, so this proves that settings were really
  // read.
  EXPECT_FALSE(pane.sttyBefore().empty());

  // The probe puts a character on the screen, so it comes after the capture and the cursor checks.
  const testing::ShownCell next = pane.probe();
  EXPECT_EQ(next.text, "X") << "what the shell writes next lands at the cursor";
  EXPECT_EQ(next.foreground, -1) << "colours are reset";
  EXPECT_EQ(next.background, -1);
  EXPECT_FALSE(next.blink || next.bold || next.reverse);
}

// The lambda names the cases by size, 80x25 and 80x24.
INSTANTIATE_TEST_SUITE_P(Rows, TerminalScreen, ::testing::Values(25, 24),
                         [](const auto& info) { return "80x" + std::to_string(info.param); });

TEST(SmallTerminal, GetsThePlainReportWithoutColoursAndIsHandedBack) {
  SKIP_WITHOUT_TMUX();
  ScratchDir directory;
  TmuxPane pane(70, 12);
  pane.start(shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge, directory.path());
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);
  const testing::ShownCells cells = pane.capture();
  // The 61-column title fits in 70; each line stands at column 1 of its own row.
  EXPECT_EQ(testing::rowText(cells, 1, 1, 61), testing::kBannerTitleLine);
  EXPECT_EQ(testing::rowText(cells, 2, 1, 63), testing::kBannerCopyrightLine);
  EXPECT_EQ(testing::rowText(cells, 4, 1, 18), "The Queue is Empty");
  // ASSERT leaves the test at the first coloured cell, instead of reporting up to 840 of them.
  for (const auto& line : cells)
    for (const auto& cell : line) ASSERT_TRUE(cell.foreground == -1 && cell.background == -1);
  EXPECT_TRUE(pane.cursor().visible);
  EXPECT_EQ(pane.cursor().row, 5);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
}

TEST(DumbTerminal, GetsThePlainReport) {
  SKIP_WITHOUT_TMUX();
  ScratchDir directory;
  TmuxPane pane(80, 25);
  // The assignment holds for this command alone. The pane has the full 80x25 size, so only the
  // terminal type can bring about the plain report.
  pane.start("TERM=dumb " + shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge,
             directory.path());
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);
  const testing::ShownCells cells = pane.capture();
  EXPECT_EQ(testing::rowText(cells, 4, 1, 18), "The Queue is Empty");
  EXPECT_EQ(cells[0][0].background, -1) << "no colours on a dumb terminal";
}

}  // namespace
}  // namespace tiksweep
