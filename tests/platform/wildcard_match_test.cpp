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

TEST(WildcardMatch, NameSlotCarriesOnlyFaithfulNames) {
  EXPECT_TRUE(fitsNameSlot("ABCDEFGH.TIC"));
  EXPECT_TRUE(fitsNameSlot(".TIC"));
  EXPECT_FALSE(fitsNameSlot(""));
  EXPECT_FALSE(fitsNameSlot("ABCDEFGHI.TIC"));
  EXPECT_FALSE(fitsNameSlot("A.TIC "));
  EXPECT_FALSE(fitsNameSlot("A\tB.TIC"));
  // Names of 8 to 12 bytes are looked at eight bytes at a time: a control byte anywhere in them
  // is seen, and bytes from 0x20 up (0x80 and above too) are carried, whatever lies beside them.
  for (std::size_t length = 8; length <= 12; ++length) {
    for (std::size_t at = 0; at < length; ++at) {
      for (const unsigned char byte : {0x00, 0x01, 0x1F, 0x20, 0x7F, 0x80, 0xFF}) {
        std::string name(length, 'A');
        name[at] = static_cast<char>(byte);
        if (at > 0) name[at - 1] = '\x80';
        const bool fits = byte >= 0x20 && !(byte == 0x20 && at == length - 1);
        EXPECT_EQ(fitsNameSlot(name), fits) << "length " << length << " byte " << int{byte}
                                            << " at " << at;
      }
    }
  }
}

}  // namespace
}  // namespace tiksweep
