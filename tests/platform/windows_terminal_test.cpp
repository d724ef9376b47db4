// The Windows terminal with standard output redirected (to a file, and to NUL, which
// GetFileType alone would take for a console), and on a real console without a window: where
// the report's cells land in the screen buffer, what a frame costs in console calls, the run
// mode, the control events and the key wait.
#include "platform/windows_terminal.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/error_stop.h"
#include "console/sequential_files.h"
#include "support/fake_file_system.h"
#include "platform/standard_error.h"
#include "support/scratch_dir.h"
#include "windows/headless_console.h"

namespace tiksweep {
namespace {

using testing::ConsoleCell;
using testing::HeadlessConsole;
using testing::ScratchDir;

// Where the fixture's window starts in its buffer: report row 1, column 1.
constexpr int kLeft = 5;
constexpr int kTop = 40;
constexpr WORD kMarker = 0x4E;  // yellow on red, which the report never uses
constexpr DWORD kRunModeOff = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

// Standard output handed to handle for the scope, and given back after.
class StandardOutputAs {
 public:
  explicit StandardOutputAs(HANDLE handle) : previous_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    SetStdHandle(STD_OUTPUT_HANDLE, handle);
  }
  ~StandardOutputAs() { SetStdHandle(STD_OUTPUT_HANDLE, previous_); }
  StandardOutputAs(const StandardOutputAs&) = delete;
  StandardOutputAs& operator=(const StandardOutputAs&) = delete;

 private:
  HANDLE previous_;
};

// Standard input handed to handle for the scope, and given back after.
class StandardInputAs {
 public:
  explicit StandardInputAs(HANDLE handle) : previous_(GetStdHandle(STD_INPUT_HANDLE)) {
    SetStdHandle(STD_INPUT_HANDLE, handle);
  }
  ~StandardInputAs() { SetStdHandle(STD_INPUT_HANDLE, previous_); }
  StandardInputAs(const StandardInputAs&) = delete;
  StandardInputAs& operator=(const StandardInputAs&) = delete;

 private:
  HANDLE previous_;
};

// Standard error handed to handle for the scope, and given back after.
class StandardErrorAs {
 public:
  explicit StandardErrorAs(HANDLE handle) : previous_(GetStdHandle(STD_ERROR_HANDLE)) {
    SetStdHandle(STD_ERROR_HANDLE, handle);
  }
  ~StandardErrorAs() { SetStdHandle(STD_ERROR_HANDLE, previous_); }
  StandardErrorAs(const StandardErrorAs&) = delete;
  StandardErrorAs& operator=(const StandardErrorAs&) = delete;

 private:
  HANDLE previous_;
};

// The process in a window station of its own for the scope: one that no user sees, as a task
// run whether or not its user is logged on, or a service, gets.
class UnseenWindowStation {
 public:
  UnseenWindowStation()
      : previous_(GetProcessWindowStation()),
        station_(CreateWindowStationW(nullptr, 0, WINSTA_ALL_ACCESS, nullptr)) {
    entered_ = station_ != nullptr && SetProcessWindowStation(station_);
  }
  ~UnseenWindowStation() {
    if (entered_) SetProcessWindowStation(previous_);
    if (station_ != nullptr) CloseWindowStation(station_);
  }
  UnseenWindowStation(const UnseenWindowStation&) = delete;
  UnseenWindowStation& operator=(const UnseenWindowStation&) = delete;

  bool entered() const { return entered_; }

