#include "support/screen_cells.h"

#include <algorithm>

#include "support/glyph_table.h"

namespace tiksweep::testing {

namespace {

std::string describe(const ShownCell& cell) {
  return "'" + cell.text + "' " + std::to_string(cell.foreground) + "/" +
         std::to_string(cell.background) + (cell.blink ? " blink" : "") +
         (cell.bold ? " bold" : "") + (cell.reverse ? " reverse" : "");
}

}  // namespace

ShownCell expectedCell(const Cell& cell, bool utf8) {
  ShownCell expected;
  expected.text = utf8 ? kGlyphs[cell.byte] : glyphWithoutUtf8(cell.byte);
  expected.foreground = ansiColourOf(cell.attribute & 0x0F);
  expected.background = ansiColourOf((cell.attribute >> 4) & 0x07);
  expected.blink = (cell.attribute & 0x80) != 0;
  return expected;
}

std::vector<std::string> differences(const ShownCells& shown, const ScreenModel& model,
                                     bool utf8, std::size_t limit) {
  std::vector<std::string> found;
  if (static_cast<int>(shown.size()) != model.height()) {
    found.push_back("rows: expected " + std::to_string(model.height()) + ", got " +
                    std::to_string(shown.size()));
    return found;
  }
  for (int row = 1; row <= model.height(); ++row) {
    const auto& line = shown[static_cast<std::size_t>(row - 1)];
    for (int column = 1; column <= model.width(); ++column) {
      const Cell& cell = model.cell(row, column);
      if (!cell.known) continue;
      const ShownCell expected = expectedCell(cell, utf8);
      const ShownCell got = static_cast<std::size_t>(column) <= line.size()
                                 ? line[static_cast<std::size_t>(column - 1)]
                                 : ShownCell{};
      if (got.text != expected.text || got.foreground != expected.foreground ||
          got.background != expected.background || got.blink != expected.blink ||
          got.bold || got.reverse) {
        if (found.size() < limit)
          found.push_back("row " + std::to_string(row) + " column " + std::to_string(column) +
                          ": expected " + describe(expected) + ", got " + describe(got));
      }
    }
  }
  return found;
}

std::string rowText(const ShownCells& cells, int row, int first, int last) {
  std::string text;
  if (row < 1 || static_cast<std::size_t>(row) > cells.size()) return text;
  const auto& line = cells[static_cast<std::size_t>(row - 1)];
  const int end = last == 0 ? static_cast<int>(line.size()) : std::min(last, static_cast<int>(line.size()));
  for (int column = std::max(first, 1); column <= end; ++column)
    text += line[static_cast<std::size_t>(column - 1)].text;
  return text;
}

}  // namespace tiksweep::testing
