// The byte-level reader behind a sequential input file: blocks in, lines out.
//
// A reader pulls blocks of up to 512 bytes from a block source and hands out the file's data as
// lines. It knows nothing of files or platforms, so any byte source can drive it: the
// sequential files feed it from a platform handle; a test or fuzz target can feed it arbitrary
// bytes (LineReader, over a BlockSource function). The source is a template parameter, so the
// sequential files' reads cost no indirect call.
//
// What it promises:
// - The data ends at the end of the source or at the first Ctrl-Z (0x1A), for good: no byte at
//   or after a Ctrl-Z is ever handed out, and once no data remains the source is not read again.
//   A block the source marks as its last ends the data with its last byte, without another read.
// - A line ends at a CR that does not come right after an LF of the same line; an LF directly
//   after that CR is consumed with it. LFs are part of the line, and so is a CR right after a
//   run of LFs. NUL bytes are dropped but still separate an LF from a following CR.
// - Where LFs end lines too (LineEnds::carriageReturnOrLineFeed), a line also ends at an LF,
//   and a CR right after that LF belongs to its line end: a file written with LF line ends is
//   read line by line, and no LF is ever part of a line.
// - A last line without a line end is returned whole.
// - A line longer than the limit given at construction is refused (LineStatus::tooLong).
// - atEnd() reads at most one block and consumes nothing.
// - A source failure is passed on (LineStatus::sourceFailed, std::nullopt from atEnd). atEnd
//   consumes nothing then; a line being collected is lost with the bytes read for it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tiksweep {

// One block request: up to size bytes into buffer.
struct BlockRead {
  std::size_t got = 0;  // 0 at the end of the data
  bool failed = false;  // the source could not read; got is then ignored
  bool last = false;    // no byte follows these: the data ends with them
};
using BlockSource = std::function<BlockRead(unsigned char* buffer, std::size_t size)>;

enum class LineEnds {
  carriageReturn,            // a CR ends a line; an LF is part of it
  carriageReturnOrLineFeed,  // either ends a line
};

enum class LineStatus {
  line,          // a line was returned
  noData,        // no byte of data remained; nothing was returned
  sourceFailed,  // the source failed while a byte was needed
  tooLong,       // the line outgrew the limit; the bytes read for it are consumed
};

namespace line_bytes {
inline constexpr unsigned char kCarriageReturn = 0x0D;
inline constexpr unsigned char kLineFeed = 0x0A;
inline constexpr unsigned char kEndOfData = 0x1A;
inline constexpr unsigned char kNul = 0x00;

inline bool isRuleByte(unsigned char byte) {
  return byte == kCarriageReturn || byte == kLineFeed || byte == kNul || byte == kEndOfData;
}

// The length of the run of ordinary bytes (none of CR, LF, NUL, Ctrl-Z) that begins at first,
// at most length. The four are control bytes, so eight bytes are looked at in one go for a byte
// below 0x20 (the word less 0x20 in each byte borrows into a byte's top bit only there); the
// first such byte is then looked at itself, since most control bytes (a tab) are ordinary.
inline std::size_t ordinaryRun(const unsigned char* first, std::size_t length) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::size_t run = 0;
  if constexpr (std::endian::native == std::endian::little) {
    while (run + 8 <= length) {
      std::uint64_t word;
      std::memcpy(&word, first + run, sizeof word);
      // Exact for the lowest byte flagged, which is the first in memory here.
      const std::uint64_t control = (word - kSpaces) & ~word & kHighs;
      if (control == 0) {
        run += 8;
        continue;
      }
      run += static_cast<std::size_t>(std::countr_zero(control)) / 8;
      if (isRuleByte(first[run])) return run;
      ++run;
    }
  }
  while (run < length && !isRuleByte(first[run])) ++run;
  return run;
}
}  // namespace line_bytes

template <class Source>
class BasicLineReader {
 public:
  static constexpr std::size_t kBlockSize = 512;

  BasicLineReader(Source source, std::size_t lineLimit,
                  LineEnds lineEnds = LineEnds::carriageReturn)
      : source_(std::move(source)),
        lineLimit_(lineLimit),
        lineFeedEnds_(lineEnds == LineEnds::carriageReturnOrLineFeed) {}

  // True when no further byte of data can be read; std::nullopt when the source failed.
  std::optional<bool> atEnd() {
    if (byteWaits()) return false;
    return atEndOfBlock();
  }

  // The next line without its line end, into line (emptied first, its storage kept). On any
  // status but LineStatus::line, line holds nothing meaningful.
  LineStatus readLine(std::string& line) {
    std::string_view view;
    const LineStatus status = readLineView(view, line);
    if (status == LineStatus::line && view.data() != line.data()) line.assign(view);
    return status;
  }

  // The same line as a view, without a copy where it lies whole in the block: valid until the
  // next call of the reader. scratch holds the line when it has to be collected.
  LineStatus readLineView(std::string_view& line, std::string& scratch) {
    if (lineInBlock(line)) return LineStatus::line;
    const LineStatus status = collectLine(scratch);
    line = scratch;
    return status;
  }

