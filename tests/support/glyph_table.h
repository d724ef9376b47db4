// What a terminal must show for each byte of a text and each colour of the palette, written out
// here rather than taken from the program, so that a wrong glyph or colour in the program shows
// as a difference instead of being copied into the expectation.
#pragma once

#include <array>
#include <string_view>

namespace tiksweep::testing {

// The glyph of every byte, as UTF-8: code page 437, with byte 0 a space like an empty cell.
extern const std::array<std::string_view, 256> kGlyphs;

// What a terminal whose character set is not UTF-8 shows for each byte, one character a byte:
// printable ASCII as itself, byte 0 as a space, every other byte as the one placeholder '?'.
inline constexpr std::string_view kShownWithoutUtf8 =
    " ???????????????"     // 0x00
    "????????????????"     // 0x10
    " !\"#$%&'()*+,-./"    // 0x20
    "0123456789:;<=>?"     // 0x30
    "@ABCDEFGHIJKLMNO"     // 0x40
    "PQRSTUVWXYZ[\\]^_"   // 0x50
    "`abcdefghijklmno"     // 0x60
    "pqrstuvwxyz{|}~?"     // 0x70
    "????????????????"     // 0x80
    "????????????????"     // 0x90
    "????????????????"     // 0xA0
    "????????????????"     // 0xB0
    "????????????????"     // 0xC0
    "????????????????"     // 0xD0
    "????????????????"     // 0xE0
    "????????????????";    // 0xF0
static_assert(kShownWithoutUtf8.size() == 256);

// The ANSI colour number (0-7) of each palette colour 0-7: black, blue, green, cyan, red,
// magenta, brown, light grey. The bright eight (8-15) are 8 + the same numbers.
inline constexpr std::array<int, 8> kAnsiColourOfPalette = {0, 4, 2, 6, 1, 5, 3, 7};

// The ANSI colour (0-15) that shows palette colour 0-15.
inline int ansiColourOf(int paletteColour) {
  return (paletteColour & 0x08) + kAnsiColourOfPalette[static_cast<std::size_t>(paletteColour & 0x07)];
}

}  // namespace tiksweep::testing
