// Where written text lands on a line: the fit rule and the tab stops, the same on the screen
// and on a stream, so that a report reads alike on both.
#pragma once

#include <cstddef>

namespace tiksweep {

// The fit rule: an item that would run past column width starts a new line first, but one
// that already starts at column 1 is written where it is (and wraps on the screen).
constexpr bool fitStartsNewLine(int column, std::size_t length, int width) {
  return column > 1 && static_cast<long long>(length) > width - column + 1;
}

// Tab stops stand at columns 1, 9, 17, 25, ...
constexpr bool isTabStop(int column) { return (column - 1) % 8 == 0; }
constexpr int nextTabStop(int column) { return (column - 1) / 8 * 8 + 9; }

}  // namespace tiksweep
