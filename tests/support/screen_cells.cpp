/*
 * Compares a screen read back from a terminal with what it should show and words each mismatch for
 * a test's failure message. The expected side comes either from the program's screen model,
 * translated by expectedCell(), or from a literal screen, whose text is split into glyphs and
 * coloured by its runs. Both paths then meet in sameCell() and describe(). Rows and columns count
 * from 1 throughout, and one is subtracted only where a vector is indexed.
 */
#include "support/screen_cells.h"

#include <algorithm>

#include "support/glyph_table.h"

namespace tiksweep::testing {

namespace {

// Prints foreground before background and names an attribute only when it is set: a blinking A in
// 15 on 4 reads 'A' 15/4 blink.
std::string describe(const ShownCell& cell) {
  return "'" + cell.text + "' " + std::to_string(cell.foreground) + "/" +
         std::to_string(cell.background) + (cell.blink ? " blink" : "") +
         (cell.bold ? " bold" : "") + (cell.reverse ? " reverse" : "");
}

// The glyphs of a row of text, one UTF-8 sequence each.
std::vector<std::string> glyphsOf(const std::string& text) {
  std::vector<std::string> glyphs;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte alone gives the length, so i must stand at the start of a sequence: 0xE2 takes
    // three bytes, plain ASCII one.
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    glyphs.push_back(text.substr(i, length));
    i += length;
  }
  return glyphs;
}

bool sameCell(const ShownCell& expected, const ShownCell& got) {
  // The two arguments are not interchangeable. Bold and reverse must be off in got whatever
  // expected says, because brightness is expected as a colour number from 8 to 15 and not as bold.
  return got.text == expected.text && got.foreground == expected.foreground &&
         got.background == expected.background && got.blink == expected.blink && !got.bold &&
         !got.reverse;
}

std::string place(int row, int column) {
  return "row " + std::to_string(row) + " column " + std::to_string(column);
}

}  // namespace

ShownCell expectedCell(const Cell& cell, bool utf8) {
  ShownCell expected;
  expected.text = utf8 ? kGlyphs[cell.byte] : kShownWithoutUtf8.substr(cell.byte, 1);
  // The attribute byte holds the foreground in bits 0-3, the background in bits 4-6 and blink in
  // bit 7. For 0x9F, 15 and 1 go through ansiColourOf and blink is set.
  expected.foreground = ansiColourOf(cell.attribute & 0x0F);
  expected.background = ansiColourOf((cell.attribute >> 4) & 0x07);
  expected.blink = (cell.attribute & 0x80) != 0;
  return expected;
}

std::vector<std::string> differences(const ShownCells& shown, const ScreenModel& model,
                                     bool utf8, std::size_t limit) {
  std::vector<std::string> found;
  if (static_cast<int>(shown.size()) != model.height()) {
    // A wrong row count is reported alone, since the loop below indexes shown by the expected rows
    // and could run past its end.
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
      // Columns missing from a short line count as default cells, a space in colours -1/-1, so a
      // known cell with real colours still shows up as a difference there.
      const ShownCell got = static_cast<std::size_t>(column) <= line.size()
                                 ? line[static_cast<std::size_t>(column - 1)]
                                 : ShownCell{};
      if (!sameCell(expected, got) && found.size() < limit)
        found.push_back(place(row, column) + ": expected " + describe(expected) + ", got " +
                        describe(got));
    }
  }
  return found;
}

std::vector<std::string> differences(const ShownCells& shown, const LiteralScreen& expected,
                                     std::size_t limit) {
  std::vector<std::string> found;
  if (static_cast<int>(shown.size()) != expected.rows) {
    found.push_back("rows: expected " + std::to_string(expected.rows) + ", got " +
                    std::to_string(shown.size()));
    return found;
  }
  for (int row = 1; row <= expected.rows; ++row) {
    const std::size_t index = static_cast<std::size_t>(row - 1);
    std::vector<std::string> glyphs =
        index < expected.text.size() ? glyphsOf(expected.text[index]) : std::vector<std::string>{};
    if (static_cast<int>(glyphs.size()) > expected.columns) {
      // Checked before the resize below, which would otherwise cut the surplus glyphs off silently
      // and hide a mistake in the test's own text.
      found.push_back("row " + std::to_string(row) + " of the expected screen is too long");
      continue;
    }
    glyphs.resize(static_cast<std::size_t>(expected.columns), " ");
    const auto& line = shown[index];
    for (int column = 1; column <= expected.columns; ++column) {
      ShownCell cell;
      cell.text = glyphs[static_cast<std::size_t>(column - 1)];
      cell.foreground = expected.foreground;
      cell.background = expected.background;
      // All runs are tried, so where two overlap the later one in the list wins.
      for (const ColourRun& run : expected.runs) {
        if (run.row == row && column >= run.firstColumn && column <= run.lastColumn) {
          cell.foreground = run.foreground;
          cell.background = run.background;
        }
      }
      const ShownCell got = static_cast<std::size_t>(column) <= line.size()
                                ? line[static_cast<std::size_t>(column - 1)]
                                : ShownCell{};
      if (!sameCell(cell, got) && found.size() < limit)
        found.push_back(place(row, column) + ": expected " + describe(cell) + ", got " +
                        describe(got));
    }
  }
  return found;
}

std::string rowText(const ShownCells& cells, int row, int first, int last) {
  std::string text;
  if (row < 1 || static_cast<std::size_t>(row) > cells.size()) return text;
  const auto& line = cells[static_cast<std::size_t>(row - 1)];
  // Both ends are clamped to the line: on an 80-column row, first 0 and last 100 give columns 1 to
  // 80. A row outside the screen gives an empty string.
  const int end = last == 0 ? static_cast<int>(line.size()) : std::min(last, static_cast<int>(line.size()));
  for (int column = std::max(first, 1); column <= end; ++column)
    text += line[static_cast<std::size_t>(column - 1)].text;
  return text;
}

}  // namespace tiksweep::testing
