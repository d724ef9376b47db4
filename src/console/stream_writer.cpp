#include "console/stream_writer.h"

#include "console/glyphs.h"
#include "platform/terminal.h"

namespace tiksweep {

namespace {
constexpr std::string_view kLineEnd = "\r\n";

int nextTabStop(int column) { return (column - 1) / 8 * 8 + 9; }

// The bytes a stream to a file does not pass on as they are, or counts otherwise.
bool needsRule(unsigned char byte) {
  return byte == 0 || byte == '\n' || byte == '\r' || byte == '\t';
}
}  // namespace

StreamWriter::StreamWriter(Terminal& terminal, int width, bool onTerminal, bool utf8)
    : terminal_(terminal), width_(width), onTerminal_(onTerminal), utf8_(utf8) {}

void StreamWriter::write(std::string_view text, bool lineEnd) {
  std::string& out = out_;
  out.clear();
  const auto length = static_cast<long long>(text.size());
  if (column_ > 1 && length > width_ - column_ + 1) {
    out += kLineEnd;
    column_ = 1;
  }
  if (onTerminal_) {
    for (const char c : text) append(out, static_cast<unsigned char>(c));
  } else {
    // To a file the bytes go as they are, so a run of them without a rule goes in one piece.
    while (!text.empty()) {
      std::size_t plain = 0;
      while (plain < text.size() && !needsRule(static_cast<unsigned char>(text[plain]))) ++plain;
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
        appendGlyph(out, byte, utf8_);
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