 private:
  HWINSTA previous_;
  HWINSTA station_;
  bool entered_ = false;
};

std::vector<ScreenCell> cellsOf(std::u32string_view glyphs, std::uint8_t attribute) {
  std::vector<ScreenCell> cells;
  for (const char32_t glyph : glyphs) cells.push_back(ScreenCell{glyph, attribute});
  return cells;
}

// The cell at report row and column, read from the buffer.
ConsoleCell reportCell(const HeadlessConsole& console, int row, int column) {
  return console.cells(kLeft + column - 1, kTop + row - 1, 1)[0];
}

void expectCell(const ConsoleCell& cell, wchar_t glyph, WORD attribute, const char* where) {
  EXPECT_EQ(cell.glyph, glyph) << where;
  EXPECT_EQ(cell.attribute, attribute) << where;
}

TEST(WindowsTerminal, AFileGetsTheStreamBytesAsTheyAre) {
  ScratchDir dir;
  const std::string path = dir.file("report.txt");
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string bytes("Keeping TIC File \x90T\x90.TIC\r\nLF\nalone\x1A\0end", 44);
  {
    StandardOutputAs redirected(file);
    WindowsTerminal terminal;
    EXPECT_FALSE(terminal.outputIsTerminal());
    EXPECT_FALSE(terminal.canDrawScreen());
    EXPECT_EQ(terminal.size().columns, 0);
    terminal.enterRunMode(false);  // nothing to do for a file
    EXPECT_TRUE(terminal.writeOutput(bytes));
    terminal.restoreMode();
  }
  CloseHandle(file);
  EXPECT_EQ(dir.read("report.txt"), bytes) << "no byte translated, none added";
}

TEST(WindowsTerminal, NulIsNoConsole) {
  const HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  ASSERT_EQ(GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR)) << "the case GetFileType gets wrong";
  {
    StandardOutputAs redirected(nul);
    WindowsTerminal terminal;
    EXPECT_FALSE(terminal.outputIsTerminal());
    EXPECT_TRUE(terminal.writeOutput("The Queue is Empty\r\n"));
  }
  CloseHandle(nul);
}

TEST(WindowsConsoleAttribute, IsTheReportAttributeWithoutBlink) {
  constexpr std::pair<std::uint8_t, WORD> kCases[] = {
      {0x1F, 0x1F},  // bright white on blue
      {0x71, 0x71},  // blue on light grey
      {0x07, 0x07},
      {0x4E, 0x4E},
      {0x9F, 0x1F},  // blinking: the background stays blue, not bright blue
      {0xFF, 0x7F},
  };
  for (const auto& [report, console] : kCases)
    EXPECT_EQ(consoleAttribute(report), console) << static_cast<int>(report);
}

class WindowsTerminalOnAConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_CONSOLE_READY(console_);
    console_.fill(L'#', kMarker);
    // A look that differs from every default, so that giving back the default is caught.
    SetConsoleTextAttribute(console_.output(), 0x2E);
    const CONSOLE_CURSOR_INFO look{57, TRUE};
    SetConsoleCursorInfo(console_.output(), &look);
  }

  HeadlessConsole console_;
};

TEST_F(WindowsTerminalOnAConsole, TheReportFillsTheWindowFromItsTopLeftCellAndNothingElse) {
  WindowsTerminal terminal;
  ASSERT_TRUE(terminal.outputIsTerminal());
  EXPECT_TRUE(terminal.canDrawScreen());
  EXPECT_EQ(terminal.size().columns, 80);
  EXPECT_EQ(terminal.size().rows, 25);
  terminal.startScreen(80, 25);
  terminal.drawCells(1, 1, cellsOf(U"A", 0x1F));
  terminal.drawCells(25, 80, cellsOf(U"Z", 0x1F));
  // Glyphs beyond ASCII as the console's wide characters; blink leaves the colours alone. A
  // cell past column 80 is dropped.
  terminal.drawCells(12, 21, {{ScreenCell{U'\u2591', 0x71}, ScreenCell{U'\u263A', 0x71},
                               ScreenCell{U'\u00E9', 0x9F}}});
  terminal.drawCells(3, 79, cellsOf(U"xyz", 0x1F));
  terminal.placeCursor(15, 1);
  expectCell(reportCell(console_, 1, 1), L'#', kMarker, "nothing before the frame is shown");

  terminal.showFrame();
  expectCell(reportCell(console_, 1, 1), L'A', 0x1F, "row 1, column 1");
  expectCell(reportCell(console_, 25, 80), L'Z', 0x1F, "row 25, column 80");
  expectCell(reportCell(console_, 12, 21), L'\u2591', 0x71, "light shade");
  expectCell(reportCell(console_, 12, 22), L'\u263A', 0x71, "smiling face");
  expectCell(reportCell(console_, 12, 23), L'\u00E9', 0x1F, "blinking e acute");
  expectCell(reportCell(console_, 3, 80), L'y', 0x1F, "the last column");
  // Inside the frame's rectangle, a cell that was not drawn shows what it showed.
  expectCell(reportCell(console_, 2, 40), L'#', kMarker, "not drawn");
  expectCell(console_.cells(kLeft + 80, kTop + 2, 1)[0], L'#', kMarker, "right of the window");
  expectCell(console_.cells(kLeft - 1, kTop, 1)[0], L'#', kMarker, "left of the window");
  expectCell(console_.cells(kLeft, kTop - 1, 1)[0], L'#', kMarker, "above the window");
  expectCell(console_.cells(kLeft, kTop + 25, 1)[0], L'#', kMarker, "below the window");

  EXPECT_EQ(console_.cursor().X, kLeft);
  EXPECT_EQ(console_.cursor().Y, kTop + 14);
  EXPECT_FALSE(console_.cursorInfo().bVisible) << "hidden from the first frame";
  EXPECT_EQ(console_.cursorInfo().dwSize, 57u);
  EXPECT_EQ(console_.attribute(), 0x2E) << "cells carry their own attributes";
}

