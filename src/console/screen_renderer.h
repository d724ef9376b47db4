// Makes a terminal that understands ANSI escape sequences show what the screen model holds.
//
// The renderer keeps a copy of what it believes the terminal shows and, for each console
// operation, produces the bytes that bring the terminal to the model: a scroll of the scrolling
// area where the model scrolled, then only the cells that differ, with a cursor move only before
// a gap and a colour change only where the colour changes. Every cell is sent as its glyph
// (glyphs.h), so no byte of a text is ever sent as a control byte. The cursor is hidden from the
// first frame on; restoring gives it back at the model's cursor with the default colours.
//
// Colours: the palette's order (0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown,
// 7 light grey, then the bright eight) is not ANSI's (1 red, 4 blue, 3 yellow, 6 cyan), so each
// number is mapped by name: blue 1 is ANSI 4, cyan 3 is ANSI 6, red 4 is ANSI 1, brown 6 is
// ANSI 3 (dark yellow); 8-15 are the bright ANSI colours 90-97; blink is SGR 5.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_model.h"

namespace tiksweep {

// What a termination signal sends before the terminal settings go back: put back the cursor
// after resetting any scroll region, default colours, visible cursor.
inline constexpr std::string_view kSignalRestoreBytes = "\x1b" "7\x1b[r\x1b" "8\x1b[0m\x1b[?25h";

// The ANSI colour number (0-7) of a palette colour 0-7.
int ansiColor(int paletteColor);
// The select-graphic-rendition sequence that shows attribute.
std::string graphicRendition(std::uint8_t attribute);

class ScreenRenderer {
 public:
  ScreenRenderer(int width, int height, bool utf8);

  // The bytes that bring the terminal from its last frame to the model, given the model's events
  // since that frame. The first frame also hides the cursor.
  std::string frame(const ScreenModel& model, const ScreenModel::Events& events);
  // The bytes that hand the terminal back: no scroll region, the cursor at the model's cursor
  // (column W when the model's cursor waits in the deferred wrap), default colours, the cursor
  // shown. Empty when no frame was ever sent.
  std::string restore(const ScreenModel& model) const;
  // The terminal may show anything now: the next frame hides the cursor again and sends every
  // cell the model knows, in full.
  void forgetShown();

 private:
  struct Shown {
    unsigned char byte = 0;
    std::uint8_t attribute = 0;
    bool known = false;  // false: the terminal shows something this renderer did not send
  };
  Shown& shown(int row, int column) {
    return shown_[static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(width_) +
                  static_cast<std::size_t>(column - 1)];
  }
  void scrollArea(std::string& out, int rows);
  void moveCursor(std::string& out, int row, int column);

  int width_;
  int height_;
  bool utf8_;
  std::vector<Shown> shown_;
  bool started_ = false;       // a frame was sent
  bool cursorHidden_ = false;
  bool scrolled_ = false;
  bool repaintAll_ = false;
  int colors_ = -1;  // the attribute the terminal writes with; -1 before the first one is sent
  int cursorRow_ = 0;  // 0 when the terminal's cursor position is not known
  int cursorColumn_ = 0;
};

}  // namespace tiksweep
