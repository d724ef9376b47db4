#include "support/fake_terminal.h"

#include <algorithm>

namespace tiksweep::testing {

bool FakeTerminal::writeOutput(std::string_view bytes) {
  events.push_back("write");
  output += bytes;
  writes.emplace_back(bytes);
  return true;
}

void FakeTerminal::enterRunMode(std::string_view bytes) {
  events.push_back("enter");
  if (!outputTty || inRunMode) return;
  restoreBytes = bytes;
  inRunMode = true;
}

void FakeTerminal::restoreMode() {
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
