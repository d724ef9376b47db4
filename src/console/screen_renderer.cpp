#include "console/screen_renderer.h"

#include <algorithm>

#include "console/glyphs.h"

namespace tiksweep {

namespace {

constexpr int kAnsiOfPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void appendPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  out += std::to_string(row);
  out += ';';
  out += std::to_string(column);
  out += 'H';
}

}  // namespace

int ansiColor(int paletteColor) { return kAnsiOfPalette[paletteColor & 0x07]; }

std::string graphicRendition(std::uint8_t attribute) {
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  // Every change starts from 0 so that nothing the terminal had before (bold, underline,
  // reverse) stays on.
  std::string out = "\x1b[0;";
  if (attribute & 0x80) out += "5;";
  out += std::to_string(foreground < 8 ? 30 + ansiColor(foreground) : 90 + ansiColor(foreground));
  out += ';';
  out += std::to_string(40 + ansiColor(background));
  out += 'm';
  return out;
}

ScreenRenderer::ScreenRenderer(int width, int height, bool utf8)
    : width_(width), height_(height), utf8_(utf8),
      shown_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

std::string ScreenRenderer::frame(const ScreenModel& model, const ScreenModel::Events& events) {
  std::string out;
  if (!cursorHidden_) {
    out += "\x1b[?25l";
    cursorHidden_ = true;
  }
  started_ = true;
  if (events.scrolls > 0) scrollArea(out, std::min(events.scrolls, height_ - 1));
  const std::size_t before = out.size();
  int firstRow = std::max(events.firstChangedRow, 1);
  int lastRow = events.firstChangedRow == 0 ? 0 : std::min(events.lastChangedRow, height_);
  if (repaintAll_) {
    firstRow = 1;
    lastRow = height_;
    repaintAll_ = false;
  }
  for (int row = firstRow; row <= lastRow; ++row) {
    for (int column = 1; column <= width_; ++column) {
      const Cell& cell = model.cell(row, column);
      if (!cell.known) continue;
      Shown& was = shown(row, column);
      if (was.known && was.byte == cell.byte && was.attribute == cell.attribute) continue;
      moveCursor(out, row, column);
      if (colors_ != cell.attribute) {
        out += graphicRendition(cell.attribute);
        colors_ = cell.attribute;
      }
      appendGlyph(out, cell.byte, utf8_);
      was = Shown{cell.byte, cell.attribute, true};
      if (column < width_) {
        ++cursorColumn_;
      } else {
        // The terminal now waits in its own deferred wrap, which terminals disagree on.
        cursorRow_ = 0;
      }
    }
  }
  // After drawing, the hidden cursor follows the model's, so that an end by a signal, which
  // cannot know the model, still leaves it where the report stopped. An operation that drew
  // nothing (a cursor placement, a label the screen already shows) sends nothing at all.
  if (out.size() != before) moveCursor(out, model.cursorRow(), std::min(model.cursorColumn(), width_));
  if (events.bell) out += '\a';
  return out;
}

void ScreenRenderer::scrollArea(std::string& out, int rows) {
  const int lastScrollRow = height_ - 1;
  out += "\x1b[1;";
  out += std::to_string(lastScrollRow);
  out += 'r';
  appendPosition(out, lastScrollRow, 1);
  out.append(static_cast<std::size_t>(rows), '\n');
  out += "\x1b[r";
  scrolled_ = true;
  cursorRow_ = 0;
  for (int row = 1; row <= lastScrollRow; ++row) {
    for (int column = 1; column <= width_; ++column) {
      // The rows that come in are blank in a colour each terminal picks its own way; they are
      // repainted from the model.
      shown(row, column) = row + rows <= lastScrollRow ? shown(row + rows, column) : Shown{};
    }
  }
}

void ScreenRenderer::moveCursor(std::string& out, int row, int column) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  appendPosition(out, row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
}

void ScreenRenderer::forgetShown() {
  std::fill(shown_.begin(), shown_.end(), Shown{});
  cursorHidden_ = false;
  repaintAll_ = true;
  colors_ = -1;
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

std::string ScreenRenderer::restore(const ScreenModel& model) const {
  if (!started_) return {};
  std::string out;
  if (scrolled_) out += "\x1b[r";
  appendPosition(out, model.cursorRow(), std::min(model.cursorColumn(), width_));
  out += "\x1b[0m\x1b[?25h";
  return out;
}

}  // namespace tiksweep
