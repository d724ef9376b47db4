#include "console/line_reader.h"

#include <utility>

namespace tiksweep {
namespace {

constexpr unsigned char kCarriageReturn = 0x0D;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kEndOfData = 0x1A;
constexpr unsigned char kNul = 0x00;

// A byte that needs no rule: it is simply part of the line.
bool isOrdinary(unsigned char byte) {
  return byte != kCarriageReturn && byte != kLineFeed && byte != kNul && byte != kEndOfData;
}

}  // namespace

LineReader::LineReader(BlockSource source, std::size_t lineLimit)
    : source_(std::move(source)), lineLimit_(lineLimit) {}

LineReader::Next LineReader::nextByte(unsigned char& byte) {
  if (!dataRemains_) return Next::noData;
  if (bufferIndex_ == bufferCount_) {
    const BlockRead block = source_(buffer_.data(), buffer_.size());
    if (block.failed) return Next::failed;
    bufferIndex_ = 0;
    bufferCount_ = block.got < buffer_.size() ? block.got : buffer_.size();
    if (bufferCount_ == 0) {
      dataRemains_ = false;
      return Next::noData;
    }
  }
  byte = buffer_[bufferIndex_++];
  if (byte == kEndOfData) {
    // The Ctrl-Z stays the next byte, but the flag keeps anything from reaching it again.
    stepBack();
    dataRemains_ = false;
    return Next::noData;
  }
  return Next::byte;
}

std::optional<bool> LineReader::atEnd() {
  unsigned char byte = 0;
  switch (nextByte(byte)) {
    case Next::byte:
      stepBack();
      return false;
    case Next::noData:
      return true;
    case Next::failed:
      break;
  }
  return std::nullopt;
}

LineStatus LineReader::readLine(std::string& line) {
  line.clear();
  unsigned char byte = 0;
  Next next = nextByte(byte);
  if (next == Next::noData) return LineStatus::noData;
  // Whether the byte before this one, in this line, was an LF: only then does a CR belong to
  // the line instead of ending it. A dropped NUL is still a byte in between.
  bool afterLineFeed = false;
  for (; next == Next::byte; next = nextByte(byte)) {
    if (byte == kCarriageReturn && !afterLineFeed) {
      unsigned char following = 0;
      switch (nextByte(following)) {
        case Next::byte:
          if (following != kLineFeed) stepBack();
          return LineStatus::line;
        case Next::noData:
          return LineStatus::line;
        case Next::failed:
          return LineStatus::sourceFailed;
      }
    }
    afterLineFeed = byte == kLineFeed;
    if (byte == kNul) continue;
    if (line.size() == lineLimit_) return LineStatus::tooLong;
    line.push_back(static_cast<char>(byte));
    // The ordinary bytes that follow in this block are taken in one piece; the byte-by-byte
    // path above takes over at the next byte that a rule applies to, or at the limit.
    std::size_t end = bufferIndex_;
    const std::size_t room = bufferIndex_ + (lineLimit_ - line.size());
    const std::size_t last = room < bufferCount_ ? room : bufferCount_;
    while (end < last && isOrdinary(buffer_[end])) ++end;
    if (end > bufferIndex_) {
      line.append(reinterpret_cast<const char*>(buffer_.data() + bufferIndex_), end - bufferIndex_);
      bufferIndex_ = end;
      afterLineFeed = false;
    }
  }
  return next == Next::failed ? LineStatus::sourceFailed : LineStatus::line;
}

}  // namespace tiksweep
