// A terminal's screen as the tests read it back (from tmux or from the ANSI interpreter), and
// its comparison cell by cell (glyph, foreground, background, blink) with the screen model, or
// with a screen written down in a test.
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

// A screen as a test writes it down: the text of each row and the colours, which are those of
// the whole screen except where a run says otherwise.
struct ColourRun {
  int row;
  int firstColumn;
  int lastColumn;
  int foreground;  // ANSI numbers, as in ShownCell
  int background;
};

struct LiteralScreen {
  int columns = 80;
  int rows = 25;
  // From row 1, UTF-8, one glyph a cell. A row that is shorter than the screen, or missing, is
  // spaces to its end.
  std::vector<std::string> text;
  // The report's bright white on blue.
  int foreground = 15;
  int background = 4;
  std::vector<ColourRun> runs;
};

// One line per cell that differs, as above. Every cell is compared.
std::vector<std::string> differences(const ShownCells& shown, const LiteralScreen& expected,
                                     std::size_t limit = 10);

// The glyphs of columns first to last (1-based, last 0: to the end) of one row, joined.
std::string rowText(const ShownCells& cells, int row, int first = 1, int last = 0);

}  // namespace tiksweep::testing