  // The next line when it lies whole in the block, ordinary bytes up to a CR and its LF, as a
  // view of the block; false, with nothing consumed, for anything else (a line that crosses
  // the block, an LF, a NUL, a Ctrl-Z, a CR at the block's end, a line over the limit), which
  // only readLineView() takes. Most lines are such lines.
  bool lineInBlock(std::string_view& line) {
    using namespace line_bytes;
    if (!dataRemains_ || bufferIndex_ >= bufferCount_) return false;
    const unsigned char* const first = buffer_.data() + bufferIndex_;
    const std::size_t left = bufferCount_ - bufferIndex_;
    const std::size_t run = ordinaryRun(first, left);
    if (run + 1 >= left || run > lineLimit_) return false;
    unsigned char paired;
    if (first[run] == kCarriageReturn)
      paired = kLineFeed;
    else if (first[run] == kLineFeed && lineFeedEnds_)
      paired = kCarriageReturn;
    else
      return false;
    line = std::string_view(reinterpret_cast<const char*>(first), run);
    bufferIndex_ += run + (first[run + 1] == paired ? 2 : 1);
    return true;
  }

  // Whether a byte of data waits in the block, which answers atEnd() with false at once.
  bool byteWaits() const {
    return dataRemains_ && bufferIndex_ < bufferCount_ &&
           buffer_[bufferIndex_] != line_bytes::kEndOfData;
  }

  // True until a read finds no more data or meets a Ctrl-Z.
  bool dataRemains() const { return dataRemains_; }

 private:
  enum class Next { byte, noData, failed };

  // atEnd() once the block is used up: kept out of the callers, which ask once a line.
  [[gnu::noinline]] std::optional<bool> atEndOfBlock() {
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

  // The way for every line that does not lie whole in the block, out of the callers' way.
  [[gnu::noinline]] LineStatus collectLine(std::string& line) {
    using namespace line_bytes;
    line.clear();
    unsigned char byte = 0;
    Next next = nextByte(byte);
    if (next == Next::noData) return LineStatus::noData;
    // Whether the byte before this one, in this line, was an LF: only then does a CR belong to
    // the line instead of ending it. A dropped NUL is still a byte in between.
    bool afterLineFeed = false;
    for (; next == Next::byte; next = nextByte(byte)) {
      if (byte == kCarriageReturn && !afterLineFeed) return endLine(kLineFeed);
      if (byte == kLineFeed && lineFeedEnds_) return endLine(kCarriageReturn);
      afterLineFeed = byte == kLineFeed;
      if (byte == kNul) continue;
      if (line.size() == lineLimit_) return LineStatus::tooLong;
      line.push_back(static_cast<char>(byte));
      // The ordinary bytes that follow in this block are taken in one piece; the byte-by-byte
      // path above takes over at the next byte that a rule applies to, or at the limit.
      const std::size_t room = lineLimit_ - line.size();
      const std::size_t left = bufferCount_ - bufferIndex_;
      const std::size_t run =
          ordinaryRun(buffer_.data() + bufferIndex_, room < left ? room : left);
      if (run > 0) {
        line.append(reinterpret_cast<const char*>(buffer_.data() + bufferIndex_), run);
        bufferIndex_ += run;
        afterLineFeed = false;
      }
    }
    return next == Next::failed ? LineStatus::sourceFailed : LineStatus::line;
  }

  // The line ends at the byte just read; the byte after it belongs to the line end when it is
  // that byte's pair (an LF after a CR, a CR after an LF), and else starts the next line.
  LineStatus endLine(unsigned char paired) {
    unsigned char following = 0;
    switch (nextByte(following)) {
      case Next::byte:
        if (following != paired) stepBack();
        return LineStatus::line;
      case Next::noData:
        return LineStatus::line;
      case Next::failed:
        break;
    }
    return LineStatus::sourceFailed;
  }

  Next nextByte(unsigned char& byte) {
    if (!dataRemains_) return Next::noData;
    if (bufferIndex_ == bufferCount_) {
      if (sourceDone_) {
        dataRemains_ = false;
        return Next::noData;
      }
      const BlockRead block = source_(buffer_.data(), buffer_.size());
      if (block.failed) return Next::failed;
      bufferIndex_ = 0;
      bufferCount_ = block.got < buffer_.size() ? block.got : buffer_.size();
      sourceDone_ = block.last;
      if (bufferCount_ == 0) {
        dataRemains_ = false;
        return Next::noData;
      }
    }
    byte = buffer_[bufferIndex_++];
    if (byte == line_bytes::kEndOfData) {
      // The Ctrl-Z stays the next byte, but the flag keeps anything from reaching it again.
      stepBack();
      dataRemains_ = false;
      return Next::noData;
    }
    return Next::byte;
  }
  void stepBack() { --bufferIndex_; }

  Source source_;
  std::size_t lineLimit_;
  bool lineFeedEnds_;
  std::array<unsigned char, kBlockSize> buffer_{};
  std::size_t bufferCount_ = 0;
  std::size_t bufferIndex_ = 0;
  bool dataRemains_ = true;
  bool sourceDone_ = false;  // the last block has been read
};

using LineReader = BasicLineReader<BlockSource>;

}  // namespace tiksweep
