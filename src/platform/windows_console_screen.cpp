#include "platform/windows_console_screen.h"

#include <algorithm>

namespace tiksweep {

namespace {

constexpr WORD kReportColorBits = 0x7F;
constexpr wchar_t kPlaceholder = L'?';
constexpr wchar_t kBell[] = L"\a";
// Older consoles refuse a transfer of more than 64 KiB of cells in one call; a large window
// goes in bands of rows below that.
constexpr int kMostCellsPerCall = 8192;

SMALL_RECT rectangle(COORD origin, int top, int left, int bottom, int right) {
  return SMALL_RECT{static_cast<SHORT>(origin.X + left - 1), static_cast<SHORT>(origin.Y + top - 1),
                    static_cast<SHORT>(origin.X + right - 1),
                    static_cast<SHORT>(origin.Y + bottom - 1)};
}

int rowsPerCall(int width) { return std::max(1, kMostCellsPerCall / width); }

}  // namespace

WORD consoleAttribute(std::uint8_t attribute) {
  return static_cast<WORD>(attribute & kReportColorBits);
}

WindowsConsoleScreen::Area WindowsConsoleScreen::windowArea(HANDLE output) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(output, &info)) return {};
  const SMALL_RECT& window = info.srWindow;
  if (window.Left < 0 || window.Top < 0) return {};
  Area area;
  area.origin = COORD{window.Left, window.Top};
  area.width = std::min(window.Right - window.Left + 1, info.dwSize.X - window.Left);
  area.height = std::min(window.Bottom - window.Top + 1, info.dwSize.Y - window.Top);
  if (area.width <= 0 || area.height <= 0) return {};
  return area;
}

WindowsConsoleScreen::WindowsConsoleScreen(HANDLE output, Area area, bool colors)
    : output_(output), area_(area), colors_(colors),
      copy_(static_cast<std::size_t>(area.width) * static_cast<std::size_t>(area.height)) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  ++calls_;
  if (GetConsoleScreenBufferInfo(output_, &info)) savedAttribute_ = info.wAttributes;
  ++calls_;
  // Without it the cursor is given back as a console's default cursor.
  (void)GetConsoleCursorInfo(output_, &savedCursor_);
  DWORD mode = 0;
  ++calls_;
  if (GetConsoleMode(output_, &mode)) processedOutput_ = (mode & ENABLE_PROCESSED_OUTPUT) != 0;

  const CHAR_INFO blank{{L' '}, savedAttribute_};
  std::fill(copy_.begin(), copy_.end(), blank);
  const int band = rowsPerCall(area_.width);
  for (int top = 1; top <= area_.height; top += band) {
    const int bottom = std::min(top + band - 1, area_.height);
    SMALL_RECT region = rectangle(area_.origin, top, 1, bottom, area_.width);
    ++calls_;
    // Unread, the cells count as blank: they are written back blank only where a rectangle
    // spans them before the report draws them, and the report starts by clearing the screen.
    (void)ReadConsoleOutputW(output_, copy_.data(),
                             COORD{static_cast<SHORT>(area_.width), static_cast<SHORT>(area_.height)},
                             COORD{0, static_cast<SHORT>(top - 1)}, &region);
  }
}

COORD WindowsConsoleScreen::at(int row, int column) const {
  return COORD{static_cast<SHORT>(area_.origin.X + column - 1),
               static_cast<SHORT>(area_.origin.Y + row - 1)};
}

void WindowsConsoleScreen::scrollRows(int lastRow, int count) {
  lastRow = std::min(lastRow, area_.height);
  if (lastRow < 1 || count < 1) return;
  // One scroll per frame, ahead of the cells drawn: the renderer asks for no more. Anything
  // else goes out first, so that the console sees the requests in the order they came.
  if ((scrollLastRow_ != 0 && scrollLastRow_ != lastRow) || drawnTop_ != 0) applyPending();
  const CHAR_INFO blank{{L' '}, savedAttribute_};
  for (int row = 1; row <= lastRow; ++row)
    for (int column = 1; column <= area_.width; ++column)
      cell(row, column) = row + count <= lastRow ? cell(row + count, column) : blank;
  const int total = scrollCount_ + count;
  if (total >= lastRow) {
    // Nothing stays: the rows are written blank instead of scrolled.
    scrollLastRow_ = 0;
    scrollCount_ = 0;
    markDrawn(1, 1, area_.width);
    markDrawn(lastRow, 1, area_.width);
  } else {
    scrollLastRow_ = lastRow;
    scrollCount_ = total;
  }
}

