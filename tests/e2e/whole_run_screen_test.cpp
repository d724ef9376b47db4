// A whole cleaning run in a real terminal (tmux, 80 x 25), read back cell by cell with colours
// and compared with the screen model replaying the report the run must show; and the error stop
// at a terminal, with its key wait.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/screen_model.h"
#include "run/run_driver.h"
#include "support/expected_report.h"
#include "support/name_slots.h"
#include "support/program_run.h"
#include "support/tmux_pane.h"

namespace tiksweep {
namespace {

using testing::padded;

using testing::ScratchDir;
using testing::shellQuote;
using testing::TmuxPane;

// The screen the run must leave for a directory of queue files, each naming the TIC files
// given, and TIC files on disk, in the directory's own order.
ScreenModel expectedScreen(const std::vector<std::string>& directoryOrder,
                           const std::vector<std::pair<std::string, std::vector<std::string>>>& queue,
                           const std::set<std::string>& tics) {
  ScreenModel model = testing::bannerScreen();
  testing::showQueueCount(model, static_cast<int>(queue.size()));
  std::set<std::string> keptSlots;
  int kept = 0;
  for (const auto& entry : directoryOrder)
    for (const auto& [name, keptNames] : queue) {
      if (name != entry) continue;
      testing::showQueueFile(model, name);
      for (const auto& keptName : keptNames) {
        testing::showKeptName(model, keptName);
        keptSlots.insert(padded(keptName));
        ++kept;
      }
    }
  int deleted = 0;
  for (const auto& entry : directoryOrder) {
    if (!tics.count(entry) || keptSlots.count(padded(entry))) continue;
    testing::showDeletion(model, entry);
    ++deleted;
  }
  testing::showTotals(model, static_cast<int>(tics.size()), deleted, kept);
  return model;
}

TEST(WholeRunScreen, TheRoadOfOneRunCellByCell) {
  SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  // A kept name of 30 characters leaves its tail after the shorter lines on row 12; one of 50
  // does not fit on row 12 and goes to row 13.
  const std::string longName = "ABCD1234.TIC is the queued one";
  const std::string tooLong = "ABCDEFGH.TIC " + std::string(37, 'x');
  dir.write("Q-0001.OUT", "FILE ABCD1234.TIC\r\nFILE " + longName + "\r\n");
  dir.write("Q-0002.OUT", "FILE KEEP.TIC\r\nFILE " + tooLong + "\r\n");
  const std::set<std::string> tics = {"ABCD1234.TIC", "KEEP.TIC", "ORPHAN.TIC", "OLD.TIC"};
  for (const auto& tic : tics) dir.write(tic, "t");

  const std::vector<std::string> directoryOrder = dir.entries();
  TmuxPane pane(80, 25);
  pane.start(shellQuote(TIKSWEEP_BINARY), dir.path());
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);

  const ScreenModel model = expectedScreen(
      directoryOrder, {{"Q-0001.OUT", {"ABCD1234.TIC", longName}}, {"Q-0002.OUT", {"KEEP.TIC", tooLong}}},
      tics);
  const testing::ShownCells shown = pane.capture();
  const auto found = testing::differences(shown, model);
  EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);

  // Spot checks that do not lean on the model: the totals, the tail of the 30-character kept
  // name beyond them, and the 50-character one pushed to row 13.
  EXPECT_EQ(testing::rowText(shown, 12, 21, 67), "  Total Tics          =  4           queued one");
  EXPECT_EQ(testing::rowText(shown, 13, 1, 20), tooLong.substr(0, 20));
  const testing::PaneCursor cursor = pane.cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 15);
  EXPECT_EQ(cursor.column, 1);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  EXPECT_FALSE(dir.exists("ORPHAN.TIC") || dir.exists("OLD.TIC"));
  EXPECT_TRUE(dir.exists("ABCD1234.TIC") && dir.exists("KEEP.TIC"));
}

TEST(WholeRunScreen, DeletingStandsInBlueOnLightGreyBeforeTheDeletionIsRequested) {
  SKIP_WITHOUT_TMUX();
  if (testing::runIn(ScratchDir().path(), "strace -V").status != 0) GTEST_SKIP() << "no strace";
  ScratchDir dir;
  dir.write("Q-1", "FILE KEEP.TIC\r\n");
  dir.write("KEEP.TIC", "");
  dir.write("ORPHAN.TIC", "");
  // The totals cover the deletion line at the end, so the deletion itself is held up for a
  // while: the line must already stand on the screen, in its colours, while it waits.
  TmuxPane pane(80, 25);
  // LeakSanitizer cannot run under a tracer; a sanitizer build leaves it out here.
  pane.start("ASAN_OPTIONS=detect_leaks=0 strace -o /dev/null -e trace=unlink,unlinkat -e inject=unlink,unlinkat:delay_enter=3s " +
                 shellQuote(TIKSWEEP_BINARY),
             dir.path());
  ASSERT_TRUE(pane.waitForText("DELETING TIC File ORPHAN.TIC"));
  const testing::ShownCells shown = pane.capture();
  EXPECT_TRUE(dir.exists("ORPHAN.TIC")) << "the line is shown before the deletion";
  for (int column = 20; column <= 29; ++column) {
    const bool deleting = column >= 21 && column <= 28;
    EXPECT_EQ(shown[11][column - 1].foreground, deleting ? 4 : 15) << column;
    EXPECT_EQ(shown[11][column - 1].background, deleting ? 7 : 4) << column;
  }
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 0);
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
}

TEST(WholeRunScreen, ErrorStopAtATerminalWaitsForAKeyAndHandsTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.makeSymlink("Tiksweep.$$$", "elsewhere");
  TmuxPane pane(80, 25);
  pane.start(shellQuote(TIKSWEEP_BINARY), dir.path());
  ASSERT_TRUE(pane.waitForText("Hit any key to return to system"));
  EXPECT_FALSE(pane.exited());
  const testing::ShownCells waiting = pane.capture();
  // Row 4 is where the banner left the cursor: the report begins on a line of its own.
  EXPECT_EQ(testing::rowText(waiting, 5, 1, 53),
            "Path/File access error in module TIKSWEEP at address ");
  EXPECT_EQ(testing::rowText(waiting, 7, 1, 31), "Hit any key to return to system");
  // Keys typed during the brief pause after the prompt are discarded; this one comes later.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  pane.typeText("q");
  ASSERT_TRUE(pane.waitForExit());
  EXPECT_EQ(pane.exitStatus(), 1);
  EXPECT_TRUE(pane.cursor().visible);
  EXPECT_EQ(pane.cursor().row, 8);
  EXPECT_EQ(pane.cursor().column, 1);
  EXPECT_EQ(pane.sttyAfter(), pane.sttyBefore());
  EXPECT_FALSE(dir.exists("elsewhere"));
}

}  // namespace
}  // namespace tiksweep
