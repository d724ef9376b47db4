#include "console/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace tiksweep {
namespace {

using namespace std::string_literals;

// The byte strings the reader is checked against, with the lines each must give.
struct LineCase {
  std::string name;  // fit for a test name: letters, digits, underscores
  std::string bytes;
  std::vector<std::string> lines;
  LineEnds ends = LineEnds::carriageReturn;
};

// A case is printed by its name, not as raw bytes.
void PrintTo(const LineCase& lineCase, std::ostream* out) { *out << lineCase.name; }

constexpr LineEnds kLf = LineEnds::carriageReturnOrLineFeed;

const std::vector<LineCase>& lineCases() {
  static const std::vector<LineCase> kCases = {
      {"EmptyFile", "", {}},
      {"OnlyCtrlZ", "\x1A", {}},
      {"CtrlZEndsTheDataForGood", "AB\x1A" "CD\r\nEF", {"AB"}},
      {"CtrlZAfterLineEnd", "AB\r\n\x1A\r\nXY", {"AB"}},
      {"CtrlZRightAfterCr", "AB\r\x1A\n", {"AB"}},
      {"CrLfLines", "one\r\ntwo\r\n", {"one", "two"}},
      {"LastLineWithoutEnd", "one\r\nlast", {"one", "last"}},
      {"LastLineEndsInCr", "one\r", {"one"}},
      {"CrThenOtherByte", "a\rb\r\n", {"a", "b"}},
      {"TwoCrsGiveAnEmptyLine", "a\r\rb", {"a", "", "b"}},
      {"OnlyCrLf", "\r\n", {""}},
      {"CrLfLfStartsALine", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"LfIsPartOfTheLine", "a\nb\r\n", {"a\nb"}},
      {"CrAfterLfIsPartOfTheLine", "a\n\rb\r\n", {"a\n\rb"}},
      {"CrAfterRunOfLfs", "a\n\n\rb\r", {"a\n\n\rb"}},
      {"SecondCrAfterLfEndsTheLine", "a\n\r\rb", {"a\n\r", "b"}},
      {"LfOnlyFileIsOneLine", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"NulInsideIsDropped", "a\0b\r\n"s, {"ab"}},
      {"OnlyNul", "\0"s, {""}},
      {"LfNulCrEndsTheLine", "a\n\0\rb"s, {"a\n", "b"}},
      {"CrNulLfLfBeginsNextLine", "a\r\0\nb\r\n"s, {"a", "\nb"}},
      {"LineOf600Bytes", std::string(600, 'x') + "\r\nz", {std::string(600, 'x'), "z"}},
      {"AnyByteValue", "\xFF\x80\x7F\x01\r\n", {"\xFF\x80\x7F\x01"}},
      // Where an LF ends a line as well: a CR right after it goes with it, and no LF is ever
      // part of a line.
      {"LfEnds_LfLines", "a\nb\nc\n", {"a", "b", "c"}, kLf},
      {"LfEnds_LfCrIsOneLineEnd", "a\n\rb\n\r", {"a", "b"}, kLf},
      {"LfEnds_CrLfIsOneLineEnd", "a\r\nb", {"a", "b"}, kLf},
      {"LfEnds_LfCrLfGivesAnEmptyLine", "a\n\r\nb", {"a", "", "b"}, kLf},
      {"LfEnds_TwoLfsGiveAnEmptyLine", "a\n\nb", {"a", "", "b"}, kLf},
      {"LfEnds_CrCrGivesAnEmptyLine", "a\r\rb", {"a", "", "b"}, kLf},
      {"LfEnds_LfNulCr", "a\n\0\rb"s, {"a", "", "b"}, kLf},
      {"LfEnds_LastLineWithoutEnd", "a\nlast", {"a", "last"}, kLf},
      {"LfEnds_CtrlZAfterLf", "a\n\x1A\nb", {"a"}, kLf},
  };
  return kCases;
}

// The case behind a first line of its own that ends offset bytes before a 512-byte boundary,
// so the boundary falls offset bytes into the case's own bytes.
LineCase acrossBlockBoundary(const LineCase& lineCase, std::size_t offset) {
  // The first line's CR LF closes it completely, so the case's bytes read as they do alone.
  const std::string first(512 - offset - 2, 'p');
  LineCase moved{lineCase.name + "_At" + std::to_string(offset), first + "\r\n" + lineCase.bytes,
                 {first}, lineCase.ends};
  moved.lines.insert(moved.lines.end(), lineCase.lines.begin(), lineCase.lines.end());
  return moved;
}

// Hands out a string in chunks of at most chunk bytes (a short read is not the end).
struct StringSource {
  std::string data;
  std::size_t chunk = LineReader::kBlockSize;
  std::size_t position = 0;
  int calls = 0;
  int callsAfterEnd = 0;
  int failAtCall = 0;  // 0: never

