#include "run/tic_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tiksweep {
namespace {

using namespace std::string_literals;

std::vector<std::string> wordsOf(const std::string& line) {
  std::vector<std::string> words;
  forEachTicWord(line, [&](std::string_view word) { words.emplace_back(word); });
  return words;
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
  for (const auto& c : cases) EXPECT_EQ(wordsOf(c.line), c.words) << c.line;
}

}  // namespace
}  // namespace tiksweep
