// The console: the one object through which the run shows its report, and the console
// operations the run calls.
//
// Console holds the route chosen once when it is built, the screen model and its renderer or
// the stream, and the terminal under them. Routes: the screen when standard output is a
// terminal that understands escape sequences (TERM set and not "dumb"), is at least
// kMinimumColumns x kMinimumRows, with W and H its real size, and is this process's to change
// (not a background run); a stream onto the terminal (glyphs, no escape sequences) when it is a
// terminal that cannot take the screen; a plain stream when standard output is not a terminal.
// Whenever the screen or the terminal stream is chosen in the foreground, building the console
// puts the terminal into run mode, and restore() gives it back exactly once: endProgram and the
// error stop call it, and the destructor calls it for any other way out, so every end passes
// through it. After the process was stopped and continued, the next screen operation repaints
// the whole screen.
//
// Every console operation that can fail throws RunError (error 5 for arguments out of range)
// with the location of its caller, and has shown its effect on the terminal (or the stream)
// before it returns.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/screen_model.h"
#include "console/screen_renderer.h"
#include "console/source_location.h"
#include "console/stream_writer.h"

namespace tiksweep {

class Terminal;

// What a console write does after its text: nothing more, or a line end.
enum class LineEnd { none, after };

// The layout writes up to row 14 and leaves the cursor on row 15, which must lie in the
// scrolling area; its lines and the fit rule are made for 80 columns.
inline constexpr int kMinimumColumns = 80;
inline constexpr int kMinimumRows = 16;
// The size the streams and argument checks use: the standard screen.
inline constexpr int kStandardColumns = 80;
inline constexpr int kStandardRows = 25;

class Console {
 public:
  enum class Route { screen, terminalStream, stream };

  explicit Console(Terminal& terminal);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Route route() const { return route_; }
  // Whether a person sits at this terminal and can answer a key now: standard input and output
  // are both the terminal, the run held it at start, and the terminal says someone can answer
  // (asked each time: a run can be moved to the background, and a scheduled run has a console
  // nobody sees).
  bool personAtTerminal();
  int width() const { return width_; }
  int height() const { return height_; }
  Terminal& terminal() { return terminal_; }
  // The screen model; only on the screen route.
  const ScreenModel& screen() const { return *model_; }

  // Arguments in range; the console operations (console.h) check them.
  void setColors(int foreground, int background);
  void clear();
  void moveTo(int row, int column);
  void write(std::string_view text, LineEnd lineEnd);
  // Bytes of the error stop's own texts: CR to column 1, LF to the next row, every other byte
  // into a cell at the cursor in the current colours (on a stream, the bytes as they are).
  void writeRaw(std::string_view bytes);
  // One line for standard error (without its line end), at once, or, while the full-screen
  // report is drawn on the terminal standard error goes to, once the terminal is handed back.
  void diagnostic(std::string_view line);
  // Hands the terminal back, then writes the diagnostics held back and, when standard output
  // failed, says so once on standard error; a second call does nothing. Nothing is drawn after
  // it.
  void restore();
  // Whether some of the report could not be written to standard output; known after restore.
  bool reportFailed() const { return reportFailed_; }
  // The system's words for it.
  const std::string& reportFailure() const { return reportFailure_; }

 private:
  void present();

  Terminal& terminal_;
  Route route_;
  int width_ = kStandardColumns;
  int height_ = kStandardRows;
  std::optional<ScreenModel> model_;
  std::optional<ScreenRenderer> renderer_;
  std::optional<StreamWriter> stream_;
  bool streamsAtTerminal_ = false;
  // A diagnostic on standard error would be written over the full-screen report: it is held
  // back until the terminal is handed back.
  bool diagnosticsWouldBreakScreen_ = false;
  bool restored_ = false;
  bool reportFailed_ = false;
  std::string reportFailure_;
  std::vector<std::string> heldDiagnostics_;
};

class OpenFileTable;

void consoleSetColors(Console& console, std::int16_t foreground, std::int16_t background,
                      SourceLocation where = SourceLocation::current());
void consoleClear(Console& console, SourceLocation where = SourceLocation::current());
void consoleMoveTo(Console& console, std::int16_t row, std::int16_t column,
                   SourceLocation where = SourceLocation::current());
void consoleWrite(Console& console, std::string_view text, LineEnd lineEnd,
                  SourceLocation where = SourceLocation::current());
void consoleWriteInteger(Console& console, std::int16_t value, LineEnd lineEnd,
                         SourceLocation where = SourceLocation::current());

// One diagnostic line on standard error, "tiksweep: " and line, with the control bytes of the
// names in it escaped. While the full-screen report is drawn on the terminal standard error
// goes to, the line would break the screen: it is held back until the terminal is handed back.
void consoleDiagnostic(Console& console, std::string_view line);

// The normal end: closes every sequential file still open (which may itself fail and throw),
// leaves the screen's contents in place, restores the console's defaults, and gives the exit
// status 0 for the caller to return from main.
int endProgram(Console& console, OpenFileTable& files,
               SourceLocation where = SourceLocation::current());

}  // namespace tiksweep
