/*
 * Records terminal requests in memory; screen output is gathered in an encoder and reaches the log
 * through writeOutput. startScreen must come before showFrame or restoreScreen, which use the
 * encoder unchecked.
 */
#include "support/fake_terminal.h"

#include <algorithm>

namespace tiksweep::testing {

bool FakeTerminal::writeOutput(std::string_view bytes) {
  if (failedOutput) return false;
  events.push_back("write");
  output += bytes;
  writes.emplace_back(bytes);
  return true;
}

void FakeTerminal::startScreen(int width, int) { screen_.emplace(width, utf8); }

void FakeTerminal::showFrame() {
  const std::string_view frame = screen_->takeFrame();
  if (!frame.empty()) writeOutput(frame);
}

void FakeTerminal::restoreScreen(int row, int column) {
  const std::string bytes = screen_->restore(row, column);
  if (!bytes.empty()) writeOutput(bytes);
}

bool FakeTerminal::takeResumed() {
  if (resumes == 0) return false;
  --resumes;
  // A resume may be found before any screen was started.
  if (screen_) screen_->forget();
  return true;
}

void FakeTerminal::enterRunMode(bool drawsScreen) {
  // Recorded even when the request is then ignored, so count("enter") gives requests, not mode
  // changes.
  events.push_back("enter");
  if (!outputTty || inRunMode) return;
  runModeDrawsScreen = drawsScreen;
  inRunMode = true;
}

void FakeTerminal::restoreMode() {
  // Runs first, so the hook still sees inRunMode as it was.
  if (onRestore) onRestore();
  events.push_back("restore");
  inRunMode = false;
}

void FakeTerminal::discardTypedKeys() {
  events.push_back("discard");
  keysDiscarded += typedKeys;
  typedKeys = 0;
}

int FakeTerminal::count(std::string_view event) const {
  return static_cast<int>(std::count(events.begin(), events.end(), event));
}

}  // namespace tiksweep::testing
