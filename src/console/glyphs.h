// How a byte of a text looks on a terminal: the glyph of code page 437, the character set the
// report was made for, or of the character set the terminal shows texts in where it has one of
// its own (a Windows console: the OEM code page), so that no byte of a text ever reaches a
// terminal as a control byte.
//
// Bytes 32 to 126 are themselves. Every other byte is its glyph in UTF-8 (byte 0 shows as a
// space, like an empty cell) or, where the terminal's character set is not UTF-8, the one
// placeholder kPlaceholder. A terminal's own character set gives the glyphs of bytes 128 to
// 255, and of the control bytes where it has pictures for them; every other byte keeps its
// code page 437 glyph, so none is ever a control character. Each glyph takes one column.
#pragma once

#include <array>
#include <string>

#include "platform/terminal.h"

namespace tiksweep {

inline constexpr char kPlaceholder = '?';

// The Unicode code point of the code page 437 glyph of byte.
char32_t glyphCodePoint(unsigned char byte);

// Appends the code page 437 glyph of byte to out: UTF-8 when utf8, else ASCII or kPlaceholder.
void appendGlyph(std::string& out, unsigned char byte, bool utf8);

// The glyphs of one terminal, looked up once per byte value.
class Glyphs {
 public:
  // characterSet: the terminal's own (Terminal::characterSetGlyphs); nullptr: code page 437.
  explicit Glyphs(const ByteGlyphs* characterSet = nullptr);

  char32_t codePoint(unsigned char byte) const { return codePoints_[byte]; }
  // As appendGlyph, with this terminal's glyph.
  void append(std::string& out, unsigned char byte, bool utf8) const;

 private:
  ByteGlyphs codePoints_;
};

}  // namespace tiksweep
