// The byte-level reader behind a sequential input file: blocks in, lines out.
//
// A LineReader pulls 512-byte blocks from a BlockSource and hands out the file's data as lines.
// It knows nothing of files or platforms, so any byte source can drive it (the sequential files
// feed it from a platform handle; a test or fuzz target can feed it arbitrary bytes).
//
// What it promises:
// - The data ends at the end of the source or at the first Ctrl-Z (0x1A), for good: no byte at
//   or after a Ctrl-Z is ever handed out, and once no data remains the source is not read again.
// - A line ends at a CR that does not come right after an LF of the same line; an LF directly
//   after that CR is consumed with it. LFs are part of the line, and so is a CR right after a
//   run of LFs. NUL bytes are dropped but still separate an LF from a following CR.
// - A last line without a line end is returned whole.
// - A line longer than the limit given at construction is refused (LineStatus::tooLong).
// - atEnd() reads at most one block and consumes nothing.
// - A source failure is passed on (LineStatus::sourceFailed, std::nullopt from atEnd). atEnd
//   consumes nothing then; a line being collected is lost with the bytes read for it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace tiksweep {

// One block request: up to size bytes into buffer.
struct BlockRead {
  std::size_t got = 0;  // 0 at the end of the data
  bool failed = false;  // the source could not read; got is then ignored
};
using BlockSource = std::function<BlockRead(unsigned char* buffer, std::size_t size)>;

enum class LineStatus {
  line,          // a line was returned
  noData,        // no byte of data remained; nothing was returned
  sourceFailed,  // the source failed while a byte was needed
  tooLong,       // the line outgrew the limit; the bytes read for it are consumed
};

class LineReader {
 public:
  static constexpr std::size_t kBlockSize = 512;

  LineReader(BlockSource source, std::size_t lineLimit);

  // True when no further byte of data can be read; std::nullopt when the source failed.
  std::optional<bool> atEnd();

  // The next line without its line end, into line (emptied first). On any status but
  // LineStatus::line, line holds nothing meaningful.
  LineStatus readLine(std::string& line);

  // True until a read finds no more data or meets a Ctrl-Z.
  bool dataRemains() const { return dataRemains_; }

 private:
  enum class Next { byte, noData, failed };

  Next nextByte(unsigned char& byte);
  void stepBack() { --bufferIndex_; }

  BlockSource source_;
  std::size_t lineLimit_;
  std::array<unsigned char, kBlockSize> buffer_{};
  std::size_t bufferCount_ = 0;
  std::size_t bufferIndex_ = 0;
  bool dataRemains_ = true;
};

}  // namespace tiksweep
