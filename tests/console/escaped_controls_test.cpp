#include "console/escaped_controls.h"

#include <gtest/gtest.h>

#include <string>

namespace tiksweep {
namespace {

using namespace std::string_literals;

TEST(EscapedControls, EveryByteThatActsOnATerminalIsWrittenOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"Q-0001.OUT", "Q-0001.OUT"},
      {"Q-\x1B[2J.X", "Q-\\x1B[2J.X"},
      {"a\r\nb\x7F", "a\\x0D\\x0Ab\\x7F"},
      {"A\0B"s, "A\\x00B"},
      // C1 controls in UTF-8: CSI and the first and last of them.
      {"Q-\xC2\x9B" "2J", "Q-\\xC2\\x9B2J"},
      {"\xC2\x80\xC2\x9F", "\\xC2\\x80\\xC2\\x9F"},
      // Printable letters around them stay: a no-break space, u with diaeresis, a C2 at the end.
      {"\xC2\xA0\xC3\xBC" "ber", "\xC2\xA0\xC3\xBC" "ber"},
      {"x\xC2", "x\xC2"},
      // Single bytes 0x80-0x9F of another code page are no UTF-8 controls.
      {"\x9B\x81", "\x9B\x81"},
  };
  for (const auto& [text, escaped] : cases) EXPECT_EQ(withControlsEscaped(text), escaped) << text;
}

}  // namespace
}  // namespace tiksweep
