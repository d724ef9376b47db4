// The console's output when it is not drawing a screen: a plain stream with CR LF line ends and
// no escape sequence, ever.
//
// Each text goes out byte for byte, except that a byte 10 or 13 becomes CR LF and a byte 0 is
// dropped; a line end is CR LF. The stream's own column counter (from 1: up by one per byte, to
// the next tab stop 9, 17, 25, ... after a byte 9, back to 1 after CR LF) feeds the fit rule in
// place of a cursor, with the screen's width. Write failures are ignored: the stream has no way
// to report them.
//
// onTerminal: the stream goes to a terminal that cannot take the screen (too small, or TERM
// dumb or unset); no byte of a text may reach it raw, so a byte 9 becomes the spaces up to the
// tab stop and every other byte that is not printable ASCII becomes its glyph on that terminal
// (glyphs.h).
#pragma once

#include <string>
#include <string_view>

#include "console/glyphs.h"

namespace tiksweep {

class Terminal;

class StreamWriter {
 public:
  StreamWriter(Terminal& terminal, int width, bool onTerminal, bool utf8);

  // The fit rule, the text, then a line end if asked: one write to standard output.
  void write(std::string_view text, bool lineEnd);
  // Bytes sent as they are, for the error stop's report (its own texts, never a file's).
  void writeRaw(std::string_view bytes);

  int column() const { return column_; }

 private:
  void append(std::string& out, unsigned char byte);

  Terminal& terminal_;
  int width_;
  bool onTerminal_;
  bool utf8_;
  Glyphs glyphs_;
  int column_ = 1;
  std::string out_;  // the bytes of one write, its storage kept from call to call
};

}  // namespace tiksweep
