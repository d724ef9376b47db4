// A terminal's screen as the tests read it back (from tmux or from the ANSI interpreter), and
// its comparison with the screen model cell by cell: glyph, foreground, background, blink.
#pragma once

#include <string>
#include <vector>

#include "console/screen_model.h"

namespace tiksweep::testing {

// Colours are ANSI numbers: 0-7 normal, 8-15 bright, -1 the terminal's default, -2 any other.
struct ShownCell {
  std::string text = " ";  // the glyph, as UTF-8
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool bold = false;
  bool reverse = false;
};

using ShownCells = std::vector<std::vector<ShownCell>>;  // [row - 1][column - 1]

// The cell a terminal must show for a known model cell.
ShownCell expectedCell(const Cell& cell, bool utf8 = true);

// One line per cell that differs ("row 3 column 7: expected 'A' 15/1, got 'B' 7/0"); at most
// limit lines. Unknown model cells are not compared.
std::vector<std::string> differences(const ShownCells& shown, const ScreenModel& model,
                                     bool utf8 = true, std::size_t limit = 10);

// The glyphs of columns first to last (1-based, last 0: to the end) of one row, joined.
std::string rowText(const ShownCells& cells, int row, int first = 1, int last = 0);

}  // namespace tiksweep::testing
