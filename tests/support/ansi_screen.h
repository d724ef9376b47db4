// A small terminal emulator for unit tests: it applies the bytes the console sends (UTF-8
// glyphs, CR, LF, BEL, cursor position, colours, scroll region, cursor visibility, cursor save
// and restore) to a grid, and lists every byte or sequence it does not know, so a test can prove
// that nothing else ever reaches the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/screen_cells.h"

namespace tiksweep::testing {

class AnsiScreen {
 public:
  AnsiScreen(int columns, int rows);

  void feed(std::string_view bytes);

  const ShownCells& cells() const { return cells_; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  bool cursorVisible() const { return cursorVisible_; }
  int bells() const { return bells_; }
  int scrollTop() const { return top_; }
  int scrollBottom() const { return bottom_; }
  // The colours new text would get now.
  const ShownCell& pen() const { return pen_; }
  // Bytes and sequences outside the set above, each described.
  const std::vector<std::string>& unexpected() const { return unexpected_; }

 private:
  void put(std::string glyph);
  void lineFeed();
  void control(char final, const std::string& parameters);
  void graphics(const std::string& parameters);

  int columns_;
  int rows_;
  ShownCells cells_;
  int row_ = 1;
  int column_ = 1;
  bool pendingWrap_ = false;
  bool cursorVisible_ = true;
  int bells_ = 0;
  int top_ = 1;
  int bottom_;
  ShownCell pen_;
  int savedRow_ = 1;
  int savedColumn_ = 1;
  ShownCell savedPen_;
  std::vector<std::string> unexpected_;
};

}  // namespace tiksweep::testing