// A diagnostic names a file in the OEM code page's bytes (ü is 0x81 in 437), whatever code
// page the console itself is set to; read as UTF-8, the byte would be lost.
TEST_F(WindowsTerminalOnAConsole, StandardErrorIsReadInTheOemCodePage) {
  ASSERT_EQ(GetOEMCP(), 437u) << "the bytes below are code page 437's";
  const StandardErrorAs error(console_.output());
  const COORD start = console_.cursor();
  WindowsTerminal terminal;
  EXPECT_TRUE(terminal.writeError("log '\x81" "ber.tic' \x9B\r\n"));
  EXPECT_TRUE(writeTextToStandardError("dir 'caf\x82'\n"));
  EXPECT_EQ(console_.text(start.X, start.Y, 16), "log '\xC3\xBC" "ber.tic' \xC2\xA2");
  EXPECT_EQ(console_.text(0, start.Y + 1, 10), "dir 'caf\xC3\xA9'");
  EXPECT_EQ(console_.cursor().Y, start.Y + 2) << "each line ends, CR LF";
}

TEST_F(WindowsTerminalOnAConsole, AScrollMovesTheScrollingAreaOfTheWindowOnly) {
  WindowsTerminal terminal;
  terminal.startScreen(80, 25);
  for (int row = 1; row <= 25; ++row)
    terminal.drawCells(row, 1, cellsOf(std::u32string(1, U'a' + row - 1), 0x1F));
  terminal.showFrame();
  // As the renderer asks: the scroll, then the row that came in, in one frame.
  terminal.scrollRows(24, 1);
  terminal.drawCells(24, 1, cellsOf(U"new", 0x71));
  terminal.showFrame();
  EXPECT_EQ(console_.text(kLeft, kTop, 1), "b");
  EXPECT_EQ(console_.text(kLeft, kTop + 22, 1), "x");
  EXPECT_EQ(console_.text(kLeft, kTop + 23, 4), "new ") << "the row that came in";
  EXPECT_EQ(console_.text(kLeft, kTop + 24, 1), "y") << "row 25 is never scrolled";
  EXPECT_EQ(console_.text(kLeft - 1, kTop, 1), "#");
  EXPECT_EQ(console_.text(kLeft + 80, kTop, 1), "#");
  EXPECT_EQ(console_.text(kLeft, kTop - 1, 1), "#") << "nothing scrolls out above the window";
}

