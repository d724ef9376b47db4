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

}  // namespace
}  // namespace tiksweep
