// The full-screen report in the escape sequences of an ANSI terminal: what the screen requests
// of terminal.h become as bytes, with a cursor move only where the cursor is not already, and
// a colour change only where the colour changes.
//
// The encoder knows nothing of the report; it keeps only what it has told the terminal: where
// the cursor stands, which colours it writes with, whether the cursor is hidden, whether a
// scroll region was ever set. Each frame's bytes are taken at once, to be written in one go.
//
// Colours: the palette's order (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, then the bright eight) is not ANSI's (1 red, 4 blue, 3 yellow, 6 cyan), so each
// number is mapped by name: blue 1 is ANSI 4, cyan 3 is ANSI 6, red 4 is ANSI 1, brown 6 is
// ANSI 3 (dark yellow); 8-15 are the bright ANSI colours 90-97; blink is SGR 5. Every change
// starts from SGR 0, so nothing the terminal had on before (bold, underline, reverse) stays.
// Without colours, a cell is shown in the terminal's own colours, or reversed (SGR 7) where
// its background is the lighter of its two colours.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "platform/terminal.h"

namespace tiksweep {

// What a signal handler writes to hand the screen back before any frame placed the cursor:
// reset any scroll region (keeping the cursor where it is), default colours, cursor shown.
inline constexpr std::string_view kAnsiSignalRestoreBytes =
    "\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?25h";

// The ANSI colour number (0-7) of a palette colour 0-7.
int ansiColor(int paletteColor);
// The select-graphic-rendition sequence that shows attribute.
std::string graphicRendition(std::uint8_t attribute);

class AnsiScreenEncoder {
 public:
  // utf8: glyphs beyond ASCII go out as UTF-8; else each is one placeholder, '?'. colors:
  // the attributes' colours are shown; else only reverse video where a cell needs it.
  AnsiScreenEncoder(int width, bool utf8, bool colors = true);

  void scrollRows(int lastRow, int count);
  void drawCells(int row, int column, std::span<const ScreenCell> cells);
  // The hidden cursor's place is sent with the next frame that draws, where it is needed
  // (a move the drawing needs anyway replaces it), or at restore: on its own it would show
  // nothing and cost a write.
  void placeCursor(int row, int column);
  void ringBell();
  // The bytes of the frame so far (the first frame also hides the cursor), and a new frame.
  // Empty when the frame asked for nothing. They stay valid until the next request.
  std::string_view takeFrame();
  // Into out: what hands the screen back at once, as restore() would, at where the cursor was
  // last placed; kAnsiSignalRestoreBytes while no cursor was placed. For a signal handler,
  // which cannot ask.
  void signalRestoreBytes(std::string& out) const;
  // Where the cursor was last placed, {0, 0} before that.
  std::pair<int, int> placedCursor() const { return {placedRow_, placedColumn_}; }
  // The bytes that hand the screen back: no scroll region, the cursor at row and column,
  // default colours, the cursor shown. Empty when no frame was ever taken.
  std::string restore(int row, int column);
  // The terminal may show anything now: the cursor is hidden again by the next frame, and
  // neither its place nor the colours are taken as known.
  void forget();

 private:
  void moveCursor(int row, int column);

  int width_;
  bool utf8_;
  bool showsColors_;
  std::string frame_;
  std::string taken_;  // the last frame taken, its storage kept from frame to frame
  bool framed_ = false;  // a frame was taken
  bool cursorHidden_ = false;
  bool scrolled_ = false;
  int colors_ = -1;      // the attribute the terminal writes with; -1 when not known
  int cursorRow_ = 0;    // 0 when the terminal's cursor position is not known
  int cursorColumn_ = 0;
  bool bell_ = false;
  int placedRow_ = 0;  // where the report's cursor stands, 0 until it was placed
  int placedColumn_ = 0;
};

}  // namespace tiksweep
