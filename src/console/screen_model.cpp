/*
 * Applies console writes and cursor moves to a grid of cells in memory. A write first passes the
 * fit check, then splits into control bytes, which act on the cursor, and runs of ordinary bytes,
 * which are copied into the current row; raw writes go byte by byte instead. Both ways advance
 * through the same row step, which scrolls at the bottom of the scrolling area. Cell changes widen
 * one pending rectangle, which is handed over and reset together with the scroll count and the
 * bell.
 */
#include "console/screen_model.h"

#include <algorithm>

#include "console/text_layout.h"

namespace tiksweep {

namespace {
constexpr unsigned char kBell = 7;
constexpr unsigned char kTab = 9;
constexpr unsigned char kLineFeed = 10;
constexpr unsigned char kHome = 11;
constexpr unsigned char kFormFeed = 12;
constexpr unsigned char kCarriageReturn = 13;
constexpr unsigned char kCursorRight = 28;
constexpr unsigned char kCursorLeft = 29;
constexpr unsigned char kCursorUp = 30;
constexpr unsigned char kCursorDown = 31;

// Must list the same bytes as the cases of writeControl(): one listed only here would vanish
// without effect. Other bytes below 32 are stored in cells like letters.
bool isControlByte(unsigned char byte) {
  switch (byte) {
    case kBell:
    case kTab:
    case kLineFeed:
    case kHome:
    case kFormFeed:
    case kCarriageReturn:
    case kCursorRight:
    case kCursorLeft:
    case kCursorUp:
    case kCursorDown:
      return true;
    default:
      return false;
  }
}
}  // namespace

std::uint8_t colorAttribute(int foreground, int background) {
  // Foreground 20 on background 1 gives 0x80 | 0x10 | 0x04 = 0x94.
  const int blink = foreground >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | ((background & 0x07) << 4) | (foreground & 0x0F));
}

ScreenModel::ScreenModel(int width, int height)
    : width_(width), height_(height),
      cells_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void ScreenModel::setColors(int foreground, int background) {
  attribute_ = colorAttribute(foreground, background);
}

void ScreenModel::clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute_, true});
  changedRows(1, height_);
  row_ = 1;
  column_ = 1;
}

// Records no event, since no cell changes. A pending wrap is dropped with the old column.
void ScreenModel::moveTo(int row, int column) {
  row_ = row;
  column_ = column;
}

void ScreenModel::write(std::string_view text, bool lineEnd) {
  // Once per call, on the whole text.
  if (fitStartsNewLine(column_, text.size(), width_)) this->lineEnd();
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  for (std::size_t i = 0; i < text.size();) {
    if (isControlByte(bytes[i])) {
      writeControl(bytes[i++]);
      continue;
    }
    // The ordinary bytes that follow go into the row in one piece, as far as it reaches; the
    // first of them wraps as one byte on its own would.
    if (column_ == width_ + 1) this->lineEnd();
    // At least 1 after the wrap above, so the first byte always fits. With width 80 and column 78
    // the room is 3; filling it leaves column 81, and the wrap waits for the next byte.
    const auto room = static_cast<std::size_t>(width_ - column_ + 1);
    std::size_t run = 1;
    while (run < room && i + run < text.size() && !isControlByte(bytes[i + run])) ++run;
    Cell* const cells = &cells_[index(row_, column_)];
    for (std::size_t k = 0; k < run; ++k) cells[k] = Cell{bytes[i + k], attribute_, true};
    changedCells(row_, row_, column_, column_ + static_cast<int>(run) - 1);
    column_ += static_cast<int>(run);
    i += run;
  }
  if (lineEnd) this->lineEnd();
}

void ScreenModel::writeControl(unsigned char byte) {
  const int lastScrollRow = height_ - 1;
  switch (byte) {
    case kBell:
      events_.bell = true;
      break;
    case kTab:
      // Writes at least one space, so a tab begun on a stop moves on to the next one; at the row's
      // end it leaves the wrap pending.
      do {
        putByte(' ');
      } while (!isTabStop(column_) && column_ != width_ + 1);
      break;
    case kLineFeed:
    case kCarriageReturn:
      lineEnd();
      break;
    case kHome:
      row_ = 1;
      column_ = 1;
      break;
    case kFormFeed:
      clear();
      break;
    case kCursorRight:
      if (column_ < width_) {
        ++column_;
      } else if (row_ < lastScrollRow) {
        ++row_;
        column_ = 1;
      }
      break;
    case kCursorLeft:
      if (column_ > 1) {
        column_ = std::min(column_ - 1, width_);
      } else if (row_ > 1) {
        --row_;
        column_ = width_;
      }
      break;
    case kCursorUp:
      if (row_ > 1) --row_;
      break;
    case kCursorDown:
      // Rows H - 1 and H both stay put: only moveTo() puts the cursor on row H.
      if (row_ < lastScrollRow) ++row_;
      break;
  }
}

void ScreenModel::writeRaw(std::string_view bytes) {
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == kCarriageReturn) {
      column_ = 1;
    } else if (byte == kLineFeed) {
      // The column is kept, even W + 1: the next ordinary byte then wraps and advances another
      // row.
      nextRow();
    } else {
      putByte(byte);
    }
  }
}

void ScreenModel::putByte(unsigned char byte) {
  if (column_ == width_ + 1) lineEnd();
  cells_[index(row_, column_)] = Cell{byte, attribute_, true};
  changedCells(row_, row_, column_, column_);
  ++column_;
}

void ScreenModel::lineEnd() {
  column_ = 1;
  nextRow();
}

void ScreenModel::nextRow() {
  // With height 25, row 23 becomes 24 without a scroll, row 24 stays and scrolls, and row 25 goes
  // to 24 and scrolls.
  if (row_ == height_) {
    row_ = height_ - 1;
    scroll();
  } else if (row_ == height_ - 1) {
    scroll();
  } else {
    ++row_;
  }
}

void ScreenModel::scroll() {
  const int lastScrollRow = height_ - 1;
  // Row H's first cell is the exclusive end, so that row stays as it is. With height 2 nothing is
  // copied and row 1 is only blanked.
  std::copy(cells_.begin() + static_cast<std::ptrdiff_t>(index(2, 1)),
            cells_.begin() + static_cast<std::ptrdiff_t>(index(height_, 1)),
            cells_.begin());
  blankRow(lastScrollRow);
  changedRows(1, lastScrollRow);
  ++events_.scrolls;
}

void ScreenModel::blankRow(int row) {
  std::fill_n(cells_.begin() + static_cast<std::ptrdiff_t>(index(row, 1)), width_,
              Cell{' ', attribute_, true});
}

void ScreenModel::changedCells(int firstRow, int lastRow, int firstColumn, int lastColumn) {
  // Row 0 marks an empty rectangle; taking the minimum with it would keep it 0. Later changes
  // widen the bounds: row 2, columns 5-9, and row 4, columns 1-3, give rows 2-4, columns 1-9,
  // unchanged cells included.
  if (events_.firstChangedRow == 0) {
    events_ = Events{events_.scrolls, events_.bell, firstRow, lastRow, firstColumn, lastColumn};
    return;
  }
  events_.firstChangedRow = std::min(events_.firstChangedRow, firstRow);
  events_.lastChangedRow = std::max(events_.lastChangedRow, lastRow);
  events_.firstChangedColumn = std::min(events_.firstChangedColumn, firstColumn);
  events_.lastChangedColumn = std::max(events_.lastChangedColumn, lastColumn);
}

ScreenModel::Events ScreenModel::takeEvents() {
  const Events taken = events_;
  events_ = {};
  return taken;
}

}  // namespace tiksweep
