// A whole cleaning run in a real terminal (tmux, 80 x 25), read back cell by cell with colours
// and compared with the screen written down for it; and the deletion line's colours while the
// deletion waits.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/pane_program.h"
#include "support/program_run.h"
#include "support/report_screens.h"
#include "support/tmux_pane.h"

namespace tiksweep {
namespace {

using testing::ScratchDir;
using testing::shellQuote;
using testing::TmuxPane;

TEST(WholeRunScreen, TheRoadOfOneRunCellByCell) {
  SKIP_WITHOUT_TMUX();
  const testing::WholeRun& run = testing::roadOfOneRun();
  ScratchDir dir;
  for (const auto& [name, bytes] : run.files) dir.write(name, bytes);
  TmuxPane pane(80, 25);
  pane.start(shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge, dir.path());
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);

  // The queue files come in the directory's own order: row 10 shows the one scanned last.
  testing::LiteralScreen expected = run.atEnd;
  const std::vector<std::string> order = dir.entries();
  if (std::find(order.begin(), order.end(), "Q-0001.OUT") >
      std::find(order.begin(), order.end(), "Q-0002.OUT"))
    expected.text[9] = "                    Processing Queue Record Q-0001.OUT";
  const auto found = testing::differences(pane.capture(), expected);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
  const testing::PaneCursor cursor = pane.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 15);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  EXPECT_FALSE(dir.exists("ORPHAN.TIC") || dir.exists("OLD.TIC"));
  EXPECT_TRUE(dir.exists("ABCD1234.TIC") && dir.exists("KEEP.TIC"));
}

// A run that spared a file says so in a fourth total below the others: the TOO NEW line itself
// is overwritten by the first total. At 25 rows and at 24 alike, nothing scrolls.
TEST(WholeRunScreen, ASparedFileIsCountedInAFourthTotal) {
  SKIP_WITHOUT_TMUX();
  for (const int rows : {25, 24}) {
    SCOPED_TRACE(std::to_string(rows) + " rows");
    ScratchDir dir;
    dir.write("Q-1", "FILE KEEP.TIC\r\n");
    dir.write("KEEP.TIC", "");
    dir.write("YOUNG.TIC", "");  // made a moment ago: younger than the minute kept by default
    TmuxPane pane(80, rows);
    pane.start(shellQuote(TIKSWEEP_BINARY), dir.path());
    ASSERT_TRUE(pane.waitForExit());
    EXPECT_EQ(pane.exitStatus(), 0);
    const testing::ShownCells shown = pane.capture();
    EXPECT_EQ(testing::rowText(shown, 12, 21, 57), "  Total Tics          =  2           ");
    EXPECT_EQ(testing::rowText(shown, 13, 21, 47), "  Number Deleted      =  0 ");
    EXPECT_EQ(testing::rowText(shown, 14, 21, 47), "  Number of Tics Kept =  1 ");
    EXPECT_EQ(testing::rowText(shown, 15, 21, 47), "  Number Spared       =  1 ");
    for (int column = 21; column <= 47; ++column) {
      EXPECT_EQ(shown[14][column - 1].foreground, 15) << column;
      EXPECT_EQ(shown[14][column - 1].background, 4) << column;
    }
    EXPECT_EQ(testing::rowText(shown, 1), "                  Tiksweep - A DBridge Queue Tic File "
                                          "Cleaner                   ")
        << "the banner stays on row 1";
    const testing::PaneCursor cursor = pane.cursor();
    EXPECT_EQ(cursor.row, 16);
    EXPECT_EQ(cursor.column, 1);
    EXPECT_TRUE(dir.exists("YOUNG.TIC"));
  }
}

