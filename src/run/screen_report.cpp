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
  consoleWrite(console, kBannerTitle, true);
  consoleWrite(console, kBannerCopyright, true);
  consoleWrite(console, "", true);
}

void showQueueEmpty(Console& console) { consoleWrite(console, kQueueEmpty, true); }

void showQueueCount(Console& console, std::int16_t queueCount) {
  consoleMoveTo(console, kQueueCountRow, kColumn);
  consoleWrite(console, kQueueCount, false);
  consoleWriteInteger(console, queueCount, true);
}

void showQueueFile(Console& console, const NameSlot& slot) {
  consoleMoveTo(console, kQueueFileRow, kColumn);
  consoleWrite(console, kQueueFile, false);
  consoleWrite(console, slot.text(), true);
}

void showKeptName(Console& console, std::string_view keptName) {
  consoleMoveTo(console, kNameRow, kColumn);
  consoleWrite(console, kKeptName, false);
  consoleWrite(console, keptName, true);
}

void showNoTicFiles(Console& console) { consoleWrite(console, kNoTicFiles, true); }

namespace {

void showSweepLine(Console& console, std::string_view word, Colors wordColors,
                   const NameSlot& slot) {
  consoleMoveTo(console, kNameRow, kColumn);
  // Only the eight cells of the word may differ in colour.
  setColors(console, wordColors);
  consoleWrite(console, word, false);
  setColors(console, kTextColors);
  consoleWrite(console, kTicFile, false);
  consoleWrite(console, slot.text(), true);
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

void showTotals(Console& console, std::int16_t ticCount, std::int16_t deletedCount,
                std::int16_t keptCount, int sparedCount, SweepMode mode) {
  setColors(console, kTextColors);
  consoleMoveTo(console, kNameRow, kColumn);
  consoleWrite(console, kTotalTics, false);
  consoleWriteInteger(console, ticCount, false);
  // Enough to cover a deletion line whatever the count's width.
  consoleWrite(console, kTotalTicsTail, true);
  consoleMoveTo(console, kDeletedRow, kColumn);
  consoleWrite(console,
               mode == SweepMode::dryRun   ? kNumberOrphaned
               : mode == SweepMode::moving ? kNumberMoved
                                           : kNumberDeleted,
               false);
  consoleWriteInteger(console, deletedCount, true);
  consoleMoveTo(console, kKeptRow, kColumn);
  consoleWrite(console, kTicsKept, false);
  consoleWriteInteger(console, keptCount, true);
  // Without it the screen ends showing deletions and kept names only, the spared files
  // overwritten on row 12 by the first total.
  if (sparedCount == 0) return;
  consoleMoveTo(console, kSparedRow, kColumn);
  consoleWrite(console, kNumberSpared, false);
  consoleWriteInteger(console, static_cast<std::int16_t>(sparedCount), true);
}

}  // namespace tiksweep
