/*
 * Checks how integerText lays out 16-bit numbers, sign position included.
 */
#include "console/integer_text.h"

#include <gtest/gtest.h>

namespace tiksweep {
namespace {

TEST(IntegerText, SignDigitsAndOneTrailingSpace) {
  // Non-negative values get a space where the minus would stand; both int16 limits are covered.
  const std::pair<std::int16_t, const char*> cases[] = {
      {0, " 0 "}, {-1, "-1 "}, {7, " 7 "}, {1234, " 1234 "}, {32767, " 32767 "}, {-32768, "-32768 "},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(integerText(value), text) << value;
}

}  // namespace
}  // namespace tiksweep
