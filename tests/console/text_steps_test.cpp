#include "console/text_steps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "console/run_error.h"
#include "support/run_error_capture.h"

namespace tiksweep {
namespace {

using namespace std::string_literals;

struct FindCase {
  std::string text;
  std::string pattern;
  int start;
  int expected;
};

TEST(TextFind, Cases) {
  const FindCase kCases[] = {
      {"ab c", " ", 5, 0},             // start just past a text of 4 bytes
      {"ab c", " ", 3, 3},
      {"ab c", " ", 4, 0},
      {"ABCD1234.tic", ".TIC", 1, 0},  // letter case matters
      {"ABCD1234.TIC", ".TIC", 1, 9},
      {"ABCD1234.TIC", ".TIC", 9, 9},  // the last position the pattern fits at
      {"ABCD1234.TIC", ".TIC", 10, 0},
      {".TIC", ".TIC", 1, 1},
      {"abc", "abcd", 1, 0},           // pattern longer than text
      {"x.TIC .TIC", ".TIC", 3, 7},    // first occurrence at or after start
      {"abc", "", 1, 1},               // empty pattern: start while within the text
      {"abc", "", 3, 3},
      {"abc", "", 4, 0},
      {"", "", 1, 0},                  // empty text: 0 even for an empty pattern
      {"", "a", 1, 0},
      {"abc", "c", 100000, 0},         // start far beyond the end
      {"a\0b\xFF"s, "\0b\xFF"s, 1, 2},  // any byte value
  };
  for (const FindCase& c : kCases) {
    SCOPED_TRACE("text \"" + c.text + "\" pattern \"" + c.pattern + "\" start " +
                 std::to_string(c.start));
    EXPECT_EQ(textFind(c.text, c.pattern, c.start), c.expected);
  }
}

TEST(TextFind, PositionsBeyond255InALongText) {
  const std::string text = std::string(32760, 'x') + " A.TIC";
  EXPECT_EQ(textFind(text, " ", 5), 32761);
  EXPECT_EQ(textFind(text, ".TIC", 1), 32763);
}

struct FromCase {
  std::string text;
  int start;
  std::string expected;
};

TEST(TextFrom, Cases) {
  const FromCase kCases[] = {
      {"123456789", 10, ""},  // beyond the end of 9 bytes
      {"123456789", 1, "123456789"},
      {"123456789", 9, "9"},
      {"abcd ABCD1234.TIC", 6, "ABCD1234.TIC"},
      {"", 1, ""},
      {"abc", 100000, ""},
  };
  for (const FromCase& c : kCases) {
    SCOPED_TRACE("text \"" + c.text + "\" start " + std::to_string(c.start));
    EXPECT_EQ(textFrom(c.text, c.start), c.expected);
  }
}

// The stop names the caller's place, not a place inside the text steps.
void expectIllegalFunctionCall(const std::function<void(SourceLocation)>& step) {
  testing::expectStopAt(5, step);
}

TEST(TextSteps, StartOfZeroOrLessStopsWithIllegalFunctionCall) {
  for (int start : {0, -1, -32768}) {
    for (const std::string& text : {""s, "abc"s}) {
      SCOPED_TRACE("start " + std::to_string(start) + " text \"" + text + "\"");
      expectIllegalFunctionCall([&](auto where) { textFind(text, "a", start, where); });
      expectIllegalFunctionCall([&](auto where) { textFind(text, "", start, where); });
      expectIllegalFunctionCall([&](auto where) { textFrom(text, start, where); });
    }
  }
}

}  // namespace
}  // namespace tiksweep
