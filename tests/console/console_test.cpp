/*
 * Drives the console against a fake terminal and checks what comes out on its three routes: a
 * drawn screen, plain lines on a terminal, and bytes to a file. For the drawn screen, the bytes
 * written are mostly fed to an emulator, whose cells are compared with the console's own model or
 * with expected text; exact bytes are compared where the size or form of a frame matters. The fake
 * is set up before the Console is made, because the route is chosen at that moment and kept.
 */
#include "console/console.h"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>

#include "console/run_error.h"
#include "console/sequential_files.h"
#include "support/ansi_screen.h"
#include "support/fake_file_system.h"
#include "support/fake_terminal.h"
#include "support/run_error_capture.h"

namespace tiksweep {
namespace {

using testing::AnsiScreen;
using testing::FakeTerminal;

// The first group of fields describes the terminal found at the start, the rest what the console
// must make of it. The expected width and height are the console's own and can differ from the
// window: a window of 80 x 15 gives 80 x 25.
struct RouteCase {
  const char* name;
  bool outputTty;
  bool escapes;
  int columns;
  int rows;
  Console::Route route;
  int width;
  int height;
  bool foreground = true;  // false: started in the background of the terminal's shell
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter, so it has
// to stay in the namespace of RouteCase; without it the struct would be printed as raw bytes.
void PrintTo(const RouteCase& c, std::ostream* out) {
  *out << (c.outputTty ? "a terminal" : "a file") << " of " << c.columns << " x " << c.rows
       << (c.escapes ? "" : ", TERM dumb") << (c.foreground ? "" : ", in the background");
}

class ConsoleRoute : public ::testing::TestWithParam<RouteCase> {};

TEST_P(ConsoleRoute, IsChosenOnceFromTheTerminalFoundAtStart) {
  const RouteCase& c = GetParam();
  FakeTerminal terminal;
  terminal.outputTty = c.outputTty;
  terminal.escapes = c.escapes;
  terminal.windowSize = {c.columns, c.rows};
  terminal.foreground = c.foreground;
  Console console(terminal);
  EXPECT_EQ(console.route(), c.route);
  EXPECT_EQ(console.width(), c.width);
  EXPECT_EQ(console.height(), c.height);
  // Run mode whenever the output is a terminal the run holds; only the screen needs escape
  // bytes on a signal.
  EXPECT_EQ(terminal.count("enter"), c.outputTty && c.foreground ? 1 : 0);
  // A terminal whose shell runs the program in the background counts as having nobody at it, just
  // like a file.
  EXPECT_EQ(console.personAtTerminal(), c.outputTty && c.foreground);
  EXPECT_EQ(terminal.runModeDrawsScreen, c.route == Console::Route::screen);
  // The window grows to a size that would qualify for a screen, and the write gives the console an
  // occasion to notice. A console started at 79 x 40 must still write plain lines afterwards.
  terminal.windowSize = {200, 60};
  consoleWrite(console, "x", LineEnd::after);
  EXPECT_EQ(console.route(), c.route);
}

// The rows straddle the limits for a drawn screen, 80 columns and 16 rows: 80 x 16 is drawn, while
// 80 x 15 and 79 x 40 fall back to plain lines at a nominal 80 x 25. The lambda makes each row's
// name part of the test's name, so names must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, ConsoleRoute,
    ::testing::Values(
        RouteCase{"RedirectedOutputIsAStream", false, true, 80, 25, Console::Route::stream, 80, 25},
        RouteCase{"StandardScreen", true, true, 80, 25, Console::Route::screen, 80, 25},
        RouteCase{"CommonTerminalIsAScreenToo", true, true, 80, 24, Console::Route::screen, 80, 24},
        RouteCase{"SmallestScreen", true, true, 80, 16, Console::Route::screen, 80, 16},
        RouteCase{"LargeTerminalUsesItsRealSize", true, true, 132, 50, Console::Route::screen, 132, 50},
        RouteCase{"TooFewRows", true, true, 80, 15, Console::Route::terminalStream, 80, 25},
        RouteCase{"TooNarrow", true, true, 79, 40, Console::Route::terminalStream, 80, 25},
        RouteCase{"UnknownSize", true, true, 0, 0, Console::Route::terminalStream, 80, 25},
        RouteCase{"DumbOrUnsetTerm", true, false, 80, 25, Console::Route::terminalStream, 80, 25},
        RouteCase{"InTheBackground", true, true, 80, 25, Console::Route::terminalStream, 80, 25,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConsoleArguments, OutOfRangeEndsWithError5AtTheCallersPlace) {
  FakeTerminal terminal;
  Console console(terminal);
  // The calls below take the location as a parameter and hand it on, in place of the default that
  // would name the line of the call itself.
  const auto expectError5 = [](const std::function<void(SourceLocation)>& call) {
    testing::expectStopAt(5, call);
  };
  // One step outside each end: foregrounds run from 0 to 31 and backgrounds from 0 to 15. The
  // other value of each pair is valid, so the error can only come from the one under test.
  for (const auto& [foreground, background] :
       {std::pair{32, 0}, std::pair{-1, 0}, std::pair{0, 16}, std::pair{0, -1}}) {
    expectError5([&](SourceLocation where) {
      consoleSetColors(console, static_cast<std::int16_t>(foreground),
                       static_cast<std::int16_t>(background), where);
    });
  }
  // Rows and columns count from 1, so 0 is already outside, as are row 26 and column 81 on a
  // screen of 80 x 25.
  for (const auto& [row, column] :
       {std::pair{0, 1}, std::pair{26, 1}, std::pair{1, 0}, std::pair{1, 81}, std::pair{-3, -3}}) {
    expectError5([&](SourceLocation where) {
      consoleMoveTo(console, static_cast<std::int16_t>(row), static_cast<std::int16_t>(column),
                    where);
    });
  }
  // The highest values accepted, which keep the checks above from passing merely because
  // everything is refused.
  EXPECT_NO_THROW(consoleSetColors(console, 31, 15));
  EXPECT_NO_THROW(consoleMoveTo(console, 25, 1));
  EXPECT_NO_THROW(consoleMoveTo(console, 1, 80));
}

TEST(ConsoleArguments, TheStreamChecksAgainstTheStandardScreen) {
  FakeTerminal terminal;
  terminal.outputTty = false;
  Console console(terminal);
  // A file has no size of its own, so positions are held to 25 rows of 80 columns, and a program
  // fails at the same place whether or not its output is redirected.
  EXPECT_NO_THROW(consoleMoveTo(console, 25, 80));
  EXPECT_THROW(consoleMoveTo(console, 26, 1), RunError);
  // Neither the accepted move nor the refused one leaves a byte in the file.
  EXPECT_TRUE(terminal.output.empty());
}

// Feeds every write of the fake into an emulator and checks it against the model.
class ScreenRoute : public ::testing::Test {
 protected:
  // Runs before the test's body, and so before the Console there looks at the window size.
  void SetUp() override { terminal.windowSize = {80, 25}; }

  // Passes the emulator only the bytes written since the last call, then compares its cells with
  // the model. The emulator keeps its state between calls, so feeding the same bytes twice would
  // repeat their scrolling. It reads terminal.output, not terminal.writes, so tests may clear the
  // list of writes in between.
  void expectTerminalShowsModel(const Console& console, AnsiScreen& screen) {
    screen.feed(terminal.output.substr(fed));
    fed = terminal.output.size();
    const auto found = testing::differences(screen.cells(), console.screen());
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
    EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
  }

  FakeTerminal terminal;
  // How many bytes of terminal.output the emulator has been given.
  std::size_t fed = 0;
};

TEST_F(ScreenRoute, RandomOperationsKeepTheTerminalEqualToTheModel) {
  // The standard screen, the smallest one that is still drawn, and an odd size that matches no
  // usual terminal.
  for (const auto& size : {Terminal::Size{80, 25}, Terminal::Size{80, 16}, Terminal::Size{97, 31}}) {
    terminal = FakeTerminal{};
    terminal.windowSize = size;
    // The new fake starts with no output; an offset left from the previous size would lie past its
    // end, and substr() would throw.
    fed = 0;
    Console console(terminal);
    AnsiScreen screen(size.columns, size.rows);
    // The seed is fixed for each size, so a failure comes back at the same step when the test is
    // run again. The standard does not lay down how uniform_int_distribution draws its numbers, so
    // another library may give another sequence.
    std::mt19937 random(20260101u + static_cast<unsigned>(size.rows));
    const auto pick = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    consoleSetColors(console, 15, 1);
    consoleClear(console);
    for (int step = 0; step < 1500; ++step) {
      const std::size_t writesBefore = terminal.writes.size();
      // Out of 100 steps about 10 set colours, 2 clear, 18 move the cursor, 10 write an integer
      // and 60 write a text. Clears are kept rare because each one wipes out the state that
      // earlier steps built up.
      const int kind = pick(0, 99);
      if (kind < 10) {
        consoleSetColors(console, static_cast<std::int16_t>(pick(0, 31)),
                         static_cast<std::int16_t>(pick(0, 15)));
      } else if (kind < 12) {
        consoleClear(console);
      } else if (kind < 30) {
        consoleMoveTo(console, static_cast<std::int16_t>(pick(1, size.rows)),
                      static_cast<std::int16_t>(pick(1, size.columns)));
      } else if (kind < 40) {
        consoleWriteInteger(console, static_cast<std::int16_t>(pick(-32768, 32767)),
                            pick(0, 1) == 1 ? LineEnd::after : LineEnd::none);
      } else {
        // Kinds 40 to 44 may be up to 300 bytes long, more than three rows of 80, to exercise
        // wrapping and scrolling within one text; the others stay within 40 bytes.
        std::string text(static_cast<std::size_t>(pick(0, kind < 45 ? 300 : 40)), ' ');
        for (char& c : text) {
          const int roll = pick(0, 99);
          // About 80 bytes in 100 are printable ASCII, 10 are control bytes from 0 to 31, and 10
          // lie from 127 to 255.
          c = static_cast<char>(roll < 80 ? pick(32, 126) : roll < 90 ? pick(0, 31) : pick(127, 255));
          if (c == '\x0c' && pick(0, 9) != 0) c = 'f';  // keep full clears rare
        }
        consoleWrite(console, text, pick(0, 1) == 1 ? LineEnd::after : LineEnd::none);
      }
      // No write at all is fine, as an operation may change nothing that shows; two would let a
      // half-drawn state be seen between them.
      ASSERT_LE(terminal.writes.size(), writesBefore + 1) << "one write per operation";
      expectTerminalShowsModel(console, screen);
      // The checks in the helper do not stop the test by themselves. Once screen and model differ,
      // later steps would mostly report the same difference again, so the first bad step ends the
      // run.
      ASSERT_FALSE(HasFailure()) << "after step " << step;
      EXPECT_FALSE(screen.cursorVisible());
    }
    console.restore();
    // The model is not compared here, since restoring changes the cursor and the colours but is
    // not a console operation; only the state left to the shell is checked.
    screen.feed(terminal.output.substr(fed));
    EXPECT_TRUE(screen.cursorVisible());
    EXPECT_EQ(screen.cursorRow(), console.screen().cursorRow());
    // The model's column may lie past the last one after a row has been filled, where a terminal's
    // cursor cannot stand: 81 in the model is column 80 on a screen of 80.
    EXPECT_EQ(screen.cursorColumn(), std::min(console.screen().cursorColumn(), size.columns));
    EXPECT_EQ(screen.pen().foreground, -1);
    EXPECT_EQ(screen.pen().background, -1);
    // A scroll region left smaller than the window would confine the shell's output after the
    // program ends.
    EXPECT_EQ(screen.scrollTop(), 1);
    EXPECT_EQ(screen.scrollBottom(), size.rows);
  }
}

TEST_F(ScreenRoute, HostileBytesArriveAsGlyphsNeverAsControls) {
  Console console(terminal);
  AnsiScreen screen(80, 25);
  consoleSetColors(console, 15, 1);
  consoleClear(console);
  consoleMoveTo(console, 12, 21);
  // Sequences that would set the title, clear the screen and switch to the alternate screen,
  // followed by the one-byte controls 0x9B, 0x90 and 0x9C. The literal is split after \x9b because
  // a hex escape takes in all hex digits that follow, and "31" would become part of it.
  consoleWrite(console, "\x1b]0;title\x07\x1b[2J\x1b[?1049h\x9b" "31m\x90q\x9c", LineEnd::after);
  std::string every;
  // Bytes 7, 9 to 13 and 28 to 31 are left out; among them the bell leaves no cell and 12 clears
  // the screen. The remaining 245 fill a little over three rows of 80, so row 12, looked at below,
  // does not scroll away.
  for (int byte = 1; byte < 256; ++byte)
    if (byte != 7 && byte != 9 && byte != 10 && byte != 11 && byte != 12 && byte != 13 &&
        (byte < 28 || byte > 31))
      every += static_cast<char>(byte);
  consoleWrite(console, every, LineEnd::after);
  expectTerminalShowsModel(console, screen);
  // Columns 21 to 32 are twelve cells: the whole title sequence without its bell, then the start
  // of the next sequence.
  EXPECT_EQ(testing::rowText(screen.cells(), 12, 21, 32), "←]0;title←[2") << "the bell leaves no cell";
}

// A Windows console shows texts in its OEM code page: 0xC6 0xB5 0x9B are ã Á ø in 850, not
// 437's ╞ ╡ ¢, on the screen and in the plain lines alike.
TEST(TerminalCharacterSet, GivesTheGlyphsOfTheScreenAndOfThePlainLinesOnATerminal) {
  // Entries left at 0 keep the usual glyph of their byte: 0x01 has none set here and still comes
  // out as the smiling face.
  ByteGlyphs set{};
  set[0xC6] = U'\u00E3';
  set[0xB5] = U'\u00C1';
  set[0x9B] = U'\u00F8';
  for (const bool screenRoute : {true, false}) {
    SCOPED_TRACE(screenRoute ? "screen" : "plain lines");
    FakeTerminal terminal;
    // Turning escapes off is enough to send the same text down the plain route.
    terminal.escapes = screenRoute;
    terminal.characterSet = set;
    Console console(terminal);
    consoleClear(console);
    consoleWrite(console, "Q-\xC6\xB5\x9B\x01", LineEnd::none);
    // A drawn frame also holds cursor and colour sequences, so its text has to be read from the
    // emulator; plain lines hold the text alone and can be compared directly.
    if (screenRoute) {
      AnsiScreen screen(80, 25);
      screen.feed(terminal.output);
      EXPECT_EQ(testing::rowText(screen.cells(), 1, 1, 6), "Q-\u00E3\u00C1\u00F8\u263A");
    } else {
      EXPECT_EQ(terminal.output, "Q-\u00E3\u00C1\u00F8\u263A");
    }
  }
}

// A byte 0 (the unwritten slot of a listing shows twelve of them) is an empty cell, not a byte
// the terminal cannot show.
TEST_F(ScreenRoute, WithoutUtf8EveryNonAsciiByteIsOnePlaceholderAndANulASpace) {
  terminal.utf8 = false;
  Console console(terminal);
  AnsiScreen screen(80, 25);
  consoleClear(console);
  // The length is given because the text holds a byte 0, at which a plain literal would end. The
  // break after \x7f keeps the "b" from being read as a further hex digit.
  consoleWrite(console, std::string("a\x01\x1b\xb3\xff\x7f" "b\0c", 9), LineEnd::none);
  screen.feed(terminal.output);
  // Five placeholders stand for 0x01, 0x1B, 0xB3, 0xFF and 0x7F, so control bytes and DEL are
  // replaced along with the bytes from 0x80 up.
  EXPECT_EQ(testing::rowText(screen.cells(), 1, 1, 9), "a?????b c");
  EXPECT_TRUE(screen.unexpected().empty()) << ::testing::PrintToString(screen.unexpected());
}

TEST_F(ScreenRoute, SendsOnlyChangedCellsAndColourOnlyWhenItChanges) {
  Console console(terminal);
  consoleSetColors(console, 15, 1);
  EXPECT_TRUE(terminal.writes.empty()) << "colours alone show nothing";
  consoleClear(console);
  ASSERT_EQ(terminal.writes.size(), 1u);
  // A reference into the fake's list of writes; it is used only up to the count below, before the
  // next write or clear can make it invalid.
  const std::string& clearFrame = terminal.writes.back();
  EXPECT_EQ(clearFrame.find("\x1b[?25l"), 0u) << "the first frame hides the cursor";
  std::size_t colourChanges = 0;
  // Counts the sequences that set a colour. The clear paints 2000 cells of one colour and may name
  // that colour only once.
  for (std::size_t at = clearFrame.find("\x1b[0;"); at != std::string::npos;
       at = clearFrame.find("\x1b[0;", at + 1))
    ++colourChanges;
  EXPECT_EQ(colourChanges, 1u);

  consoleMoveTo(console, 8, 21);
  consoleWrite(console, "Number of Queue Records = ", LineEnd::none);
  // The cursor is hidden: a placement, or a text the screen already shows, sends nothing.
  terminal.writes.clear();
  consoleMoveTo(console, 8, 21);
  consoleWrite(console, "Number of Queue Records = ", LineEnd::none);
  EXPECT_TRUE(terminal.writes.empty()) << ::testing::PrintToString(terminal.writes);
  consoleMoveTo(console, 8, 21);
  terminal.writes.clear();
  consoleWrite(console, "Number of Queue Pecords = ", LineEnd::none);
  ASSERT_EQ(terminal.writes.size(), 1u);
  // The text starts at column 21 and the changed letter is 16 bytes into it, hence column 37. The
  // colour is not sent again, as the terminal still has it.
  EXPECT_EQ(terminal.writes.back(), "\x1b[8;37HP") << "one cell, one gap each side";
  // The hidden cursor's place (row 8, column 47) went nowhere on its own: the next frame that
  // draws starts from where the terminal's cursor really is.
  terminal.writes.clear();
  consoleWrite(console, "X", LineEnd::none);
  ASSERT_EQ(terminal.writes.size(), 1u);
  // The 26 bytes of the text from column 21 end at column 46, so the X belongs in column 47. The
  // terminal's own cursor was left at column 38 by the single letter, so the frame must position
  // it first.
  EXPECT_EQ(terminal.writes.back(), "\x1b[8;47HX");
}

TEST_F(ScreenRoute, ABellIsSoundedOncePerOperationAndChangesNoCell) {
  Console console(terminal);
  consoleClear(console);
  terminal.writes.clear();
  consoleWrite(console, "\a\a\a", LineEnd::none);
  ASSERT_EQ(terminal.writes.size(), 1u);
  // Three bells in one text make one byte of output, without any cursor movement or colour around
  // it.
  EXPECT_EQ(terminal.writes.back(), "\a");
}

TEST_F(ScreenRoute, ScrollingMovesTheAreaWithARegionAndRepaintsOnlyTheNewRow) {
  Console console(terminal);
  AnsiScreen screen(80, 25);
  consoleSetColors(console, 15, 1);
  consoleClear(console);
  // Row 25 lies outside the area that scrolls, so the numbered rows stop at 24 and "bottom" is
  // written below them separately.
  for (int row = 1; row <= 24; ++row) {
    consoleMoveTo(console, static_cast<std::int16_t>(row), 1);
    consoleWrite(console, "row " + std::to_string(row), LineEnd::none);
  }
  consoleMoveTo(console, 25, 1);
  consoleWrite(console, "bottom", LineEnd::none);
  expectTerminalShowsModel(console, screen);
  consoleMoveTo(console, 24, 1);
  terminal.writes.clear();
  // An empty text with a line end on row 24 is the smallest operation that scrolls: rows 2 to 24
  // move up by one, row 24 becomes blank and row 25 stays.
  consoleWrite(console, "", LineEnd::after);
  ASSERT_EQ(terminal.writes.size(), 1u);
  // Repainting the 24 rows would take at least 1920 bytes, one for each cell, so a frame below 200
  // shows that the terminal itself moved them.
  EXPECT_LT(terminal.writes.back().size(), 200u) << "only the new blank row is painted";
  expectTerminalShowsModel(console, screen);
  EXPECT_EQ(screen.scrollBottom(), 25) << "the region is reset within the frame";
  EXPECT_EQ(testing::rowText(screen.cells(), 1, 1, 5), "row 2");
  EXPECT_EQ(testing::rowText(screen.cells(), 25, 1, 6), "bottom");
}

// While the program was stopped, the shell wrote over the report; the operation after the
// continue hides the cursor again and repaints every cell, not only the ones it changes.
TEST_F(ScreenRoute, AfterAStopAndContinueTheNextOperationRepaintsTheWholeScreen) {
  Console console(terminal);
  AnsiScreen screen(80, 25);
  consoleSetColors(console, 15, 1);
  consoleClear(console);
  consoleMoveTo(console, 8, 21);
  consoleWrite(console, "Number of Queue Records = ", LineEnd::none);
  expectTerminalShowsModel(console, screen);
  // Given to the emulator directly, as another program's output would reach the terminal: it shows
  // the cursor, resets the colours and scrolls the report. The console's model knows nothing of
  // it.
  screen.feed("\x1b[?25h\x1b[0m\x1b[24;1H\r\n[1]+  Stopped    tiksweep\r\n$ fg\r\n");
  fed = terminal.output.size();
  // One continue waiting to be noticed; the next operation must use it up, which the check for 0
  // below confirms.
  terminal.resumes = 1;
  consoleWriteInteger(console, 3, LineEnd::after);
  expectTerminalShowsModel(console, screen);
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(terminal.resumes, 0);
  const std::size_t repaint = terminal.writes.back().size();
  consoleWrite(console, "x", LineEnd::none);
  // One cell has to cost less than a tenth of the full repaint; a console that failed to forget
  // the continue would repaint again here.
  EXPECT_LT(terminal.writes.back().size(), repaint / 10) << "one repaint, then only changes again";
}

// The inner block ends the console's life, so its destructor is tested after two explicit restores
// and a late write; together they must give a single restore event.
TEST_F(ScreenRoute, RestoreHappensOnceAndEveryEndPassesThroughIt) {
  {
    Console console(terminal);
    consoleClear(console);
    consoleWrite(console, "hello", LineEnd::after);
    console.restore();
    console.restore();
    consoleWrite(console, "after", LineEnd::after);
  }
  EXPECT_EQ(terminal.count("restore"), 1);
  EXPECT_EQ(terminal.output.find("after"), std::string::npos) << "nothing is drawn after restore";
  // The last write puts the cursor on the row after "hello", resets the colours and shows the
  // cursor, in that order, so the shell's prompt starts on a fresh line.
  EXPECT_EQ(terminal.writes.back(), "\x1b[2;1H\x1b[0m\x1b[?25h");
  EXPECT_EQ(terminal.events.back(), "restore") << "the bytes go out before the settings";

  FakeTerminal other;
  { Console console(other); }
  EXPECT_EQ(other.count("restore"), 1) << "a console that is only destroyed restores too";
  EXPECT_TRUE(other.output.empty()) << "and sends nothing if it never drew";
}

TEST(EndProgram, ClosesRestoresAndGivesZero) {
  FakeTerminal terminal;
  testing::FakeFileSystem fileSystem;
  OpenFileTable files(fileSystem);
  Console console(terminal);
  consoleClear(console);
  consoleWrite(console, "done", LineEnd::after);
  const std::string before = terminal.output;
  EXPECT_EQ(endProgram(console, files), 0);
  // The console is still alive here, so this restore comes from endProgram() and not from the
  // destructor.
  EXPECT_EQ(terminal.count("restore"), 1);
  AnsiScreen screen(80, 25);
  screen.feed(terminal.output);
  EXPECT_EQ(testing::rowText(screen.cells(), 1, 1, 4), "done") << "the screen stays";
  // One text with a line end was written on row 1, so the shell goes on at the start of row 2 and
  // overwrites nothing.
  EXPECT_EQ(screen.cursorRow(), 2);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.cursorVisible());
}

// Each entry of writes is one operation: its text, and whether a line end follows. The grouping
// matters, because the fit rule looks at one text at a time.
struct StreamCase {
  const char* name;
  bool onTerminal;
  bool utf8;
  std::vector<std::pair<std::string, bool>> writes;
  std::string expected;
};

void PrintTo(const StreamCase& c, std::ostream* out) {
  *out << c.writes.size() << (c.writes.size() == 1 ? " write" : " writes")
       << (c.onTerminal ? " to a terminal" : " to a file");
}

class StreamRoute : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamRoute, WritesExactlyTheseBytes) {
  const StreamCase& c = GetParam();
  FakeTerminal terminal;
  terminal.outputTty = c.onTerminal;
  // Too small for a drawn screen, so the rows on a terminal take the plain route; the expected
  // line breaks still count 80 columns, not 40.
  terminal.windowSize = {40, 10};
  terminal.utf8 = c.utf8;
  Console console(terminal);
  consoleSetColors(console, 15, 1);
  consoleClear(console);
  // Colours, the clear and the move must add no bytes, nor may the move shift the stream's column.
  // Were column 21 taken over, the 75 letters of one row would no longer fit and a line break
  // would come before them.
  consoleMoveTo(console, 12, 21);
  for (const auto& [text, lineEnd] : c.writes)
    consoleWrite(console, text, lineEnd ? LineEnd::after : LineEnd::none);
  EXPECT_EQ(terminal.output, c.expected);
}

// A text that does not fit in what is left of 80 columns starts on a new line: after 70 bytes, 10
// more stay and 11 break first. A tab counts up to its stop: "abc" and a tab lead to column 9,
// from which 72 bytes end exactly at column 80. Texts that hold a byte 0 are given with their
// length, since a literal alone would end there.
INSTANTIATE_TEST_SUITE_P(
    Table, StreamRoute,
    ::testing::Values(
        StreamCase{"LineEndsAreCrLfAndByteZeroIsDropped", false, true,
                   {{std::string("a\0b", 3), true}, {"c\nd\re", false}},
                   "ab\r\nc\r\nd\r\ne"},
        StreamCase{"FileBytesGoOutAsTheyAre", false, true,
                   {{"\x1b[2J\t\x07\xff", false}}, "\x1b[2J\t\x07\xff"},
        // Longer texts are passed over eight bytes at a time: the rules still apply wherever a
        // byte stands, among other control bytes and bytes from 0x80 up, and in the last
        // bytes of a text.
        StreamCase{"RulesApplyAnywhereInALongText", false, true,
                   {{std::string("ABCDEFGH\x01\x1f\x80\xffIJ\0KLMNOPQR\nST\tUVW\r", 31), false},
                    {std::string("0123456789\0X", 12), false},
                    {"01234567\n", false}},
                   "ABCDEFGH\x01\x1f\x80\xffIJKLMNOPQR\r\nST\tUVW\r\n0123456789X01234567\r\n"},
        StreamCase{"FitRuleUsesTheStreamColumn", false, true,
                   {{std::string(75, 'a'), false}, {"0123456789", false}},
                   std::string(75, 'a') + "\r\n0123456789"},
        StreamCase{"ExactFitNeedsNoBreak", false, true,
                   {{std::string(70, 'a'), false}, {"0123456789", false}},
                   std::string(70, 'a') + "0123456789"},
        StreamCase{"OneByteTooManyBreaks", false, true,
                   {{std::string(70, 'a'), false}, {"0123456789A", false}},
                   std::string(70, 'a') + "\r\n0123456789A"},
        StreamCase{"TabMovesTheColumnToTheNextStop", false, true,
                   {{"abc\t", false}, {std::string(72, 'x'), false}, {"y", false}},
                   "abc\t" + std::string(72, 'x') + "\r\ny"},
        // From a column just before a stop the tab goes to that stop, 9, 17, 25, ..., not to the
        // one after, and the fit rule counts from there: 72 bytes fit from column 9, 65 do not
        // from column 17.
        StreamCase{"TabFromColumn8GoesTo9", false, true,
                   {{"1234567\t", false}, {std::string(72, 'x'), false}},
                   "1234567\t" + std::string(72, 'x')},
        StreamCase{"TabFromColumn16GoesTo17", false, true,
                   {{std::string(15, 'a') + "\t", false}, {std::string(65, 'x'), false}},
                   std::string(15, 'a') + "\t\r\n" + std::string(65, 'x')},
        StreamCase{"TabFromColumn24GoesTo25", false, true,
                   {{std::string(23, 'a') + "\t", false}, {std::string(56, 'x'), false}},
                   std::string(23, 'a') + "\t" + std::string(56, 'x')},
        StreamCase{"OnATerminalATabFromColumn8IsOneSpace", true, true,
                   {{"1234567\t", false}, {std::string(72, 'x'), false}},
                   "1234567 " + std::string(72, 'x')},
        StreamCase{"AnEmptyTextAddsOnlyItsLineEnd", false, true, {{"", true}, {"", false}}, "\r\n"},
        StreamCase{"OnATerminalBytesBecomeGlyphsAndTabsSpaces", true, true,
                   {{"a\x1b[1m\tz\x07\xb3", true}}, "a←[1m   z•│\r\n"},
        StreamCase{"OnATerminalWithoutUtf8APlaceholder", true, false,
                   {{"a\x1b\x9b\xb3", false}}, "a???"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tiksweep
