/*
 * Replays terminal output onto a grid of cells, so that a test can look at the resulting picture
 * instead of the bytes. The input is split into glyphs, control bytes and escape sequences; glyphs
 * are drawn with the current pen, and sequences move the cursor, change the pen or set the scroll
 * region. Rows and columns count from 1, while the grid is indexed from 0. What is not recognised
 * is noted in unexpected_ and the replay goes on, except after a CSI that never ends. No partial
 * input is kept between calls, so a glyph or sequence must arrive whole.
 */
#include "support/ansi_screen.h"

#include <algorithm>
#include <sstream>

namespace tiksweep::testing {

namespace {

// An omitted parameter counts as 0: "5;;7" gives 5, 0, 7. An empty string gives a single 0, so
// callers may read the first value without a check.
std::vector<int> numbers(const std::string& parameters) {
  std::vector<int> values;
  std::stringstream in(parameters);
  std::string item;
  while (std::getline(in, item, ';')) values.push_back(item.empty() ? 0 : std::stoi(item));
  if (values.empty()) values.push_back(0);
  return values;
}

std::string hex(unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

}  // namespace

AnsiScreen::AnsiScreen(int columns, int rows)
    : columns_(columns), rows_(rows),
      cells_(static_cast<std::size_t>(rows), std::vector<ShownCell>(static_cast<std::size_t>(columns))),
      bottom_(rows) {}

void AnsiScreen::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (byte == 0x1B) {
      if (i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = i + 2;
        // A CSI runs up to its final byte, 0x40 to 0x7E: in ESC [ 2;5H the parameters are "2;5"
        // and the final byte is H.
        while (end < bytes.size() && (static_cast<unsigned char>(bytes[end]) < 0x40 ||
                                      static_cast<unsigned char>(bytes[end]) > 0x7E))
          ++end;
        if (end >= bytes.size()) {
          unexpected_.push_back("unterminated CSI");
          return;
        }
        control(bytes[end], std::string(bytes.substr(i + 2, end - i - 2)));
        i = end + 1;
      } else if (i + 1 < bytes.size() && (bytes[i + 1] == '7' || bytes[i + 1] == '8')) {
        if (bytes[i + 1] == '7') {
          savedRow_ = row_;
          savedColumn_ = column_;
          savedPen_ = pen_;
        } else {
          row_ = savedRow_;
          column_ = savedColumn_;
          pen_ = savedPen_;
          pendingWrap_ = false;
        }
        i += 2;
      } else {
        unexpected_.push_back("ESC " + (i + 1 < bytes.size() ? hex(static_cast<unsigned char>(bytes[i + 1])) : std::string("at end")));
        i += 2;
      }
    } else if (byte == '\r') {
      column_ = 1;
      pendingWrap_ = false;
      ++i;
    } else if (byte == '\n') {
      lineFeed();
      ++i;
    } else if (byte == 0x07) {
      ++bells_;
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      unexpected_.push_back("control byte " + hex(byte));
      ++i;
    } else {
      std::size_t length = 1;
      if (byte >= 0xF0) length = 4;
      else if (byte >= 0xE0) length = 3;
      else if (byte >= 0xC0) length = 2;
      else if (byte >= 0x80) {
        unexpected_.push_back("stray byte " + hex(byte));
        ++i;
        continue;
      }
      std::string glyph(bytes.substr(i, length));
      // U+0080 to U+009F are the C1 controls in UTF-8: C2 80 to C2 9F.
      if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(glyph[1]) < 0xA0)
        unexpected_.push_back("C1 control " + hex(static_cast<unsigned char>(glyph[1])));
      put(std::move(glyph));
      i += length;
    }
  }
}

void AnsiScreen::put(std::string glyph) {
  // The wrap waits for the glyph after the one that filled the last column. A line exactly as wide
  // as the screen, followed by CR LF, therefore moves down one row and not two.
  if (pendingWrap_) {
    column_ = 1;
    lineFeed();
  }
  ShownCell& cell = cells_[static_cast<std::size_t>(row_ - 1)][static_cast<std::size_t>(column_ - 1)];
  cell = pen_;
  cell.text = std::move(glyph);
  if (column_ == columns_) {
    pendingWrap_ = true;
  } else {
    ++column_;
  }
}

void AnsiScreen::lineFeed() {
  pendingWrap_ = false;
  // Only the region's last row scrolls: with a region of 2 to 4, rows 3 and 4 move up to 2 and 3,
  // and row 4 is cleared. Elsewhere the cursor just moves down, and it stays put on the screen's
  // last row.
  if (row_ == bottom_) {
    for (int row = top_; row < bottom_; ++row)
      cells_[static_cast<std::size_t>(row - 1)] = cells_[static_cast<std::size_t>(row)];
    ShownCell blank;
    // The cleared row takes the pen's background but none of its other attributes.
    blank.background = pen_.background;
    std::fill(cells_[static_cast<std::size_t>(bottom_ - 1)].begin(),
              cells_[static_cast<std::size_t>(bottom_ - 1)].end(), blank);
  } else if (row_ < rows_) {
    ++row_;
  }
}

void AnsiScreen::control(char final, const std::string& parameters) {
  if (final == 'H') {
    const std::vector<int> values = numbers(parameters);
    row_ = std::clamp(values[0] == 0 ? 1 : values[0], 1, rows_);
    column_ = std::clamp(values.size() > 1 && values[1] != 0 ? values[1] : 1, 1, columns_);
    pendingWrap_ = false;
  } else if (final == 'm') {
    graphics(parameters);
  } else if (final == 'r') {
    const std::vector<int> values = numbers(parameters);
    // Omitted or zero bounds stand for the whole screen, and setting the region also sends the
    // cursor home.
    top_ = values[0] == 0 ? 1 : values[0];
    bottom_ = values.size() > 1 && values[1] != 0 ? values[1] : rows_;
    row_ = 1;
    column_ = 1;
    pendingWrap_ = false;
  } else if ((final == 'l' || final == 'h') && parameters == "?25") {
    cursorVisible_ = final == 'h';
  } else {
    unexpected_.push_back("CSI " + parameters + final);
  }
}

void AnsiScreen::graphics(const std::string& parameters) {
  for (const int value : numbers(parameters)) {
    if (value == 0) {
      pen_ = ShownCell{};
    } else if (value == 1) {
      pen_.bold = true;
    } else if (value == 5) {
      pen_.blink = true;
    } else if (value == 7) {
      pen_.reverse = true;
    } else if (value >= 30 && value <= 37) {
      pen_.foreground = value - 30;
    } else if (value == 39) {
      pen_.foreground = -1;
    } else if (value >= 40 && value <= 47) {
      pen_.background = value - 40;
    } else if (value == 49) {
      pen_.background = -1;
    } else if (value >= 90 && value <= 97) {
      // Bright colours follow the eight plain ones: 91 becomes 9.
      pen_.foreground = 8 + value - 90;
    } else {
      unexpected_.push_back("SGR " + std::to_string(value));
    }
  }
}

}  // namespace tiksweep::testing
