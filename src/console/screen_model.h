// The screen as the program means it: W x H cells of a character byte and a colour attribute,
// the cursor, the current colours, and every rule by which the console operations change them.
//
// Rows and columns count from 1. The cursor column may be W + 1, the deferred wrap: the last
// byte filled column W and the line advances only when something more is written. Rows 1 to
// H - 1 are the scrolling area; row H is never scrolled and never reached by a line end from
// above. The model is the truth the renderer makes the terminal show; it never fails, and its
// callers pass only arguments in range (the console checks them first).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace tiksweep {

struct Cell {
  unsigned char byte = ' ';
  std::uint8_t attribute = 0x07;
  // False until the program writes or clears the cell: it then still shows whatever the screen
  // had before the program started, which the program neither knows nor repaints.
  bool known = false;

  friend bool operator==(const Cell&, const Cell&) = default;
};

// The attribute byte for a foreground 0-31 and a background 0-15: foreground modulo 16 in bits
// 0-3, background modulo 8 in bits 4-6, blink (foreground 16 or more) in bit 7.
std::uint8_t colorAttribute(int foreground, int background);

class ScreenModel {
 public:
  // What happened since the renderer last asked, that the cells alone do not tell.
  struct Events {
    int scrolls = 0;  // times the scrolling area moved up by one row
    bool bell = false;
    // The rows whose cells may have changed, firstChangedRow 0 when none did, and the columns
    // in them: the renderer compares only the cells of these rows in these columns.
    int firstChangedRow = 0;
    int lastChangedRow = 0;
    int firstChangedColumn = 0;
    int lastChangedColumn = 0;
  };

  // width at least 1, height at least 2. Every cell starts unknown; the cursor at row 1,
  // column 1; the colours 7 on 0.
  ScreenModel(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  const Cell& cell(int row, int column) const { return cells_[index(row, column)]; }
  int cursorRow() const { return row_; }
  int cursorColumn() const { return column_; }
  std::uint8_t attribute() const { return attribute_; }

  // foreground 0-31, background 0-15.
  void setColors(int foreground, int background);
  // Every cell a space in the current colours; the cursor to row 1, column 1.
  void clear();
  // row 1-H, column 1-W.
  void moveTo(int row, int column);
  // The fit rule, then every byte of text by the control-byte rules, then a line end if asked.
  void write(std::string_view text, bool lineEnd);
  // Bytes written as they are, without the fit rule or control bytes: CR returns to column 1,
  // LF goes to the next row by the scrolling rules, every other byte is put in a cell.
  void writeRaw(std::string_view bytes);
  void lineEnd();

  // The events since the last call, which are then forgotten.
  Events takeEvents();

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
           static_cast<std::size_t>(column - 1);
  }
  void putByte(unsigned char byte);
  void writeControl(unsigned char byte);
  void nextRow();
  void scroll();
  void blankRow(int row);
  void changedRows(int first, int last) { changedCells(first, last, 1, width_); }
  void changedCells(int firstRow, int lastRow, int firstColumn, int lastColumn);

  int width_;
  int height_;
  std::vector<Cell> cells_;
  int row_ = 1;
  int column_ = 1;
  std::uint8_t attribute_ = 0x07;
  Events events_;
};

}  // namespace tiksweep