void WindowsConsoleScreen::drawCells(int row, int column, std::span<const ScreenCell> cells) {
  if (row < 1 || row > area_.height || column < 1 || column > area_.width) return;
  const int last = std::min(area_.width, column + static_cast<int>(cells.size()) - 1);
  if (last < column) return;
  for (int target = column; target <= last; ++target) {
    const ScreenCell& from = cells[static_cast<std::size_t>(target - column)];
    CHAR_INFO& to = cell(row, target);
    to.Char.UnicodeChar = from.glyph <= 0xFFFF ? static_cast<wchar_t>(from.glyph) : kPlaceholder;
    to.Attributes = colors_ ? consoleAttribute(from.attribute)
                    : reversedWithoutColors(from.attribute)
                        ? static_cast<WORD>(((savedAttribute_ & 0x0F) << 4) |
                                            ((savedAttribute_ & 0xF0) >> 4))
                        : static_cast<WORD>(savedAttribute_ & 0xFF);
  }
  markDrawn(row, column, last);
}

void WindowsConsoleScreen::markDrawn(int row, int firstColumn, int lastColumn) {
  if (drawnTop_ == 0) {
    drawnTop_ = drawnBottom_ = row;
    drawnLeft_ = firstColumn;
    drawnRight_ = lastColumn;
    return;
  }
  drawnTop_ = std::min(drawnTop_, row);
  drawnBottom_ = std::max(drawnBottom_, row);
  drawnLeft_ = std::min(drawnLeft_, firstColumn);
  drawnRight_ = std::max(drawnRight_, lastColumn);
}

void WindowsConsoleScreen::placeCursor(int row, int column) {
  cursorRow_ = std::clamp(row, 1, area_.height);
  cursorColumn_ = std::clamp(column, 1, area_.width);
}

void WindowsConsoleScreen::ringBell() { bell_ = true; }

bool WindowsConsoleScreen::pending() const {
  return scrollLastRow_ != 0 || drawnTop_ != 0 || bell_ ||
         (cursorRow_ != 0 && (cursorRow_ != shownCursorRow_ || cursorColumn_ != shownCursorColumn_));
}

void WindowsConsoleScreen::showFrame() { applyPending(); }

// The screen has no failure to report (a console that refuses a call shows less), so no result
// below is looked at beyond what the next call needs.
void WindowsConsoleScreen::applyPending() {
  if (!pending()) return;
  if (!framed_) {
    CONSOLE_CURSOR_INFO hidden = savedCursor_;
    hidden.bVisible = FALSE;
    ++calls_;
    (void)SetConsoleCursorInfo(output_, &hidden);
    framed_ = true;
  }
  if (scrollLastRow_ != 0) {
    const SMALL_RECT moving = rectangle(area_.origin, scrollCount_ + 1, 1, scrollLastRow_, area_.width);
    const SMALL_RECT within = rectangle(area_.origin, 1, 1, scrollLastRow_, area_.width);
    const CHAR_INFO blank{{L' '}, savedAttribute_};
    ++calls_;
    (void)ScrollConsoleScreenBufferW(output_, &moving, &within, at(1, 1), &blank);
    scrollLastRow_ = 0;
    scrollCount_ = 0;
  }
  if (drawnTop_ != 0) {
    const int band = rowsPerCall(drawnRight_ - drawnLeft_ + 1);
    for (int top = drawnTop_; top <= drawnBottom_; top += band) {
      const int bottom = std::min(top + band - 1, drawnBottom_);
      SMALL_RECT region = rectangle(area_.origin, top, drawnLeft_, bottom, drawnRight_);
      ++calls_;
      (void)WriteConsoleOutputW(
          output_, copy_.data(),
          COORD{static_cast<SHORT>(area_.width), static_cast<SHORT>(area_.height)},
          COORD{static_cast<SHORT>(drawnLeft_ - 1), static_cast<SHORT>(top - 1)}, &region);
    }
    drawnTop_ = drawnBottom_ = drawnLeft_ = drawnRight_ = 0;
  }
  if (cursorRow_ != 0 && (cursorRow_ != shownCursorRow_ || cursorColumn_ != shownCursorColumn_)) {
    ++calls_;
    if (SetConsoleCursorPosition(output_, at(cursorRow_, cursorColumn_))) {
      shownCursorRow_ = cursorRow_;
      shownCursorColumn_ = cursorColumn_;
    }
  }
  if (bell_) {
    bell_ = false;
    DWORD written = 0;
    // Written raw, a BEL would stand in a cell as a glyph; such a console gets no bell.
    if (processedOutput_) {
      ++calls_;
      (void)WriteConsoleW(output_, kBell, 1, &written, nullptr);
    }
  }
}

void WindowsConsoleScreen::restore(int row, int column) {
  if (!framed_) return;
  ++calls_;
  (void)SetConsoleCursorPosition(output_, at(std::clamp(row, 1, area_.height),
                                             std::clamp(column, 1, area_.width)));
  handBack();
}

void WindowsConsoleScreen::handBack() {
  if (!framed_) return;
  calls_ += 2;
  (void)SetConsoleTextAttribute(output_, savedAttribute_);
  (void)SetConsoleCursorInfo(output_, &savedCursor_);
}

}  // namespace tiksweep
