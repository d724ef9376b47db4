#include "console/stream_writer.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "console/glyphs.h"
#include "console/text_layout.h"
#include "platform/terminal.h"

namespace tiksweep {

namespace {
constexpr std::string_view kLineEnd = "\r\n";

// The bytes a stream to a file does not pass on as they are, or counts otherwise.
bool needsRule(unsigned char byte) {
  return byte == 0 || byte == '\n' || byte == '\r' || byte == '\t';
}

// The length of the run of bytes at the start of text that need no rule. Those that do are
// control bytes, so eight bytes are passed over at a time until one comes (a word less 0x20 in
// each byte borrows into a byte's top bit only there), which is then looked at itself.
std::size_t plainRun(std::string_view text) {
  constexpr std::uint64_t kSpaces = 0x2020202020202020ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const auto* const bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t length = text.size();
  std::size_t run = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // The place of the lowest control byte of word, times 8; exact for the lowest byte flagged,
    // which is the first in memory here.
    auto firstControl = [](std::uint64_t word) {
      return static_cast<std::size_t>(std::countr_zero((word - kSpaces) & ~word & kHighs));
    };
    while (run + 8 <= length) {
      std::uint64_t word;
      std::memcpy(&word, bytes + run, sizeof word);
      const std::size_t control = firstControl(word);
      if (control == 64) {
        run += 8;
        continue;
      }
      run += control / 8;
      if (needsRule(bytes[run])) return run;
      ++run;
    }
    // Fewer than eight left: the last eight bytes, moved down so that the byte at run comes
    // first; the places beyond the end read as zero bytes, control bytes beyond the end too.
    while (length >= 8 && run < length) {
      std::uint64_t word;
      std::memcpy(&word, bytes + length - 8, sizeof word);
      run += firstControl(word >> (8 * (run + 8 - length))) / 8;
      if (run >= length) return length;
      if (needsRule(bytes[run])) return run;
      ++run;
    }
  }
  while (run < length && !needsRule(bytes[run])) ++run;
  return run;
}
}  // namespace

StreamWriter::StreamWriter(Terminal& terminal, int width, bool onTerminal, bool utf8)
    : terminal_(terminal), width_(width), onTerminal_(onTerminal), utf8_(utf8),
      glyphs_(terminal.characterSetGlyphs()) {}

void StreamWriter::write(std::string_view text, bool lineEnd) {
  std::string& out = out_;
  out.clear();
  if (fitStartsNewLine(column_, text.size(), width_)) {
    out += kLineEnd;
    column_ = 1;
  }
  if (onTerminal_) {
    for (const char c : text) append(out, static_cast<unsigned char>(c));
  } else {
    // To a file the bytes go as they are, so a run of them without a rule goes in one piece.
    while (!text.empty()) {
      const std::size_t plain = plainRun(text);
      out.append(text.data(), plain);
      column_ += static_cast<int>(plain);
      text.remove_prefix(plain);
      if (text.empty()) break;
      append(out, static_cast<unsigned char>(text.front()));
      text.remove_prefix(1);
    }
  }
  if (lineEnd) {
    out += kLineEnd;
    column_ = 1;
  }
  // A stream that cannot be written (a closed pipe, a full disk) has nobody to tell.
  if (!out.empty()) (void)terminal_.writeOutput(out);
}

void StreamWriter::append(std::string& out, unsigned char byte) {
  switch (byte) {
    case 0:
      return;
    case '\n':
    case '\r':
      out += kLineEnd;
      column_ = 1;
      return;
    case '\t': {
      const int stop = nextTabStop(column_);
      if (onTerminal_) {
        out.append(static_cast<std::size_t>(stop - column_), ' ');
      } else {
        out += '\t';
      }
      column_ = stop;
      return;
    }
    default:
      if (onTerminal_) {
        glyphs_.append(out, byte, utf8_);
      } else {
        out += static_cast<char>(byte);
      }
      ++column_;
  }
}

void StreamWriter::writeRaw(std::string_view bytes) {
  for (const char c : bytes) column_ = c == '\r' ? 1 : column_ + (c == '\n' ? 0 : 1);
  (void)terminal_.writeOutput(bytes);  // as in write(): nobody to tell
}

}  // namespace tiksweep
