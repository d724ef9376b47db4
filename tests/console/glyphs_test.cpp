#include "console/glyphs.h"

#include <gtest/gtest.h>

#include <string>

#include "support/glyph_table.h"

namespace tiksweep {
namespace {

// The code point of a glyph written as UTF-8 (one to three bytes: every glyph is below U+10000).
char32_t codePointOf(std::string_view utf8) {
  const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(utf8[i])); };
  if (utf8.size() == 1) return byte(0);
  if (utf8.size() == 2) return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
  return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
}

std::string hex(int byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string("byte 0x") + kDigits[byte >> 4] + kDigits[byte & 0x0F];
}

// The screen takes the code point, the stream on a terminal the UTF-8: both must be the glyph.
TEST(Glyphs, EveryByteIsItsCodePage437Glyph) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(hex(byte));
    const auto b = static_cast<unsigned char>(byte);
    std::string shown = "x";
    appendGlyph(shown, b, true);
    EXPECT_EQ(shown, "x" + std::string(testing::kGlyphs[b]));
    EXPECT_EQ(glyphCodePoint(b), codePointOf(testing::kGlyphs[b]));
  }
}

TEST(Glyphs, WithoutUtf8EveryByteButPrintableAsciiAndNulIsThePlaceholder) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(hex(byte));
    std::string shown;
    appendGlyph(shown, static_cast<unsigned char>(byte), false);
    EXPECT_EQ(shown, testing::kShownWithoutUtf8.substr(static_cast<std::size_t>(byte), 1));
  }
}

// A terminal's own character set, as a console in code page 850 gives it, for a few bytes.
ByteGlyphs someCharacterSet() {
  ByteGlyphs set{};
  set[0x9B] = U'\u00F8';  // ø, where code page 437 has ¢
  set[0xB5] = U'\u00C1';  // Á
  set[0xC6] = U'\u00E3';  // ã
  set[0x81] = U'?';       // no character by itself, as the first byte of two
  set[0x01] = U'\u0001';  // a control character: no picture of its own
  set[0x7F] = U'\u007F';
  set[0x85] = U'\u0085';
  set[0x41] = U'\u0391';  // never asked for: printable ASCII is itself
  set[0x00] = U'\u2591';  // nor for byte 0, an empty cell
  return set;
}

TEST(Glyphs, ATerminalsOwnCharacterSetGivesEveryGlyphItHasButForAsciiAndControls) {
  const ByteGlyphs set = someCharacterSet();
  const Glyphs glyphs(&set);
  const struct {
    unsigned char byte;
    char32_t codePoint;
    std::string utf8;
  } cases[] = {
      {0x9B, 0x00F8, "\xC3\xB8"},      {0xB5, 0x00C1, "\xC3\x81"},
      {0xC6, 0x00E3, "\xC3\xA3"},      {0x81, 0x003F, "?"},
      // Left to code page 437: unset entries, control characters, ASCII and byte 0.
      {0x90, 0x00C9, "\xC3\x89"},      {0xB0, 0x2591, "\xE2\x96\x91"},
      {0x01, 0x263A, "\xE2\x98\xBA"}, {0x7F, 0x2302, "\xE2\x8C\x82"},
      {0x85, 0x00E0, "\xC3\xA0"},      {0x41, 0x0041, "A"},
      {0x00, 0x0020, " "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(hex(c.byte));
    EXPECT_EQ(glyphs.codePoint(c.byte), c.codePoint);
    std::string shown;
    glyphs.append(shown, c.byte, true);
    EXPECT_EQ(shown, c.utf8);
    shown.clear();
    glyphs.append(shown, c.byte, false);
    EXPECT_EQ(shown, c.byte == 0x41 ? "A" : c.byte == 0 ? " " : "?");
  }
}

TEST(Glyphs, WithoutACharacterSetOfItsOwnATerminalGetsCodePage437) {
  const Glyphs glyphs;
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(hex(byte));
    const auto b = static_cast<unsigned char>(byte);
    EXPECT_EQ(glyphs.codePoint(b), codePointOf(testing::kGlyphs[b]));
  }
}

}  // namespace
}  // namespace tiksweep
