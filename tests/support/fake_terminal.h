// A terminal in memory: it records every byte written to standard output and every request of
// the run mode and the key wait, in order, and fakes tty-ness, TERM, size, locale and keys.
// The full-screen report is turned into the bytes an ANSI terminal gets, by the same encoder
// the real terminal uses, so that tests can read the screen back with an ANSI interpreter.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ansi_screen_encoder.h"
#include "platform/terminal.h"

namespace tiksweep::testing {

class FakeTerminal : public Terminal {
 public:
  // Defaults: both streams an 80 x 25 UTF-8 terminal that understands escapes.
  bool outputTty = true;
  bool inputTty = true;
  bool escapes = true;
  bool utf8 = true;
  bool foreground = true;
  // What personCanAnswer says: false for a console nobody sees (a scheduled run).
  bool answerable = true;
  // Standard error: whether it goes to the terminal standard output is, and what it got.
  bool errorOnOutputTerminal = false;
  std::string errors;
  // How many times the process is to be found continued after a stop, one per takeResumed.
  int resumes = 0;
  Size windowSize{80, 25};
  // The glyphs of a character set of the terminal's own; none: code page 437.
  std::optional<ByteGlyphs> characterSet;
  // Keys typed before the wait; discardTypedKeys drops them.
  int typedKeys = 0;
  // Runs when the terminal's settings are handed back, before anything else happens then.
  std::function<void()> onRestore;
  // Standard output that takes nothing, as a full disk: every write fails with these words.
  bool failedOutput = false;
  std::string outputFailureWords = "No space left on device";

  // What happened, in order: "write", "enter", "restore", "pause", "discard", "wait".
  std::vector<std::string> events;
  std::string output;          // every byte written
  std::vector<std::string> writes;  // each write request's bytes
  bool runModeDrawsScreen = false;  // given to enterRunMode
  int keysDiscarded = 0;
  bool inRunMode = false;

  bool outputIsTerminal() override { return outputTty; }
  bool inputIsTerminal() override { return inputTty; }
  bool canDrawScreen() override { return escapes; }
  bool inForeground() override { return foreground; }
  bool takeResumed() override;
  Size size() override { return windowSize; }
  bool localeIsUtf8() override { return utf8; }
  const ByteGlyphs* characterSetGlyphs() override {
    return characterSet ? &*characterSet : nullptr;
  }
  bool writeOutput(std::string_view bytes) override;
  std::string_view lineEnd() const override { return "\n"; }
  std::string outputFailure() override { return failedOutput ? outputFailureWords : ""; }
  bool writeError(std::string_view bytes) override {
    errors += bytes;
    return true;
  }
  bool errorIsOutputTerminal() override { return errorOnOutputTerminal; }
  void startScreen(int width, int height) override;
  void scrollRows(int lastRow, int count) override { screen_->scrollRows(lastRow, count); }
  void drawCells(int row, int column, std::span<const ScreenCell> cells) override {
    screen_->drawCells(row, column, cells);
  }
  void placeCursor(int row, int column) override { screen_->placeCursor(row, column); }
  void ringBell() override { screen_->ringBell(); }
  void showFrame() override;
  void restoreScreen(int row, int column) override;
  void enterRunMode(bool drawsScreen) override;
  void restoreMode() override;
  bool personCanAnswer() override { return answerable; }
  void pause() override { events.push_back("pause"); }
  void discardTypedKeys() override;
  void waitForKey() override { events.push_back("wait"); }

  // Events of one kind, counted.
  int count(std::string_view event) const;

 private:
  std::optional<AnsiScreenEncoder> screen_;
};

}  // namespace tiksweep::testing
