// The screens that whole runs must leave on an 80-column terminal, written down row by row, for
// the tests that run the program in process and in a real terminal alike.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/screen_cells.h"

namespace tiksweep::testing {

// The banner, then "The Queue is Empty" on row 4; the cursor ends on row 5.
LiteralScreen emptyQueueScreen(int rows = 25);

// The rows of a report whose queue phase is over: the banner, the queue's count on row 8 and
// the last queue record processed on row 10, each as it stands on its row, then the rows from
// row 12 on.
std::vector<std::string> rowsAfterTheQueuePhase(const std::string& countRow,
                                                const std::string& processingRow,
                                                const std::vector<std::string>& fromRow12);

// A run that goes the whole road: two queue files, kept names of 12, 30 and 44 bytes (the one of
// 30 bytes leaves its tail after the shorter lines on row 12; the one of 44, one byte more than
// the rest of row 12 after "Keeping TIC File " holds, goes to row 13), and two orphans deleted.
struct WholeRun {
  // Name and bytes of every file, in the directory's order; the queue files come first.
  std::vector<std::pair<std::string, std::string>> files;
  // The screen as the first deletion is asked for, and at the end (the cursor on row 15).
  LiteralScreen atFirstDeletion;
  LiteralScreen atEnd;
};
const WholeRun& roadOfOneRun();

}  // namespace tiksweep::testing