  BlockSource source() {
    return [this](unsigned char* buffer, std::size_t size) {
      ++calls;
      if (calls == failAtCall) return BlockRead{0, true};
      if (position == data.size()) ++callsAfterEnd;
      const std::size_t got = std::min({size, chunk, data.size() - position});
      std::memcpy(buffer, data.data() + position, got);
      position += got;
      return BlockRead{got, false};
    };
  }
};

std::vector<std::string> readAll(LineReader& reader) {
  std::vector<std::string> lines;
  for (int guard = 0; guard < 10000 && reader.atEnd() == false; ++guard) {
    std::string line;
    EXPECT_EQ(reader.readLine(line), LineStatus::line);
    lines.push_back(line);
  }
  return lines;
}

void expectLines(const LineCase& lineCase, std::size_t chunk) {
  SCOPED_TRACE(lineCase.name + ", chunks of " + std::to_string(chunk));
  StringSource bytes{lineCase.bytes, chunk};
  LineReader reader(bytes.source(), 32767, lineCase.ends);
  EXPECT_EQ(readAll(reader), lineCase.lines);
  EXPECT_EQ(reader.atEnd(), true);
  std::string line;
  EXPECT_EQ(reader.readLine(line), LineStatus::noData);
  EXPECT_FALSE(reader.dataRemains());
  // Once the data is over, the source is asked at most the once that found its end.
  EXPECT_LE(bytes.callsAfterEnd, 1);
}

class LineReaderCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineReaderCases, GivesTheLinesThenNoData) {
  for (std::size_t chunk : {std::size_t{512}, std::size_t{1}, std::size_t{7}})
    expectLines(GetParam(), chunk);
}

TEST_P(LineReaderCases, GivesTheSameLinesAcrossABlockBoundary) {
  for (std::size_t offset = 0; offset <= 8; ++offset)
    expectLines(acrossBlockBoundary(GetParam(), offset), 512);
}

INSTANTIATE_TEST_SUITE_P(, LineReaderCases, ::testing::ValuesIn(lineCases()),
                         [](const auto& info) { return info.param.name; });

TEST(LineReader, AtEndConsumesNothingAndReadsAtMostOneBlock) {
  StringSource bytes{std::string(700, 'a')};
  LineReader reader(bytes.source(), 32767);
  EXPECT_EQ(reader.atEnd(), false);
  EXPECT_EQ(reader.atEnd(), false);
  EXPECT_EQ(bytes.calls, 1);
  std::string line;
  ASSERT_EQ(reader.readLine(line), LineStatus::line);
  EXPECT_EQ(line, std::string(700, 'a'));
}

TEST(LineReader, ALineCostsNoReadUntilItCrossesABlock) {
  std::string data;
  for (int i = 0; i < 20; ++i) data += "line\r\n";  // 120 bytes: one block
  StringSource bytes{data};
  LineReader reader(bytes.source(), 32767);
  for (int i = 0; i < 20; ++i) {
    std::string line;
    ASSERT_EQ(reader.readLine(line), LineStatus::line);
  }
  EXPECT_EQ(bytes.calls, 1);
}

TEST(LineReader, NothingAfterCtrlZIsRead) {
  StringSource bytes{"A\x1A" + std::string(2000, 'b')};
  LineReader reader(bytes.source(), 32767);
  EXPECT_EQ(readAll(reader), std::vector<std::string>{"A"});
  EXPECT_EQ(reader.atEnd(), true);
  EXPECT_EQ(bytes.calls, 1);
}

TEST(LineReader, LineLimitCountsKeptBytesOnly) {
  // NULs are dropped before they could count against the limit.
  StringSource exact{std::string(10, 'x') + std::string(5, '\0') + "\r\n"};
  LineReader fits(exact.source(), 10);
  std::string line;
  EXPECT_EQ(fits.readLine(line), LineStatus::line);
  EXPECT_EQ(line, std::string(10, 'x'));

  StringSource over{std::string(11, 'x') + "\r\n"};
  LineReader tooLong(over.source(), 10);
  EXPECT_EQ(tooLong.readLine(line), LineStatus::tooLong);
}

TEST(LineReader, AnLfOnlyFileLongerThanTheLimitIsReadLineByLine) {
  std::string data;
  for (int i = 0; i < 3000; ++i) data += "FILE ABCD1234.TIC\n";  // 54,000 bytes
  StringSource bytes{data};
  LineReader reader(bytes.source(), 32767, LineEnds::carriageReturnOrLineFeed);
  const std::vector<std::string> lines = readAll(reader);
  ASSERT_EQ(lines.size(), 3000u);
  EXPECT_EQ(lines.back(), "FILE ABCD1234.TIC");
}

TEST(LineReader, SourceFailureIsPassedOnAndNothingIsTakenForData) {
  StringSource bytes{"abc\r\n"};
  bytes.failAtCall = 1;
  LineReader reader(bytes.source(), 32767);
  EXPECT_EQ(reader.atEnd(), std::nullopt);
  EXPECT_TRUE(reader.dataRemains());
  std::string line;
  EXPECT_EQ(reader.readLine(line), LineStatus::line);
  EXPECT_EQ(line, "abc");
}

TEST(LineReader, SourceFailureWhileLookingPastACr) {
  StringSource bytes{std::string(511, 'a') + "\r\n"};
  bytes.failAtCall = 2;
  LineReader reader(bytes.source(), 32767);
  std::string line;
  EXPECT_EQ(reader.readLine(line), LineStatus::sourceFailed);
}

}  // namespace
}  // namespace tiksweep
