// The full-screen report on a Windows console, drawn through the classic Console API: cells go
// into the console's screen buffer as characters and attributes, never as escape sequences.
//
// The report covers one fixed area of the screen buffer, the console window as it stood at
// start: row 1, column 1 of the report is the window's top-left cell, however tall the buffer
// is. The area never follows the window afterwards: a window scrolled or moved meanwhile shows
// the report where it was drawn, and nothing outside the area is ever written. An area reaching
// beyond the buffer (a buffer narrower than its window) is cut to the buffer first, so every
// cell drawn exists; the console clips each call to the buffer as it stands, should it shrink
// during the run.
//
// A frame's requests are gathered and reach the console together at showFrame, in at most
// five calls, in this order: the cursor hidden (first frame only), one scroll, one rectangle of
// cells holding every cell drawn, the cursor's place, the bell. Cells inside the rectangle that
// the frame did not draw are written as they already stand: the screen keeps a copy of its
// area, read from the console at start and kept up to date with every request.
//
// Attributes: a report attribute is a console attribute, byte for byte (foreground bits 0-3,
// background bits 4-6), except bit 7. The report's blink is the console's background intensity,
// which would show another background colour than the one asked for; a console cannot blink,
// so the bit is dropped and the cell keeps its colours.
#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/terminal.h"

namespace tiksweep {

// The console attribute that shows a report attribute (see above).
WORD consoleAttribute(std::uint8_t attribute);

class WindowsConsoleScreen {
 public:
  // The part of the screen buffer the report covers: its top-left cell and its size.
  struct Area {
    COORD origin{0, 0};
    int width = 0;
    int height = 0;
  };

  // The console window of output cut to its buffer; an empty area when output is no console.
  static Area windowArea(HANDLE output);

  // Reads what the console shows in area, the text attribute, the cursor's look and the output
  // mode, as they are found before the first frame. area is never empty.
  // colors: the report's colours are shown; else the colours found at start, swapped where a
  // cell is to stand in reverse video.
  WindowsConsoleScreen(HANDLE output, Area area, bool colors = true);

  // The requests of terminal.h, rows and columns from 1 within the area. Cells beyond the
  // area's right edge are dropped.
  void scrollRows(int lastRow, int count);
  void drawCells(int row, int column, std::span<const ScreenCell> cells);
  void placeCursor(int row, int column);
  void ringBell();
  void showFrame();

  // The cursor at row and column, the text attribute found at start, the cursor's visibility
  // and size found at start. Nothing when no frame was ever shown.
  void restore(int row, int column);
  // The same without placing the cursor, for an end that cannot know where the report stopped
  // (the cursor already stands where the last frame left it).
  void handBack();

  // Console calls made since construction, the reads at start included.
  int consoleCalls() const { return calls_; }

 private:
  CHAR_INFO& cell(int row, int column) {
    return copy_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(area_.width) +
                 static_cast<std::size_t>(column - 1)];
  }
  COORD at(int row, int column) const;
  void applyPending();
  void markDrawn(int row, int firstColumn, int lastColumn);
  bool pending() const;

  HANDLE output_;
  Area area_;
  bool colors_;
  std::vector<CHAR_INFO> copy_;  // what the console shows in the area, row by row
  WORD savedAttribute_ = 0x07;
  CONSOLE_CURSOR_INFO savedCursor_{25, TRUE};
  bool processedOutput_ = true;  // a BEL written is a bell, not a glyph
  int calls_ = 0;

  bool framed_ = false;  // a frame reached the console
  // The frame being gathered.
  int scrollLastRow_ = 0;  // 0: no scroll
  int scrollCount_ = 0;
  int drawnTop_ = 0;  // 0: no cell drawn
  int drawnBottom_ = 0;
  int drawnLeft_ = 0;
  int drawnRight_ = 0;
  int cursorRow_ = 0;  // where the frame leaves the cursor; 0: not placed
  int cursorColumn_ = 0;
  int shownCursorRow_ = 0;  // where the console's cursor stands; 0: not known
  int shownCursorColumn_ = 0;
  bool bell_ = false;
};

}  // namespace tiksweep