// The totals cover the deletion line at the end, so the deletion itself is held up for a while:
// the line must already stand on the screen, in its colours, while it waits. Where the user asked
// for no colours, the screen has none, and DELETING stands in reverse video instead.
TEST(WholeRunScreen, DeletingStandsInItsColoursBeforeTheDeletionIsRequested) {
  SKIP_WITHOUT_TMUX();
  if (!testing::straceRuns()) GTEST_SKIP() << "no strace";
  for (const bool colors : {true, false}) {
    SCOPED_TRACE(colors ? "colours" : "NO_COLOR");
    ScratchDir dir;
    dir.write("Q-1", "FILE KEEP.TIC\r\n");
    dir.write("KEEP.TIC", "");
    dir.write("ORPHAN.TIC", "");
    TmuxPane pane(80, 25);
    pane.start(std::string(colors ? "" : "NO_COLOR=1 ") +
                   testing::underHeldRequests("unlink,unlinkat", "3s") +
                   shellQuote(TIKSWEEP_BINARY) + " " + testing::kNoMinimumAge,
               dir.path());
    ASSERT_TRUE(pane.waitForText("DELETING TIC File ORPHAN.TIC"));
    const testing::ShownCells shown = pane.capture();
    EXPECT_TRUE(dir.exists("ORPHAN.TIC")) << "the line is shown before the deletion";
    for (int column = 20; column <= 29; ++column) {
      SCOPED_TRACE(column);
      const bool deleting = column >= 21 && column <= 28;
      const testing::ShownCell& cell = shown[11][column - 1];
      EXPECT_EQ(cell.foreground, colors ? (deleting ? 4 : 15) : -1);
      EXPECT_EQ(cell.background, colors ? (deleting ? 7 : 4) : -1);
      EXPECT_EQ(cell.reverse, !colors && deleting);
    }
    if (!colors) {
      for (int row = 1; row <= 25; ++row)
        for (const testing::ShownCell& cell : shown[row - 1])
          ASSERT_TRUE(cell.foreground == -1 && cell.background == -1) << "row " << row;
    }
    ASSERT_TRUE(pane.waitForExit());
    EXPECT_EQ(pane.exitStatus(), 0);
    EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
  }
}

// A run that moves its orphans shows MOVING in DELETING's place and colours, before the move,
// and counts them as moved.
TEST(WholeRunScreen, MovingStandsWhereDeletingWouldAndTheTotalSaysMoved) {
  SKIP_WITHOUT_TMUX();
  if (!testing::straceRuns()) GTEST_SKIP() << "no strace";
  ScratchDir dir;
  ScratchDir holding;
  dir.write("Q-1", "FILE KEEP.TIC\r\n");
  dir.write("KEEP.TIC", "");
  dir.write("ORPHAN.TIC", "");
  TmuxPane pane(80, 25);
  // The start's trial move is held up as well, before the screen is drawn.
  pane.start(testing::underHeldRequests("renameat2", "1500ms") + shellQuote(TIKSWEEP_BINARY) +
                 " " + testing::kNoMinimumAge + " --move-to=" + shellQuote(holding.path()),
             dir.path());
  ASSERT_TRUE(pane.waitForText("MOVING   TIC File ORPHAN.TIC"));
  const testing::ShownCells shown = pane.capture();
  EXPECT_TRUE(dir.exists("ORPHAN.TIC")) << "the line is shown before the move";
  for (int column = 20; column <= 29; ++column) {
    SCOPED_TRACE(column);
    const bool word = column >= 21 && column <= 28;
    EXPECT_EQ(shown[11][column - 1].foreground, word ? 4 : 15);
    EXPECT_EQ(shown[11][column - 1].background, word ? 7 : 4);
  }
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);
  const testing::ShownCells end = pane.capture();
  EXPECT_EQ(testing::rowText(end, 12, 21, 57), "  Total Tics          =  2           ");
  EXPECT_EQ(testing::rowText(end, 13, 21, 47), "  Number Moved        =  1 ");
  EXPECT_EQ(testing::rowText(end, 14, 21, 47), "  Number of Tics Kept =  1 ");
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
}

}  // namespace
}  // namespace tiksweep
