// A real console for tests that no one sees: a console with no window, made for a child
// process (cmd.exe, reading commands from a pipe that never brings one, so that it never reads
// the console's input) and joined by the test process, which makes it its standard input and
// output for the scope. Its screen buffer, window, cursor, attribute and input are then read
// back and fed through the console's own calls.
//
// The window is placed inside a taller and wider buffer, so that a test sees where the window's
// top-left cell lies and what lies outside the window. Tests start with
// ASSERT_CONSOLE_READY(console): Wine makes such consoles, so one that cannot be made is a
// fault, not a reason to skip.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tiksweep::testing {

struct ConsoleCell {
  wchar_t glyph = L' ';
  WORD attribute = 0;
};

class HeadlessConsole {
 public:
  struct Shape {
    int bufferColumns = 100;
    int bufferRows = 300;
    SMALL_RECT window{5, 40, 84, 64};  // 80 x 25, with cells of the buffer on every side
  };

  HeadlessConsole();
  explicit HeadlessConsole(Shape shape);
  ~HeadlessConsole();
  HeadlessConsole(const HeadlessConsole&) = delete;
  HeadlessConsole& operator=(const HeadlessConsole&) = delete;

  // Empty when the console is ready, else why it could not be made.
  const std::string& failure() const { return failure_; }

  HANDLE output() const { return output_; }
  HANDLE input() const { return input_; }

  // Every cell of the buffer set to glyph in attribute.
  void fill(wchar_t glyph, WORD attribute);
  // count cells of buffer row y from column x (both from 0).
  std::vector<ConsoleCell> cells(int x, int y, int count) const;
  // The glyphs of those cells as UTF-8.
  std::string text(int x, int y, int count) const;
  COORD cursor() const;
  CONSOLE_CURSOR_INFO cursorInfo() const;
  WORD attribute() const;
  DWORD inputMode() const;
  DWORD pendingInput() const;
  // A key event, down or up, as a keyboard gives it.
  void key(wchar_t character, WORD virtualKey, bool down = true);
  void event(const INPUT_RECORD& record);

 private:
  void leaveConsole();

  std::string failure_;
  PROCESS_INFORMATION host_{};
  HANDLE commands_ = nullptr;  // the write end of the host's input pipe
  HANDLE output_ = INVALID_HANDLE_VALUE;
  HANDLE input_ = INVALID_HANDLE_VALUE;
  // The standard handles before: joining a console replaces them.
  HANDLE previousInput_ = nullptr;
  HANDLE previousOutput_ = nullptr;
  HANDLE previousError_ = nullptr;
  bool attached_ = false;
};

// One UTF-16 code unit as UTF-8 (every report glyph is one).
std::string utf8(wchar_t glyph);

}  // namespace tiksweep::testing

#define ASSERT_CONSOLE_READY(console) ASSERT_EQ((console).failure(), "")
