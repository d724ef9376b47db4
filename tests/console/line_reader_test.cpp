#include "console/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/line_cases.h"

namespace tiksweep {
namespace {

using testing::LineCase;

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
  LineReader reader(bytes.source(), 32767);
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
    expectLines(testing::acrossBlockBoundary(GetParam(), offset), 512);
}

INSTANTIATE_TEST_SUITE_P(, LineReaderCases, ::testing::ValuesIn(testing::lineCases()),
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
