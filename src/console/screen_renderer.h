// Makes the terminal show what the screen model holds, one frame per console operation.
//
// The renderer keeps a copy of what it believes the terminal shows and, for each operation,
// tells the terminal only what differs: a scroll of the scrolling area where the model
// scrolled, then each run of changed cells, then where the hidden cursor stands, then the
// frame is shown, in one go. Every cell goes as its glyph on that terminal (glyphs.h), so no
// byte of a text ever reaches the terminal as a control byte.
#pragma once

#include <cstdint>
#include <vector>

#include "console/glyphs.h"
#include "console/screen_model.h"
#include "platform/terminal.h"

namespace tiksweep {

class ScreenRenderer {
 public:
  ScreenRenderer(int width, int height, const Glyphs& glyphs);

  // Brings the terminal from its last frame to the model, given the model's events since that
  // frame. An operation that changed no cell (a cursor placement, a label the screen already
  // shows) sends nothing at all.
  void frame(const ScreenModel& model, const ScreenModel::Events& events, Terminal& terminal);
  // The terminal may show anything now: the next frame sends every cell the model knows.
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
  void scrollShown(int rows);

  int width_;
  int height_;
  Glyphs glyphs_;
  std::vector<Shown> shown_;
  std::vector<ScreenCell> run_;  // the changed cells being gathered, reused
  bool repaintAll_ = false;
};

}  // namespace tiksweep
