// The byte strings every reader of sequential input is checked against, with the lines each
// must give, and the same cases moved so that a block boundary falls inside them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace tiksweep::testing {

struct LineCase {
  std::string name;  // fit for a test name: letters, digits, underscores
  std::string bytes;
  std::vector<std::string> lines;
};

const std::vector<LineCase>& lineCases();

// Tests print a case by its name, not as raw bytes.
inline void PrintTo(const LineCase& lineCase, std::ostream* out) { *out << lineCase.name; }

// The case behind a first line of its own that ends offset bytes before a 512-byte boundary,
// so the boundary falls offset bytes into the case's own bytes.
LineCase acrossBlockBoundary(const LineCase& lineCase, std::size_t offset);

}  // namespace tiksweep::testing
