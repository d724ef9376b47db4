// The screen report: every line the run shows, at its row and column, in its colours, with its
// exact text. The phases call these to show their progress; nothing else in the run knows the
// layout.
//
// The layout is made for 80 columns by 25 rows: the banner on rows 1 to 3; the number of queue
// files on row 8, the queue file being read on row 10, kept names, deletions and the first total
// on row 12, the other totals on rows 13 and 14, all from column 21, in bright white on blue
// but for the word DELETING, blue on light grey. Lines are never cleared: each one overwrites
// the cells it covers, and what an earlier, longer line left beyond it stays.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/name_slot.h"
#include "run/run_options.h"

namespace tiksweep {

class Console;

inline constexpr std::string_view kBannerTitle =
    "                  Tiksweep - A DBridge Queue Tic File Cleaner";
inline constexpr std::string_view kBannerCopyright =
    "                 Copyright (c) 2026 by the Tiksweep Developers.";
static_assert(kBannerTitle.size() == 61);
static_assert(kBannerCopyright.size() == 63);

namespace report {

inline constexpr std::int16_t kColumn = 21;
inline constexpr std::int16_t kQueueCountRow = 8;
inline constexpr std::int16_t kQueueFileRow = 10;
inline constexpr std::int16_t kNameRow = 12;  // kept names, deletions, the first total
inline constexpr std::int16_t kDeletedRow = 13;
inline constexpr std::int16_t kKeptRow = 14;
inline constexpr std::int16_t kSparedRow = 15;  // only when the run spared a file

struct Colors {
  std::int16_t foreground;
  std::int16_t background;
};
inline constexpr Colors kTextColors = {15, 1};      // bright white on blue
inline constexpr Colors kDeletingColors = {1, 15};  // blue on light grey (background 15 shows 7)

inline constexpr std::string_view kQueueEmpty = "The Queue is Empty";
inline constexpr std::string_view kQueueCount = "Number of Queue Records = ";
inline constexpr std::string_view kQueueFile = "Processing Queue Record ";
inline constexpr std::string_view kKeptName = "Keeping TIC File ";
inline constexpr std::string_view kNoTicFiles = "There are no TIC files to process.";
inline constexpr std::string_view kDeleting = "DELETING";
inline constexpr std::string_view kOrphaned = "ORPHANED";  // a dry run's, in DELETING's place
inline constexpr std::string_view kTooNew = "TOO NEW ";   // a spared file's, in DELETING's place
inline constexpr std::string_view kInUse = "IN USE  ";    // a held file's, in DELETING's place
inline constexpr std::string_view kMoving = "MOVING  ";    // a moved file's, in DELETING's place
inline constexpr std::string_view kTicFile = " TIC File ";
inline constexpr std::string_view kTotalTics = "  Total Tics          = ";
inline constexpr std::string_view kTotalTicsTail = "          ";
inline constexpr std::string_view kNumberDeleted = "  Number Deleted      = ";
inline constexpr std::string_view kNumberOrphaned = "  Number Orphaned     = ";
inline constexpr std::string_view kNumberMoved = "  Number Moved        = ";
inline constexpr std::string_view kTicsKept = "  Number of Tics Kept = ";
inline constexpr std::string_view kNumberSpared = "  Number Spared       = ";

}  // namespace report

// The colours set and the screen cleared, then the three banner lines.
void showBanner(Console& console);
// At the cursor, after the banner.
void showQueueEmpty(Console& console);
void showQueueCount(Console& console, std::int16_t queueCount);
// The 12 characters of the queue file's slot, as stored.
void showQueueFile(Console& console, const NameSlot& slot);
// The kept name whole, however long.
void showKeptName(Console& console, std::string_view keptName);
// At the cursor, after the queue report.
void showNoTicFiles(Console& console);
// The 12 characters of the TIC file's slot, as stored; the colours are back to the text's after.
void showDeletion(Console& console, const NameSlot& slot);
// The same line for a dry run, with ORPHANED in DELETING's place and colours.
void showOrphan(Console& console, const NameSlot& slot);
// The same line for a file moved to the holding directory, with MOVING in DELETING's place
// and colours.
void showMoving(Console& console, const NameSlot& slot);
// The same line for an unmatched file spared as too new: TOO NEW in DELETING's place, in the
// text's own colours.
void showTooNew(Console& console, const NameSlot& slot);
// The same line for an unmatched file that another program holds in use, left alone: IN USE
// in DELETING's place, in the text's own colours.
void showInUse(Console& console, const NameSlot& slot);
// The second total counts the deleted files, or the moved ones, or in a dry run the orphaned
// ones; a fourth, on the row below the others, the unmatched files spared (too new, in use),
// when there were any.
void showTotals(Console& console, std::int16_t ticCount, std::int16_t deletedCount,
                std::int16_t keptCount, int sparedCount = 0,
                SweepMode mode = SweepMode::deleting);

}  // namespace tiksweep