TEST_F(WindowsTerminalOnAConsole, EachFrameReachesTheConsoleInAFewCallsWhateverItDraws) {
  WindowsTerminal terminal;
  terminal.startScreen(80, 25);
  const WindowsConsoleScreen& screen = *terminal.screen();
  int calls = screen.consoleCalls();
  EXPECT_EQ(calls, 4) << "at start: the buffer's info, the cursor's look, the output mode, the cells";
  auto frameCost = [&] {
    terminal.showFrame();
    const int cost = screen.consoleCalls() - calls;
    calls = screen.consoleCalls();
    return cost;
  };
  const std::vector<ScreenCell> blankRow = cellsOf(std::u32string(80, U' '), 0x1F);
  for (int row = 1; row <= 25; ++row) terminal.drawCells(row, 1, blankRow);
  terminal.placeCursor(1, 1);
  EXPECT_EQ(frameCost(), 3) << "the clear: hide the cursor, all cells, place the cursor";
  terminal.drawCells(8, 21, cellsOf(U"Number of Queue Records =  2", 0x1F));
  terminal.drawCells(9, 1, cellsOf(U"x", 0x1F));
  terminal.placeCursor(9, 2);
  EXPECT_EQ(frameCost(), 2) << "a line: its cells, the cursor";
  terminal.scrollRows(24, 1);
  terminal.drawCells(24, 1, blankRow);
  terminal.placeCursor(24, 1);
  EXPECT_EQ(frameCost(), 3) << "a scroll: the scroll, the row that came in, the cursor";
  terminal.placeCursor(24, 1);
  EXPECT_EQ(frameCost(), 0) << "the cursor already there";
  EXPECT_EQ(frameCost(), 0) << "nothing asked";
  terminal.ringBell();
  EXPECT_EQ(frameCost(), 1) << "the bell";
  EXPECT_EQ(console_.cursor().Y, kTop + 23) << "the bell moves no cursor";
  EXPECT_EQ(console_.cursor().X, kLeft);
}

class CursorAtStart : public WindowsTerminalOnAConsole,
                      public ::testing::WithParamInterface<bool> {};

TEST_P(CursorAtStart, RestoreScreenPlacesTheCursorAndGivesBackItsLookAndTheAttribute) {
  const CONSOLE_CURSOR_INFO look{57, GetParam() ? TRUE : FALSE};
  SetConsoleCursorInfo(console_.output(), &look);
  WindowsTerminal terminal;
  terminal.startScreen(80, 25);
  terminal.drawCells(4, 1, cellsOf(U"The Queue is Empty", 0x1F));
  terminal.placeCursor(5, 1);
  terminal.showFrame();
  SetConsoleTextAttribute(console_.output(), 0x07);  // as a stray write could have left it
  terminal.restoreScreen(5, 3);
  EXPECT_EQ(console_.cursor().X, kLeft + 2);
  EXPECT_EQ(console_.cursor().Y, kTop + 4);
  EXPECT_EQ(console_.cursorInfo().bVisible, look.bVisible) << "as found at start";
  EXPECT_EQ(console_.cursorInfo().dwSize, 57u);
  EXPECT_EQ(console_.attribute(), 0x2E);
}

