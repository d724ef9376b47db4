/*
 * Turns screen requests into ANSI escape sequences gathered in one frame string. Scrolling and
 * drawing append to it, and drawing leaves out the moves and colour changes that the remembered
 * terminal state makes needless; takeFrame then hands the bytes over and starts a new frame. That
 * memory holds only while every frame taken reaches the terminal in order, so once something else
 * has written there, forget must come before the next drawing.
 */
#include "platform/ansi_screen_encoder.h"

#include "platform/utf8.h"

namespace tiksweep {

namespace {

constexpr int kAnsiOfPalette[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr char kPlaceholder = '?';

// The numbers are small and many (two per cursor move), so they are written by hand into one
// piece that is appended once.
char* putNumber(char* at, int number) {
  char digits[10];
  int count = 0;
  auto left = static_cast<unsigned>(number);
  // Digits come out lowest first and are copied back in reverse; the body runs once even for 0,
  // which gives '0'.
  do {
    digits[count++] = static_cast<char>('0' + left % 10);
    left /= 10;
  } while (left != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

void appendPosition(std::string& out, int row, int column) {
  char sequence[2 + 10 + 1 + 10 + 1];
  char* at = sequence;
  *at++ = '\x1b';
  *at++ = '[';
  at = putNumber(at, row);
  *at++ = ';';
  at = putNumber(at, column);
  *at++ = 'H';
  out.append(sequence, at);
}

}  // namespace

int ansiColor(int paletteColor) { return kAnsiOfPalette[paletteColor & 0x07]; }

std::string graphicRendition(std::uint8_t attribute) {
  // Bits 0-3 are the foreground, 4-6 the background and 7 blink: 0x9E has foreground 14 (93) and
  // background 1 (44), giving ESC[0;5;93;44m.
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 0x07;
  std::string out = "\x1b[0;";
  if (attribute & 0x80) out += "5;";
  out += std::to_string(foreground < 8 ? 30 + ansiColor(foreground) : 90 + ansiColor(foreground));
  out += ';';
  out += std::to_string(40 + ansiColor(background));
  out += 'm';
  return out;
}

AnsiScreenEncoder::AnsiScreenEncoder(int width, bool utf8, bool colors)
    : width_(width), utf8_(utf8), showsColors_(colors) {}

void AnsiScreenEncoder::scrollRows(int lastRow, int count) {
  frame_ += "\x1b[1;";
  frame_ += std::to_string(lastRow);
  frame_ += 'r';
  appendPosition(frame_, lastRow, 1);
  // Each line feed on the region's bottom row pushes rows 1 to lastRow up by one and leaves the
  // rows below alone.
  frame_.append(static_cast<std::size_t>(count), '\n');
  frame_ += "\x1b[r";
  scrolled_ = true;
  // Resetting the region moves the terminal's cursor. Rows count from 1, so 0 matches no request
  // and forces the next move to be sent.
  cursorRow_ = 0;
}

void AnsiScreenEncoder::drawCells(int row, int column, std::span<const ScreenCell> cells) {
  moveCursor(row, column);
  for (const ScreenCell& cell : cells) {
    // Without colours only two renditions are left, told apart as 0 and 1.
    const int shown = showsColors_ ? cell.attribute : reversedWithoutColors(cell.attribute);
    if (colors_ != shown) {
      frame_ += showsColors_ ? graphicRendition(cell.attribute)
                : shown   ? std::string("\x1b[0;7m")
                          : std::string("\x1b[0m");
      colors_ = shown;
    }
    if (cell.glyph < 0x80) {
      frame_ += static_cast<char>(cell.glyph);
    } else if (utf8_) {
      appendUtf8(frame_, cell.glyph);
    } else {
      frame_ += kPlaceholder;
    }
    if (column < width_) {
      ++cursorColumn_;
    } else {
      // The terminal now waits in its own deferred wrap, which terminals disagree on.
      cursorRow_ = 0;
    }
    ++column;
  }
}

void AnsiScreenEncoder::placeCursor(int row, int column) {
  placedRow_ = row;
  placedColumn_ = column;
}

void AnsiScreenEncoder::ringBell() { bell_ = true; }

std::string_view AnsiScreenEncoder::takeFrame() {
  if (bell_) frame_ += '\a';
  bell_ = false;
  taken_.clear();
  // Tested after the bell is added: a frame with only a bell also hides the cursor, while an empty
  // one yields no bytes.
  if (!frame_.empty() && !cursorHidden_) {
    taken_ = "\x1b[?25l";
    cursorHidden_ = true;
  }
  taken_ += frame_;
  frame_.clear();
  if (!taken_.empty()) framed_ = true;
  return taken_;
}

void AnsiScreenEncoder::signalRestoreBytes(std::string& out) const {
  out.clear();
  if (placedRow_ == 0) {
    out += kAnsiSignalRestoreBytes;
    return;
  }
  out += "\x1b[r";
  appendPosition(out, placedRow_, placedColumn_);
  out += "\x1b[0m\x1b[?25h";
}

std::string AnsiScreenEncoder::restore(int row, int column) {
  if (!framed_) return {};
  std::string out;
  if (scrolled_) out += "\x1b[r";
  appendPosition(out, row, column);
  out += "\x1b[0m\x1b[?25h";
  return out;
}

void AnsiScreenEncoder::forget() {
  // framed_ and scrolled_ stay set, so a later restore still resets the region and shows the
  // cursor.
  cursorHidden_ = false;
  colors_ = -1;
  cursorRow_ = 0;
  cursorColumn_ = 0;
}

void AnsiScreenEncoder::moveCursor(int row, int column) {
  if (cursorRow_ == row && cursorColumn_ == column) return;
  appendPosition(frame_, row, column);
  cursorRow_ = row;
  cursorColumn_ = column;
}

}  // namespace tiksweep
