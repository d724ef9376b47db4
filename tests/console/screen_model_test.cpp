/*
 * Drives a text screen model of 80 columns by 25 rows, counted from 1, with cursor placements,
 * colours and bytes, then reads back its cells, cursor and events. Tests start from a new or
 * cleared model or from lettered(), where each row has its own letter, so that a scroll or a stray
 * write shows as a wrong letter. The fit rule, line ends, control bytes and colours are
 * parameterised suites fed from tables. takeEvents() empties what it returns, so a test has to
 * take events at the right moment to count its own.
 */
#include "console/screen_model.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tiksweep {
namespace {

constexpr int kWidth = 80;
constexpr int kHeight = 25;

// Bytes of columns first..last of a row.
std::string cells(const ScreenModel& model, int row, int first = 1, int last = kWidth) {
  std::string text;
  // Both ends are included, so columns 71 to 80 give ten bytes. Colours are not part of the result
  // and need a check of their own.
  for (int column = first; column <= last; ++column)
    text += static_cast<char>(model.cell(row, column).byte);
  return text;
}

// A cleared screen whose row r holds the letter 'A' + r - 1 in every cell, so moves are visible.
ScreenModel lettered() {
  ScreenModel model(kWidth, kHeight);
  // Foreground 15 on background 1 makes attribute 0x1F, which later tests expect in cells they did
  // not overwrite.
  model.setColors(15, 1);
  model.clear();
  for (int row = 1; row <= kHeight; ++row) {
    model.moveTo(row, 1);
    // Exactly 80 bytes from column 1 fit, so the cursor stays on the row at column 81 with the
    // wrap deferred. That is why filling row 25 does not scroll the screen.
    model.write(std::string(kWidth, static_cast<char>('A' + row - 1)), false);
  }
  // Drops the events of the filling, so a test that takes events later counts only its own.
  model.takeEvents();
  return model;
}

// One write of length bytes on row 5. A cursorColumn of 81 is one past the last column and means
// that the wrap is still pending.
struct FitCase {
  const char* name;
  int column;
  int length;
  int textRow;     // where the text's first byte lands (start row 5)
  int textColumn;
  int cursorRow;
  int cursorColumn;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe a case in its output.
void PrintTo(const FitCase& c, std::ostream* out) {
  *out << c.length << (c.length == 1 ? " byte" : " bytes") << " from column " << c.column;
}

class FitRule : public ::testing::TestWithParam<FitCase> {};

TEST_P(FitRule, PlacesTheTextAndTheCursor) {
  const FitCase& c = GetParam();
  ScreenModel model(kWidth, kHeight);
  model.clear();
  model.moveTo(5, c.column);
  model.write(std::string(static_cast<std::size_t>(c.length), 'x'), false);
  // The empty text has no first byte to look for, so the textRow and textColumn of that case are
  // not read.
  if (c.length > 0) {
    EXPECT_EQ(model.cell(c.textRow, c.textColumn).byte, 'x');
  }
  EXPECT_EQ(model.cursorRow(), c.cursorRow);
  EXPECT_EQ(model.cursorColumn(), c.cursorColumn);
}

// A text too long for the rest of its row starts on the next row, unless it already starts at
// column 1. From column 75 six columns remain, so ten bytes go to row 6 and leave the cursor at
// column 11. From column 71 ten bytes fit exactly and eleven do not. From column 1 a hundred bytes
// fill row 5 and put twenty on row 6, with the cursor at column 21.
INSTANTIATE_TEST_SUITE_P(
    Cases, FitRule,
    ::testing::Values(FitCase{"TooLongForTheRestStartsANewLine", 75, 10, 6, 1, 6, 11},
                      FitCase{"ExactFitLeavesTheDeferredWrap", 71, 10, 5, 71, 5, 81},
                      FitCase{"OneByteTooManyStartsANewLine", 71, 11, 6, 1, 6, 12},
                      FitCase{"LongerThanALineAtColumnOneWraps", 1, 100, 5, 1, 6, 21},
                      FitCase{"EmptyTextNeverBreaks", 80, 0, 5, 80, 5, 80},
                      FitCase{"OneByteAtTheLastColumnFits", 80, 1, 5, 80, 5, 81}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenModel, DeferredWrapAdvancesOnlyWhenMoreIsWritten) {
  ScreenModel model(kWidth, kHeight);
  model.clear();
  model.moveTo(5, 71);
  model.write("0123456789", false);
  EXPECT_EQ(cells(model, 5, 71, 80), "0123456789");
  EXPECT_EQ(model.cursorColumn(), 81);
  // The pending wrap is carried out by this byte: z lands in column 1 of row 6 and the cursor
  // moves on to column 2.
  model.write("z", false);
  EXPECT_EQ(model.cell(6, 1).byte, 'z');
  EXPECT_EQ(model.cursorRow(), 6);
  EXPECT_EQ(model.cursorColumn(), 2);

  // A cursor placement ends the deferred wrap without a line end.
  model.moveTo(7, 80);
  model.write("q", false);
  model.moveTo(7, 1);
  // A wrap still pending from q would carry r off row 7.
  model.write("r", false);
  EXPECT_EQ(model.cursorRow(), 7);
  EXPECT_EQ(model.cursorColumn(), 2);
}

TEST(ScreenModel, HundredBytesFromColumnOneLeaveNoEmptyRow) {
  ScreenModel model(kWidth, kHeight);
  model.clear();
  model.moveTo(5, 1);
  model.write(std::string(100, 'w'), false);
  EXPECT_EQ(cells(model, 5), std::string(80, 'w'));
  // Twenty bytes are left over for row 6. The space in column 21 is still the blank from clear().
  EXPECT_EQ(cells(model, 6, 1, 21), std::string(20, 'w') + ' ');

  model.moveTo(10, 1);
  // The row is full when the line end comes. The line end takes the place of the deferred wrap, so
  // the cursor goes to row 11 and not to row 12.
  model.write(std::string(80, 'e'), true);
  EXPECT_EQ(model.cursorRow(), 11);
  EXPECT_EQ(model.cursorColumn(), 1);
}

// The cursor starts in column 40 of row. scrolls counts the scrolls caused by the one line end.
struct LineEndCase {
  const char* name;
  int row;
  int rowAfter;
  int scrolls;
};

void PrintTo(const LineEndCase& c, std::ostream* out) { *out << "a line end on row " << c.row; }

class LineEnd : public ::testing::TestWithParam<LineEndCase> {};

TEST_P(LineEnd, ScrollsOnlyTheScrollingArea) {
  const LineEndCase& c = GetParam();
  ScreenModel model = lettered();
  model.setColors(14, 4);
  model.moveTo(c.row, 40);
  // An empty text with the line end flag set tests the line end alone, since no byte is put into a
  // cell.
  model.write("", true);
  EXPECT_EQ(model.cursorRow(), c.rowAfter);
  EXPECT_EQ(model.cursorColumn(), 1);
  EXPECT_EQ(model.takeEvents().scrolls, c.scrolls);
  if (c.scrolls == 0) {
    EXPECT_EQ(cells(model, 1), std::string(80, 'A'));
    EXPECT_EQ(cells(model, 24), std::string(80, 'X'));
  } else {
    // Rows 1 to 24 move up by one: row 1 takes the B of row 2, row 23 takes the X of row 24, and
    // row 24 becomes blank.
    EXPECT_EQ(cells(model, 1), std::string(80, 'B'));
    EXPECT_EQ(cells(model, 23), std::string(80, 'X'));
    EXPECT_EQ(cells(model, 24), std::string(80, ' '));
    // Foreground 14 on background 4 is 4 * 16 + 14 = 78, or 0x4E.
    EXPECT_EQ(model.cell(24, 1).attribute, 0x4E) << "blanked in the current colours";
  }
  EXPECT_EQ(cells(model, 25), std::string(80, 'Y')) << "the bottom row never moves";
  EXPECT_EQ(model.cell(25, 1).attribute, 0x1F);
}

// A line end on row 25 scrolls the area above it once and brings the cursor back to row 24, the
// same result as from row 24.
INSTANTIATE_TEST_SUITE_P(Rows, LineEnd,
                         ::testing::Values(LineEndCase{"AboveTheLastScrollingRow", 23, 24, 0},
                                           LineEndCase{"OnTheLastScrollingRow", 24, 24, 1},
                                           LineEndCase{"OnTheBottomRow", 25, 24, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenModel, WritingPastTheBottomRowScrollsAndNeverTouchesIt) {
  ScreenModel model = lettered();
  model.moveTo(25, 75);
  // Six columns are left from column 75, too few for ten bytes. The scroll frees row 24, and the
  // text starts there in column 1.
  model.write("0123456789", false);  // the fit rule's line end from row 25 scrolls
  EXPECT_EQ(cells(model, 24, 1, 10), "0123456789");
  EXPECT_EQ(cells(model, 25), std::string(80, 'Y'));
  EXPECT_EQ(model.takeEvents().scrolls, 1);
}

// Each case runs on a lettered() screen, so a cell that should not change is recognised by its
// row's letter and colours.
struct ControlCase {
  const char* name;
  int row;
  int column;
  std::string text;
  int cursorRow;
  int cursorColumn;
  std::string written;  // the bytes of columns column.. on row, after; empty: no cell changes
};

void PrintTo(const ControlCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text) << " at row " << c.row << " column " << c.column;
}

class ControlByte : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlByte, MovesTheCursorAndWritesOnlyWhatItShould) {
  const ControlCase& c = GetParam();
  ScreenModel model = lettered();
  // A copy from before the write, against which each cell outside the written span is compared
  // whole.
  const ScreenModel before = model;
  model.moveTo(c.row, c.column);
  model.write(c.text, false);
  EXPECT_EQ(model.cursorRow(), c.cursorRow);
  EXPECT_EQ(model.cursorColumn(), c.cursorColumn);
  EXPECT_EQ(model.takeEvents().scrolls, 0);
  // The last column written: three bytes from column 38 end at column 40. An empty written gives
  // column - 1, so no cell counts as written.
  const int changedUpTo = c.column + static_cast<int>(c.written.size()) - 1;
  for (int row = 1; row <= kHeight; ++row) {
    for (int column = 1; column <= kWidth; ++column) {
      const bool written = row == c.row && column >= c.column && column <= changedUpTo;
      if (written) {
        // A plain char may be signed. The cast keeps a byte such as 0xFF at 255 for the
        // comparison.
        EXPECT_EQ(model.cell(row, column).byte,
                  static_cast<unsigned char>(c.written[static_cast<std::size_t>(column - c.column)]))
            << "row " << row << " column " << column;
      } else {
        EXPECT_EQ(model.cell(row, column), before.cell(row, column))
            << "row " << row << " column " << column;
      }
    }
  }
}

// Tab stops lie eight columns apart at 1, 9 and so on up to 41 and 49. A tab writes spaces up to
// the next stop: three from column 38, a whole eight from column 41, and seven from column 74,
// where the row ends. The glyph case gives its strings an explicit length of 5 because they
// contain a zero byte, which would otherwise end them early.
INSTANTIATE_TEST_SUITE_P(
    Table, ControlByte,
    ::testing::Values(
        ControlCase{"TabFromColumn38", 5, 38, "\t", 5, 41, "   "},
        ControlCase{"TabOnAStopWritesAWholeStop", 5, 41, "\t", 5, 49, "        "},
        ControlCase{"TabAtTheLastColumnStopsAtTheDeferredWrap", 5, 80, "\t", 5, 81, " "},
        ControlCase{"TabFromColumn74", 5, 74, "\t", 5, 81, "       "},
        ControlCase{"LineFeedIsALineEnd", 5, 40, "\n", 6, 1, ""},
        ControlCase{"CarriageReturnIsALineEnd", 5, 40, "\r", 6, 1, ""},
        ControlCase{"HomeGoesToTheTopLeft", 5, 40, "\x0b", 1, 1, ""},
        ControlCase{"RightOneColumn", 5, 40, "\x1c", 5, 41, ""},
        ControlCase{"RightFromTheLastColumnGoesToTheNextRow", 5, 80, "\x1c", 6, 1, ""},
        ControlCase{"RightStopsOnTheLastScrollingRow", 24, 80, "\x1c", 24, 80, ""},
        ControlCase{"LeftOneColumn", 5, 40, "\x1d", 5, 39, ""},
        ControlCase{"LeftFromColumnOneGoesToTheRowAbove", 5, 1, "\x1d", 4, 80, ""},
        ControlCase{"LeftStopsAtTheTopLeft", 1, 1, "\x1d", 1, 1, ""},
        ControlCase{"UpOneRow", 5, 40, "\x1e", 4, 40, ""},
        ControlCase{"UpNotAboveRowOne", 1, 40, "\x1e", 1, 40, ""},
        ControlCase{"DownOneRow", 5, 40, "\x1f", 6, 40, ""},
        ControlCase{"DownNotBelowTheScrollingArea", 24, 40, "\x1f", 24, 40, ""},
        ControlCase{"BellChangesNoCell", 5, 40, "\x07", 5, 40, ""},
        ControlCase{"OtherControlBytesAreGlyphs", 5, 40, std::string("\x01\x1b\x00\x08\x7f", 5),
                    5, 45, std::string("\x01\x1b\x00\x08\x7f", 5)},
        ControlCase{"HighBytesAreKeptAsTheyAre", 5, 40, "\x80\xb3\xff", 5, 43, "\x80\xb3\xff"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenModel, TabFromTheDeferredWrapStartsTheNextRow) {
  ScreenModel model = lettered();
  model.moveTo(5, 80);
  model.write("z", false);
  model.write("\t", false);  // one byte at column 81: the fit rule breaks first
  EXPECT_EQ(model.cursorRow(), 6);
  EXPECT_EQ(model.cursorColumn(), 9);
  // The break leads to row 6, column 1. The tab blanks columns 1 to 8 and leaves the row's own F
  // in column 9.
  EXPECT_EQ(cells(model, 6, 1, 9), "        F");
}

TEST(ScreenModel, BellIsAnEventAndFormFeedClearsInTheCurrentColours) {
  ScreenModel model = lettered();
  model.setColors(1, 15);
  model.moveTo(9, 9);
  model.write("\a", false);
  EXPECT_TRUE(model.takeEvents().bell);
  EXPECT_FALSE(model.takeEvents().bell) << "an event is taken once";
  model.write("\x0c", false);
  EXPECT_EQ(model.cursorRow(), 1);
  EXPECT_EQ(model.cursorColumn(), 1);
  for (int row = 1; row <= kHeight; ++row) {
    // The clear includes row 25, which a scroll leaves alone.
    EXPECT_EQ(cells(model, row), std::string(80, ' '));
    EXPECT_EQ(model.cell(row, 80).attribute, 0x71);
  }
}

TEST(ScreenModel, ClearBlanksEveryCellAndStartsTheCursorTopLeft) {
  ScreenModel model(kWidth, kHeight);
  EXPECT_FALSE(model.cell(3, 3).known) << "nothing is known before the program writes";
  model.setColors(15, 1);
  // Moves the cursor away first, so that its return to the top left is the work of clear().
  model.moveTo(7, 7);
  model.clear();
  EXPECT_EQ(model.cursorRow(), 1);
  EXPECT_EQ(model.cursorColumn(), 1);
  EXPECT_EQ(model.cell(25, 80), (Cell{' ', 0x1F, true}));
}

struct ColorCase {
  int foreground;
  int background;
  std::uint8_t attribute;
};

void PrintTo(const ColorCase& c, std::ostream* out) {
  *out << c.foreground << " on " << c.background;
}

class ColorAttribute : public ::testing::TestWithParam<ColorCase> {};

// Checks the function by itself and then the attribute that a written cell receives, so that the
// two cannot drift apart.
TEST_P(ColorAttribute, UsesForegroundModulo16BackgroundLowThreeBitsAndBlink) {
  const ColorCase& c = GetParam();
  EXPECT_EQ(colorAttribute(c.foreground, c.background), c.attribute);
  ScreenModel model(kWidth, kHeight);
  model.setColors(c.foreground, c.background);
  model.write("a", false);
  EXPECT_EQ(model.cell(1, 1).attribute, c.attribute);
}

// Foreground 31 is 16 + 15: the 16 sets the blink bit 0x80 and 15 stays as the colour, giving
// 0x8F. Background 9 keeps its low three bits, 1, so 16 on 9 gives 0x90. Background 8 keeps 0.
INSTANTIATE_TEST_SUITE_P(Table, ColorAttribute,
                         ::testing::Values(ColorCase{15, 1, 0x1F}, ColorCase{1, 15, 0x71},
                                           ColorCase{7, 0, 0x07}, ColorCase{31, 0, 0x8F},
                                           ColorCase{16, 9, 0x90}, ColorCase{0, 8, 0x00}),
                         [](const auto& info) {
                           // Builds names such as 15On1, since GoogleTest accepts only letters,
                           // digits and underscores in a parameter name.
                           return std::to_string(info.param.foreground) + "On" +
                                  std::to_string(info.param.background);
                         });

TEST(ScreenModel, RawBytesMoveOnCarriageReturnAndLineFeedAndPutEverythingElse) {
  ScreenModel model = lettered();
  model.moveTo(10, 30);
  // The first pair moves to column 1 of row 11. The tab then takes a single cell like a letter, so
  // four cells change and the K of row 11 is still in column 5.
  model.writeRaw("\r\nab\tc\r\n");
  EXPECT_EQ(cells(model, 11, 1, 5), "ab\tcK");
  EXPECT_EQ(model.cursorRow(), 12);
  EXPECT_EQ(model.cursorColumn(), 1);
  model.moveTo(24, 5);
  // In write() the same byte is a whole line end and returns to column 1. Here it only moves down,
  // which on row 24 means one scroll.
  model.writeRaw("\n");
  EXPECT_EQ(model.cursorRow(), 24);
  EXPECT_EQ(model.cursorColumn(), 5) << "a line feed alone keeps the column";
  EXPECT_EQ(model.takeEvents().scrolls, 1);
}

}  // namespace
}  // namespace tiksweep
