// What the console and the error stop ask of the terminal: whether the standard streams are
// terminals, what kind and size of terminal standard output is, byte output to standard output,
// the full-screen report as cells, the run mode that stands in for the break setting being off,
// and the key wait.
//
// The real implementation is posix_terminal.h; the test tree has a fake that records every byte
// and fakes tty-ness, size and keys. Nothing above this interface sees descriptors, termios,
// signals or escape sequences.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tiksweep {

// One cell of the full-screen report as the terminal is to show it: the glyph, as a Unicode
// code point, and the colour attribute (foreground 0-15 in bits 0-3, background 0-7 in bits
// 4-6, blink in bit 7, in the 16-colour text palette: 0 black, 1 blue, ... 7 light grey, then
// the bright eight).
// What each byte of a text stands for in a character set a terminal shows texts in, as a
// Unicode code point, entry by byte value.
using ByteGlyphs = std::array<char32_t, 256>;

struct ScreenCell {
  char32_t glyph = U' ';
  std::uint8_t attribute = 0x07;
};

// Whether a cell of attribute is shown in reverse video where there are no colours: its
// background (0-7) lies further along the palette than its foreground's low three bits, as
// DELETING's does.
inline bool reversedWithoutColors(std::uint8_t attribute) {
  return ((attribute >> 4) & 0x07) > (attribute & 0x07);
}

class Terminal {
 public:
  struct Size {
    int columns = 0;  // 0 when the terminal does not tell
    int rows = 0;
  };

  virtual ~Terminal() = default;

  virtual bool outputIsTerminal() = 0;
  virtual bool inputIsTerminal() = 0;
  // Whether the terminal on standard output can show the full-screen report at all: false for
  // a POSIX terminal whose TERM is unset, empty or "dumb" (it gets no escape sequences). Its
  // size decides the rest.
  virtual bool canDrawScreen() = 0;
  // Whether this process may change the terminal on standard output: false when it runs in
  // the background of a shell that holds that terminal, where a change would stop it.
  virtual bool inForeground() = 0;
  // The size of the terminal on standard output, read once when asked.
  virtual Size size() = 0;
  // Whether the locale's character set is UTF-8, so that glyphs beyond ASCII can be shown.
  virtual bool localeIsUtf8() = 0;
  // The glyphs of the character set this terminal's texts are written in, where that is not
  // code page 437: a Windows console shows the bytes of the system's OEM code page. An entry
  // that is a control character (U+0000 among them) leaves the byte its code page 437 glyph;
  // a byte that is no character by itself (the first of two) is U+003F, a question mark.
  // nullptr: code page 437 throughout, as on every POSIX terminal. Valid as long as the
  // terminal is.
  virtual const ByteGlyphs* characterSetGlyphs() = 0;

  // Writes every byte to standard output, retrying interruptions and short writes. Gives false
  // when some bytes could not be written (a closed pipe, a full disk); nothing is retried then.
  virtual bool writeOutput(std::string_view bytes) = 0;
  // The system's words for why the first write to standard output that failed did (a closed
  // pipe, a full disk); empty while none has failed, the frames of the screen included.
  virtual std::string outputFailure() = 0;
  // The same for standard error, where the diagnostics go.
  virtual bool writeError(std::string_view bytes) = 0;
  // How the text lines written to standard error end here: "\n" on POSIX, "\r\n" on Windows.
  virtual std::string_view lineEnd() const = 0;
  // Whether standard error goes to the very terminal that standard output is.
  virtual bool errorIsOutputTerminal() = 0;

  // The full-screen report on a terminal of width x height cells (rows and columns from 1).
  // The console describes each frame with the requests below and then shows it: the frame's
  // changes reach the terminal together, at once, and the first frame hides the cursor. Where
  // the user asked for no colours (NO_COLOR set and not empty), cells are shown without them;
  // a cell whose background is the lighter of its two colours is shown in reverse video.
  virtual void startScreen(int width, int height) = 0;
  // Rows 1 to lastRow move up by count rows; what the rows that come in show is not known.
  virtual void scrollRows(int lastRow, int count) = 0;
  // The cells of row from column on.
  virtual void drawCells(int row, int column, std::span<const ScreenCell> cells) = 0;
  // Where the hidden cursor stands: where the report stopped.
  virtual void placeCursor(int row, int column) = 0;
  virtual void ringBell() = 0;
  virtual void showFrame() = 0;
  // Hands the screen back: no scroll region, the cursor at row and column, the default
  // colours, the cursor shown. Does nothing when no frame was ever shown.
  virtual void restoreScreen(int row, int column) = 0;

  // Saves the settings of the terminal on standard output (only the first time: a second call
  // saves nothing and changes nothing), then sets the run mode: interrupt keys give no signal,
  // typed keys are not echoed and are not held back for a line, and output cannot be stopped
  // by a key. A termination signal puts the saved settings back, and the screen too when the
  // full-screen report is drawn (drawsScreen), without ever waiting for the terminal, and ends
  // the process; a stop signal from outside hands the terminal back in the same way before the
  // process stops, and the run mode is set again when it is continued. Does nothing when
  // standard output is not a terminal, or when the process is not in its foreground.
  virtual void enterRunMode(bool drawsScreen) = 0;
  // Waits until the output has gone out, then puts the saved settings back, dropping keys typed
  // during the run. Does nothing when nothing was saved; a second call does nothing.
  virtual void restoreMode() = 0;
  // True once after the process was stopped and continued while in run mode: what the terminal
  // shows may have been drawn over in between, and the next frame starts as the first did.
  virtual bool takeResumed() = 0;

  // Whether a person can answer a key here: standard input and output are both the terminal,
  // and someone can see it and type on it. On POSIX the process is in the terminal's foreground
  // process group (a background job, or a process without the terminal as its controlling
  // one, would be stopped or would take a key meant for another). On Windows the process's
  // window station is the interactive one a user sees (a task run whether or not its user is
  // logged on, or a service, gets a console nobody sees). Asked at the moment of the key wait:
  // a run can have been moved to the background since it started.
  virtual bool personCanAnswer() = 0;
  // A short fixed delay before the key wait.
  virtual void pause() = 0;
  // Drops every key typed on standard input and not yet read.
  virtual void discardTypedKeys() = 0;
  // Waits for one key on standard input, without echoing it. Returns at once at the end of input.
  virtual void waitForKey() = 0;
};

}  // namespace tiksweep
