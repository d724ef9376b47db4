/*
 * Puts the run's progress and totals on the console at fixed places, with positions, colours and
 * words taken from the constants in the report namespace. No state is held here: the cursor and
 * the current colours live in the console and carry over from one call to the next. So showBanner
 * has to come first, as the queue and kept-name lines set no colours themselves. Lines about a
 * single TIC file share one helper, which puts the text colours back.
 */
#include "run/screen_report.h"

#include "console/console.h"

namespace tiksweep {

using namespace report;

namespace {

void setColors(Console& console, Colors colors) {
  consoleSetColors(console, colors.foreground, colors.background);
}

}  // namespace

void showBanner(Console& console) {
  setColors(console, kTextColors);
  consoleClear(console);
  consoleWrite(console, kBannerTitle, LineEnd::after);
  consoleWrite(console, kBannerCopyright, LineEnd::after);
  // The blank third row; it also decides where a line written without a move, such as
  // showQueueEmpty's, lands.
  consoleWrite(console, "", LineEnd::after);
}

void showQueueEmpty(Console& console) { consoleWrite(console, kQueueEmpty, LineEnd::after); }

void showQueueCount(Console& console, std::int16_t queueCount) {
  consoleMoveTo(console, kQueueCountRow, kColumn);
  consoleWrite(console, kQueueCount, LineEnd::none);
  consoleWriteInteger(console, queueCount, LineEnd::after);
}

void showQueueFile(Console& console, const NameSlot& slot) {
  consoleMoveTo(console, kQueueFileRow, kColumn);
  consoleWrite(console, kQueueFile, LineEnd::none);
  // The slot's full 12 characters are written, so a short name covers a longer one shown before
  // it.
  consoleWrite(console, slot.text(), LineEnd::after);
}

void showKeptName(Console& console, std::string_view keptName) {
  consoleMoveTo(console, kNameRow, kColumn);
  consoleWrite(console, kKeptName, LineEnd::none);
  // Nothing pads the name: after a longer one, the end of that one stays on the row.
  consoleWrite(console, keptName, LineEnd::after);
}

void showNoTicFiles(Console& console) { consoleWrite(console, kNoTicFiles, LineEnd::after); }

namespace {

// word must fill exactly eight cells, with trailing blanks if need be: 8, then 10 for the label
// and 12 for the slot, make 30 cells, so each sweep line fully covers the one before.
void showSweepLine(Console& console, std::string_view word, Colors wordColors,
                   const NameSlot& slot) {
  consoleMoveTo(console, kNameRow, kColumn);
  // Only the eight cells of the word may differ in colour.
  setColors(console, wordColors);
  consoleWrite(console, word, LineEnd::none);
  setColors(console, kTextColors);
  consoleWrite(console, kTicFile, LineEnd::none);
  consoleWrite(console, slot.text(), LineEnd::after);
}

}  // namespace

void showDeletion(Console& console, const NameSlot& slot) {
  showSweepLine(console, kDeleting, kDeletingColors, slot);
}

void showMoving(Console& console, const NameSlot& slot) {
  showSweepLine(console, kMoving, kDeletingColors, slot);
}

void showOrphan(Console& console, const NameSlot& slot) {
  showSweepLine(console, kOrphaned, kDeletingColors, slot);
}

void showTooNew(Console& console, const NameSlot& slot) {
  showSweepLine(console, kTooNew, kTextColors, slot);
}

void showInUse(Console& console, const NameSlot& slot) {
  showSweepLine(console, kInUse, kTextColors, slot);
}

// mode picks only the label: deletions, moves and a dry run's orphans are all counted in
// deletedCount.
void showTotals(Console& console, std::int16_t ticCount, std::int16_t deletedCount,
                std::int16_t keptCount, int sparedCount, SweepMode mode) {
  setColors(console, kTextColors);
  consoleMoveTo(console, kNameRow, kColumn);
  // 24 cells here and 10 in the blank tail already exceed a sweep line's 30.
  consoleWrite(console, kTotalTics, LineEnd::none);
  consoleWriteInteger(console, ticCount, LineEnd::none);
  // Enough to cover a deletion line whatever the count's width.
  consoleWrite(console, kTotalTicsTail, LineEnd::after);
  consoleMoveTo(console, kDeletedRow, kColumn);
  consoleWrite(console,
               mode == SweepMode::dryRun   ? kNumberOrphaned
               : mode == SweepMode::moving ? kNumberMoved
                                           : kNumberDeleted,
               LineEnd::none);
  consoleWriteInteger(console, deletedCount, LineEnd::after);
  consoleMoveTo(console, kKeptRow, kColumn);
  consoleWrite(console, kTicsKept, LineEnd::none);
  consoleWriteInteger(console, keptCount, LineEnd::after);
  // Without it the screen ends showing deletions and kept names only, the spared files
  // overwritten on row 12 by the first total.
  if (sparedCount == 0) return;
  consoleMoveTo(console, kSparedRow, kColumn);
  consoleWrite(console, kNumberSpared, LineEnd::none);
  // The cast loses nothing: a listed file is spared at most once, so the sum cannot exceed
  // ticCount, itself 16 bits wide.
  consoleWriteInteger(console, static_cast<std::int16_t>(sparedCount), LineEnd::after);
}

}  // namespace tiksweep
