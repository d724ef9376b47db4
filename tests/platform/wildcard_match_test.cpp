#include "platform/wildcard_match.h"

#include <gtest/gtest.h>

#include <string>

namespace tiksweep {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

TEST(WildcardMatch, FollowsTheEightDotThreeRule) {
  const MatchCase cases[] = {
      {"Q-*.*", "Q-A", true},        {"Q-*.*", "Q-A.B", true},     {"Q-*.*", "q-a.b", true},
      {"Q-*.*", "QA.B", false},      {"Q-*.*", "Q-", true},        {"*.TIC", "A.TIC", true},
      {"*.TIC", "a.tic", true},      {"*.TIC", "A.TICX", false},   {"*.TIC", ".TIC", true},
      {"*.TIC", "A.B.TIC", true},    {"*.TIC", "A.TI", false},     {"*.TIC", "ATIC", false},
      {"A?.TIC", "AB.TIC", true},    {"A?.TIC", "A.TIC", false},   {"A?.TIC", "ABC.TIC", false},
      {"AB*X.TIC", "ABZZZ.TIC", true},  // "*" ends its part: what follows it is ignored
      {"Tiksweep.$$$", "TIKSWEEP.$$$", true},
      {"*.TIC", "\xC4.TIC", true},   {"\xE4*.*", "\xC4X", false},  // only ASCII letters fold
      // A "?" or a dot in the part that decides, and an extension that must be empty.
      {"Q-*.*", "Q.-A", false},      {"?-*.*", "Q-A", true},       {"?-*.*", ".-A", false},
      {"*.T?C", "A.TXC", true},      {"*.T?C", "A.T.C", false},    {"*.", "ABC", true},
      {"*.", "ABC.", true},          {"*.", "A.B", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wildcardMatches(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
}

}  // namespace
}  // namespace tiksweep
