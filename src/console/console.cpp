/*
 * Chooses once, at construction, how the report reaches standard output, then sends the operations
 * down that route. On the screen route an operation changes the model and present() has the
 * renderer bring the terminal up to date; on the two stream routes text goes to the stream writer,
 * while colours, clearing and cursor moves have no effect. The free functions near the end check
 * arguments where there is a range to keep and forward to Console. restore() ends all drawing, and
 * only then are held diagnostics and a standard output failure written to standard error.
 */
#include "console/console.h"

#include <algorithm>
#include <string>

#include "console/escaped_controls.h"
#include "console/integer_text.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "platform/terminal.h"

namespace tiksweep {

namespace {

// The screen needs all its conditions at once: a foreground terminal of 80 columns and 15 rows
// falls to terminalStream, because kMinimumRows is 16.
Console::Route chooseRoute(Terminal& terminal, bool outputIsTerminal, bool foreground,
                           Terminal::Size size) {
  if (!outputIsTerminal) return Console::Route::stream;
  // A run in the background may not change the terminal (it would be stopped for it), so it
  // writes plain lines beside whatever the shell shows.
  if (foreground && terminal.canDrawScreen() && size.columns >= kMinimumColumns &&
      size.rows >= kMinimumRows)
    return Console::Route::screen;
  return Console::Route::terminalStream;
}

}  // namespace

Console::Console(Terminal& terminal) : terminal_(terminal) {
  const bool outputIsTerminal = terminal.outputIsTerminal();
  const bool foreground = outputIsTerminal && terminal.inForeground();
  const Terminal::Size size = outputIsTerminal ? terminal.size() : Terminal::Size{};
  route_ = chooseRoute(terminal, outputIsTerminal, foreground, size);
  streamsAtTerminal_ = foreground && terminal.inputIsTerminal();
  // Either the model and renderer or the stream is created, never both, and later methods tell the
  // route by testing model_. Off the screen route, width_ and height_ keep 80 and 25.
  if (route_ == Route::screen) {
    width_ = size.columns;
    height_ = size.rows;
    model_.emplace(width_, height_);
    renderer_.emplace(width_, height_, Glyphs(terminal.characterSetGlyphs()));
    terminal.startScreen(width_, height_);
  } else {
    const bool utf8 = outputIsTerminal && terminal.localeIsUtf8();
    stream_.emplace(terminal, kStandardColumns, route_ == Route::terminalStream, utf8);
  }
  diagnosticsWouldBreakScreen_ = route_ == Route::screen && terminal.errorIsOutputTerminal();
  if (foreground) terminal.enterRunMode(route_ == Route::screen);
}

Console::~Console() { restore(); }

bool Console::personAtTerminal() { return streamsAtTerminal_ && terminal_.personCanAnswer(); }

void Console::setColors(int foreground, int background) {
  // Nothing shows until something is written, cleared or scrolled.
  if (model_) model_->setColors(foreground, background);
}

void Console::clear() {
  if (!model_) return;
  model_->clear();
  present();
}

void Console::moveTo(int row, int column) {
  if (!model_) return;
  model_->moveTo(row, column);
  present();
}

void Console::write(std::string_view text, LineEnd lineEnd) {
  const bool endsLine = lineEnd == LineEnd::after;
  if (model_) {
    model_->write(text, endsLine);
    present();
  } else {
    stream_->write(text, endsLine);
  }
}

void Console::writeRaw(std::string_view bytes) {
  if (model_) {
    model_->writeRaw(bytes);
    present();
  } else {
    stream_->writeRaw(bytes);
  }
}

void Console::present() {
  if (restored_) return;
  // Stopped and continued: the shell may have drawn over the report in between.
  if (terminal_.takeResumed()) renderer_->forgetShown();
  renderer_->frame(*model_, model_->takeEvents(), terminal_);
}

namespace {

void writeDiagnostic(Terminal& terminal, std::string_view line) {
  std::string text = "tiksweep: ";
  text += withControlsEscaped(line);
  // Added after the escaping; the other way round, a line feed in it would show as \x0A.
  text += terminal.lineEnd();
  // Standard error that takes nothing more (closed, full) has nobody to tell either.
  (void)terminal.writeError(text);
}

}  // namespace

void Console::diagnostic(std::string_view line) {
  if (diagnosticsWouldBreakScreen_ && !restored_) {
    // Kept as a string of its own, since the caller's text may be gone by the time restore()
    // writes it.
    heldDiagnostics_.emplace_back(line);
    return;
  }
  writeDiagnostic(terminal_, line);
}

void Console::restore() {
  if (restored_) return;
  // Set before anything else, so that present() draws nothing more and a later diagnostic goes
  // straight out instead of being held.
  restored_ = true;
  if (model_)
    terminal_.restoreScreen(model_->cursorRow(), std::min(model_->cursorColumn(), width_));
  terminal_.restoreMode();
  for (const std::string& line : heldDiagnostics_) writeDiagnostic(terminal_, line);
  heldDiagnostics_.clear();
  const std::string failure = terminal_.outputFailure();
  if (!failure.empty()) {
    reportFailed_ = true;
    reportFailure_ = failure;
    writeDiagnostic(terminal_, "write error on standard output: " + failure);
  }
}

void consoleSetColors(Console& console, std::int16_t foreground, std::int16_t background,
                      SourceLocation where) {
  if (foreground < 0 || foreground > 31 || background < 0 || background > 15)
    throw RunError(error_number::kIllegalFunctionCall, where);
  console.setColors(foreground, background);
}

void consoleClear(Console& console, SourceLocation) { console.clear(); }

void consoleMoveTo(Console& console, std::int16_t row, std::int16_t column,
                   SourceLocation where) {
  // Rows and columns count from 1. The check applies on streams too, with the standard size: row
  // 26 throws there, although a valid move would have no effect.
  if (row < 1 || row > console.height() || column < 1 || column > console.width())
    throw RunError(error_number::kIllegalFunctionCall, where);
  console.moveTo(row, column);
}

void consoleWrite(Console& console, std::string_view text, LineEnd lineEnd, SourceLocation) {
  console.write(text, lineEnd);
}

void consoleWriteInteger(Console& console, std::int16_t value, LineEnd lineEnd,
                         SourceLocation) {
  console.write(integerText(value), lineEnd);
}

void consoleDiagnostic(Console& console, std::string_view line) { console.diagnostic(line); }

int endProgram(Console& console, OpenFileTable& files, SourceLocation where) {
  // Closing comes first because it may throw: the console is then not yet restored, so an error
  // stop can still show its report and wait for a key.
  sequentialCloseAll(files, where);
  console.restore();
  return 0;
}

}  // namespace tiksweep
