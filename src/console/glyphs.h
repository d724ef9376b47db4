// How a byte of a text looks on a terminal: the glyph of code page 437, the character set the
// report was made for, so that no byte of a text ever reaches a terminal as a control byte.
//
// Bytes 32 to 126 are themselves. Every other byte is its code page 437 glyph in UTF-8 (byte 0
// shows as a space, like an empty cell) or, where the terminal's character set is not UTF-8, the
// one placeholder kPlaceholder. Each glyph takes one column.
#pragma once

#include <string>

namespace tiksweep {

inline constexpr char kPlaceholder = '?';

// The Unicode code point of the code page 437 glyph of byte.
char32_t glyphCodePoint(unsigned char byte);

// Appends the glyph of byte to out: UTF-8 when utf8, else ASCII or kPlaceholder.
void appendGlyph(std::string& out, unsigned char byte, bool utf8);

}  // namespace tiksweep
