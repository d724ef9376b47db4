#include "run/tic_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tiksweep {
namespace {

using namespace std::string_literals;

std::vector<std::string> wordsOf(const std::string& line, const LeadBytes& leadBytes = {}) {
  std::vector<std::string> words;
  forEachTicWord(line, leadBytes, [&](std::string_view word) { words.emplace_back(word); });
  return words;
}

// The lead bytes of Shift-JIS (code page 932).
LeadBytes shiftJisLeadBytes() {
  LeadBytes leadBytes;
  leadBytes.add(0x81, 0x9F);
  leadBytes.add(0xE0, 0xFC);
  return leadBytes;
}

TEST(TicWords, GivesEveryNameOfATicFileALineHolds) {
  const struct {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      {"FILE 5A1B0001.TIC", {"5A1B0001.TIC"}},
      {"5A1B0001.TIC", {"5A1B0001.TIC"}},
      {"FILE\t5A1B0001.TIC\t", {"5A1B0001.TIC"}},
      {"    a.tic  B.Tic", {"a.tic", "B.Tic"}},
      {"FILE C:\\My Outbound\\AAAA0001.TIC", {"AAAA0001.TIC"}},
      {"FILE /srv/my queue/AAAA0002.TIC", {"AAAA0002.TIC"}},
      {"SEND \"X.TIC\" 'Y.TIC' <Z.TIC>|W.TIC", {"X.TIC", "Y.TIC", "Z.TIC", "W.TIC"}},
      // A part between the punctuation a DOS name cannot hold, and the word itself.
      {"FILE A+B.TIC", {"B.TIC", "A+B.TIC"}},
      {"FILE X.TIC,Y.TIC", {"X.TIC", "Y.TIC", "X.TIC,Y.TIC"}},
      {"[X.TIC];Y.TIC=", {"X.TIC", "Y.TIC"}},
      // Twelve bytes at most, ending in the extension.
      {"FILE ABCDEFGH.TIC ABCDEFGHI.TIC", {"ABCDEFGH.TIC"}},
      {"FILE 12345678901+.TIC", {".TIC"}},
      {".TIC", {".TIC"}},
      {"X.TICK X.TI C.TIC2 .TI", {}},
      {"A.TIC.TIC", {"A.TIC.TIC"}},
      {"A\x7F" "B.TIC\x01" "C.TIC", {"B.TIC", "C.TIC"}},
      {"A\0B.TIC"s, {"B.TIC"}},
      {"", {}},
  };
  // A line without lead bytes reads the same where the code page has them.
  for (const auto& c : cases) {
    EXPECT_EQ(wordsOf(c.line), c.words) << c.line;
    EXPECT_EQ(wordsOf(c.line, shiftJisLeadBytes()), c.words) << c.line;
  }
}

TEST(TicWords, TakesTheSecondByteOfACharacterForNoSeparator) {
  const struct {
    std::string line;
    std::vector<std::string> words;
  } cases[] = {
      // In Shift-JIS 0x95 0x5C is one character, its second byte a backslash's value.
      {"FILE \x95\x5C" "0.TIC", {"\x95\x5C" "0.TIC"}},
      {"FILE C:\\OUT\\\x95\x5C" "0.TIC", {"\x95\x5C" "0.TIC"}},
      // Second bytes with the value of / : | " < > and of the part separators [ + ;.
      {"\x81/A.TIC \x81:B.TIC \x81|C.TIC \x81\"D.TIC \x81<E.TIC", {"\x81/A.TIC", "\x81:B.TIC",
                                                                "\x81|C.TIC", "\x81\"D.TIC",
                                                                "\x81<E.TIC"}},
      {"\x81[A.TIC \x81+B.TIC \x81;C.TIC", {"\x81[A.TIC", "\x81+B.TIC", "\x81;C.TIC"}},
      // A character of two bytes counts two towards the twelve.
      {"\x95\x5C\x95\x5C\x95\x5C" "ABC.TIC", {}},
      {"\x95\x5C\x95\x5C\x95\x5C" "AB.TIC", {"\x95\x5C\x95\x5C\x95\x5C" "AB.TIC"}},
      // A dot that is the second byte of a character starts no extension.
      {"A\x81.TIC", {}},
      // A single-byte character (half-width katakana) splits nothing either.
      {"\xB1\xB2.TIC", {"\xB1\xB2.TIC"}},
      // A lead byte with nothing after it ends the line as itself.
      {"A.TIC \x95", {"A.TIC"}},
  };
  for (const auto& c : cases) EXPECT_EQ(wordsOf(c.line, shiftJisLeadBytes()), c.words) << c.line;
}

TEST(TicWords, SplitsAtEverySeparatorByteWhereNoByteLeadsACharacter) {
  // Read as bytes, the second byte of "\x95\x5C" is a backslash, and it ends a path.
  EXPECT_EQ(wordsOf("FILE \x95\x5C" "0.TIC"), std::vector<std::string>{"0.TIC"});
}

}  // namespace
}  // namespace tiksweep