INSTANTIATE_TEST_SUITE_P(Visibility, CursorAtStart, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Visible" : "Hidden"; });

TEST_F(WindowsTerminalOnAConsole, NothingIsHandedBackWhenNoFrameWasShown) {
  SetConsoleCursorPosition(console_.output(), COORD{kLeft + 7, kTop + 3});
  WindowsTerminal terminal;
  terminal.startScreen(80, 25);
  terminal.restoreScreen(15, 1);
  EXPECT_EQ(console_.cursor().X, kLeft + 7);
  EXPECT_EQ(console_.cursor().Y, kTop + 3);
  EXPECT_EQ(reportCell(console_, 1, 1).glyph, L'#');
}

TEST_F(WindowsTerminalOnAConsole, RunModeStopsKeyProcessingAndTheEndGivesTheModeBackWithoutTheKeys) {
  const DWORD before = console_.inputMode();
  ASSERT_EQ(before & kRunModeOff, kRunModeOff) << "a console's usual mode";
  WindowsTerminal terminal;
  ASSERT_TRUE(terminal.inputIsTerminal());
  terminal.enterRunMode(false);
  EXPECT_EQ(console_.inputMode(), before & ~kRunModeOff) << "the other settings are kept";
  console_.key(L'x', 'X');
  terminal.restoreMode();
  EXPECT_EQ(console_.inputMode(), before);
  EXPECT_EQ(console_.pendingInput(), 0u) << "keys typed during the run are dropped";
  SetConsoleMode(console_.input(), before & ~ENABLE_ECHO_INPUT);
  terminal.restoreMode();
  EXPECT_EQ(console_.inputMode(), before & ~ENABLE_ECHO_INPUT) << "a second end changes nothing";
}

// The handlers around the terminal's: the one installed after it sees each event first and
// passes it on; the one installed before it sees only what the terminal's handler let through,
// and swallows it, so that a fault shows as a count instead of an ended test.
LONG eventsArrived = 0;
LONG eventsLetThrough = 0;
BOOL WINAPI countArrival(DWORD) {
  InterlockedIncrement(&eventsArrived);
  return FALSE;
}
BOOL WINAPI countLetThrough(DWORD) {
  InterlockedIncrement(&eventsLetThrough);
  return TRUE;
}

TEST_F(WindowsTerminalOnAConsole, CtrlCAndCtrlBreakDoNotEndTheRun) {
  ASSERT_TRUE(SetConsoleCtrlHandler(countLetThrough, TRUE));
  {
    WindowsTerminal terminal;
    terminal.startScreen(80, 25);
    terminal.enterRunMode(true);
    ASSERT_TRUE(SetConsoleCtrlHandler(countArrival, TRUE));
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    for (int wait = 0; wait < 100 && eventsArrived == 0; ++wait) Sleep(20);
    Sleep(100);
    EXPECT_EQ(eventsArrived, 1);
    EXPECT_EQ(eventsLetThrough, 0) << "the system's own handler would have ended the run";
    SetConsoleCtrlHandler(countArrival, FALSE);
    // Wine generates no Ctrl-Break, so the handler is asked directly.
    EXPECT_TRUE(WindowsTerminal::handleControlEvent(CTRL_BREAK_EVENT));
  }
  SetConsoleCtrlHandler(countLetThrough, FALSE);
}

class EndingEvent : public WindowsTerminalOnAConsole, public ::testing::WithParamInterface<DWORD> {};

TEST_P(EndingEvent, HandsTheConsoleBackAndLetsTheProcessEnd) {
  const DWORD modeBefore = console_.inputMode();
  WindowsTerminal terminal;
  terminal.startScreen(80, 25);
  terminal.enterRunMode(true);
  terminal.drawCells(1, 1, cellsOf(U"Tiksweep", 0x1F));
  terminal.placeCursor(2, 1);
  terminal.showFrame();
  console_.key(L'x', 'X');
  ASSERT_FALSE(console_.cursorInfo().bVisible);

  EXPECT_FALSE(WindowsTerminal::handleControlEvent(GetParam())) << "the system's handler ends it";
  EXPECT_EQ(console_.inputMode(), modeBefore);
  EXPECT_EQ(console_.pendingInput(), 0u);
  EXPECT_TRUE(console_.cursorInfo().bVisible);
  EXPECT_EQ(console_.cursorInfo().dwSize, 57u);
  EXPECT_EQ(console_.attribute(), 0x2E);
  EXPECT_EQ(console_.cursor().Y, kTop + 1) << "where the last frame left it";
  // The run's thread goes on until the process ends, but draws nothing more.
  terminal.drawCells(1, 1, cellsOf(U"Later", 0x71));
  terminal.showFrame();
  terminal.restoreScreen(2, 1);
  EXPECT_EQ(console_.text(kLeft, kTop, 8), "Tiksweep");
  EXPECT_TRUE(console_.cursorInfo().bVisible);
}

INSTANTIATE_TEST_SUITE_P(Events, EndingEvent,
                         ::testing::Values(CTRL_CLOSE_EVENT, CTRL_LOGOFF_EVENT, CTRL_SHUTDOWN_EVENT),
                         [](const auto& info) {
                           return info.param == CTRL_CLOSE_EVENT    ? "Close"
                                  : info.param == CTRL_LOGOFF_EVENT ? "Logoff"
                                                                    : "Shutdown";
                         });

TEST_F(WindowsTerminalOnAConsole, TheKeyWaitTakesOneKeyPressAndNothingElse) {
  INPUT_RECORD focus{};
  focus.EventType = FOCUS_EVENT;
  focus.Event.FocusEvent.bSetFocus = TRUE;
  INPUT_RECORD mouse{};
  mouse.EventType = MOUSE_EVENT;
  mouse.Event.MouseEvent.dwButtonState = FROM_LEFT_1ST_BUTTON_PRESSED;
  console_.key(L'a', 'A', false);  // released: pressed before the wait began
  console_.key(L'\0', VK_SHIFT);
  console_.key(L'\0', VK_CONTROL);
  console_.event(focus);
  console_.event(mouse);
  console_.key(L'q', 'Q');
  console_.key(L'z', 'Z');
  WindowsTerminal terminal;
  terminal.waitForKey();
  EXPECT_EQ(console_.pendingInput(), 1u) << "the wait ends at the q and leaves the z";
  terminal.discardTypedKeys();
  EXPECT_EQ(console_.pendingInput(), 0u);
}

// Wine gives every process the window station WinSta0 marked visible (WSF_VISIBLE), with a
// display or without one, and a window station a process creates is not marked: the test
// process stands for a scheduled run by moving into one of its own.
struct AnswerCase {
  const char* title;
  bool inputIsConsole;
  bool unseenStation;
  bool canAnswer;
};

TEST_F(WindowsTerminalOnAConsole, SomeoneCanAnswerOnlyAtAConsoleInTheVisibleWindowStation) {
  const AnswerCase kCases[] = {
      {"a console in WinSta0", true, false, true},
      {"input from NUL", false, false, false},
      {"a console in a window station nobody sees", true, true, false},
      {"input from NUL in a window station nobody sees", false, true, false},
  };
  const HANDLE nul = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  for (const AnswerCase& c : kCases) {
    SCOPED_TRACE(c.title);
    std::optional<UnseenWindowStation> unseen;
    if (c.unseenStation) {
      unseen.emplace();
      ASSERT_TRUE(unseen->entered()) << GetLastError();
    }
    std::optional<StandardInputAs> redirected;
    if (!c.inputIsConsole) redirected.emplace(nul);
    WindowsTerminal terminal;
    EXPECT_EQ(terminal.personCanAnswer(), c.canAnswer);
  }
  CloseHandle(nul);
}

// The error stop of a scheduled run: the report reaches the console, no prompt follows, and
// the stop ends without a key. Were it to wait, a key sent after a while ends the wait, and the
// test fails instead of hanging.
TEST_F(WindowsTerminalOnAConsole, TheErrorStopInAWindowStationNobodySeesEndsWithoutAKey) {
  UnseenWindowStation unseen;
  ASSERT_TRUE(unseen.entered()) << GetLastError();
  testing::FakeFileSystem fileSystem;
  OpenFileTable files(fileSystem);
  WindowsTerminal terminal;
  Console console(terminal);
  ASSERT_EQ(console.route(), Console::Route::screen);
  auto stopped = std::async(std::launch::async, [&] {
    return errorStop(console, files, RunError(70, Location{0x0102, 0x0304}));
  });
  const bool endedAlone = stopped.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  if (!endedAlone) console_.key(L'q', 'Q');
  EXPECT_TRUE(endedAlone) << "it waited for a key";
  EXPECT_EQ(stopped.get(), 1);
  EXPECT_EQ(console_.text(kLeft, kTop + 1, 57),
            "Permission denied in module TIKSWEEP at address 0102:0304");
  for (int row = 0; row < 25; ++row)
    EXPECT_EQ(console_.text(kLeft, kTop + row, 80).find("Hit any key"), std::string::npos) << row;
}

// The console layer's size rule on the window of a real console: at least 80 x 16 gets the
// screen, anything smaller the plain lines on the console.
struct WindowCase {
  SHORT columns;
  SHORT rows;
  Console::Route route;
};

class ConsoleWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(ConsoleWindow, ChoosesTheRouteByTheWindowsSize) {
  const WindowCase& shape = GetParam();
  HeadlessConsole console(HeadlessConsole::Shape{
      100, 300, SMALL_RECT{0, 10, static_cast<SHORT>(shape.columns - 1), static_cast<SHORT>(10 + shape.rows - 1)}});
  ASSERT_CONSOLE_READY(console);
  WindowsTerminal terminal;
  const Console screen(terminal);
  EXPECT_EQ(screen.route(), shape.route);
  if (shape.route == Console::Route::screen) {
    EXPECT_EQ(screen.width(), shape.columns);
    EXPECT_EQ(screen.height(), shape.rows);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, ConsoleWindow,
    ::testing::Values(WindowCase{80, 25, Console::Route::screen},
                      WindowCase{80, 16, Console::Route::screen},
                      WindowCase{100, 50, Console::Route::screen},
                      WindowCase{79, 25, Console::Route::terminalStream},
                      WindowCase{80, 15, Console::Route::terminalStream}),
    [](const auto& info) {
      return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
    });

}  // namespace
}  // namespace tiksweep
