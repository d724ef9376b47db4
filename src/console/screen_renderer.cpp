#include "console/screen_renderer.h"

#include <algorithm>

#include "console/glyphs.h"

namespace tiksweep {

ScreenRenderer::ScreenRenderer(int width, int height, const Glyphs& glyphs)
    : width_(width), height_(height), glyphs_(glyphs),
      shown_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
  run_.reserve(static_cast<std::size_t>(width));
}

void ScreenRenderer::frame(const ScreenModel& model, const ScreenModel::Events& events,
                           Terminal& terminal) {
  if (events.scrolls > 0) {
    const int rows = std::min(events.scrolls, height_ - 1);
    terminal.scrollRows(height_ - 1, rows);
    scrollShown(rows);
  }
  int firstRow = std::max(events.firstChangedRow, 1);
  int lastRow = events.firstChangedRow == 0 ? 0 : std::min(events.lastChangedRow, height_);
  int firstColumn = std::max(events.firstChangedColumn, 1);
  int lastColumn = std::min(events.lastChangedColumn, width_);
  if (repaintAll_) {
    firstRow = 1;
    lastRow = height_;
    firstColumn = 1;
    lastColumn = width_;
    repaintAll_ = false;
  }
  bool drew = false;
  for (int row = firstRow; row <= lastRow; ++row) {
    int runStart = 0;
    auto endRun = [&] {
      if (run_.empty()) return;
      terminal.drawCells(row, runStart, run_);
      run_.clear();
      drew = true;
    };
    // A row's cells lie side by side in the model and in the copy: walked, not looked up.
    const Cell* cells = &model.cell(row, firstColumn);
    Shown* shownCells = &shown(row, firstColumn);
    for (int column = firstColumn; column <= lastColumn; ++column) {
      const Cell& cell = *cells++;
      Shown& was = *shownCells++;
      if (!cell.known || (was.known && was.byte == cell.byte && was.attribute == cell.attribute)) {
        endRun();
        continue;
      }
      if (run_.empty()) runStart = column;
      run_.push_back(ScreenCell{glyphs_.codePoint(cell.byte), cell.attribute});
      was = Shown{cell.byte, cell.attribute, true};
    }
    endRun();
  }
  // After drawing, the hidden cursor follows the model's, so that an end by a signal, which
  // cannot know the model, still leaves it where the report stopped.
  if (drew) terminal.placeCursor(model.cursorRow(), std::min(model.cursorColumn(), width_));
  if (events.bell) terminal.ringBell();
  terminal.showFrame();
}

void ScreenRenderer::scrollShown(int rows) {
  const int lastScrollRow = height_ - 1;
  for (int row = 1; row <= lastScrollRow; ++row) {
    for (int column = 1; column <= width_; ++column) {
      // The rows that come in are blank in a colour each terminal picks its own way; they are
      // repainted from the model.
      shown(row, column) = row + rows <= lastScrollRow ? shown(row + rows, column) : Shown{};
    }
  }
}

void ScreenRenderer::forgetShown() {
  std::fill(shown_.begin(), shown_.end(), Shown{});
  repaintAll_ = true;
}

}  // namespace tiksweep
