// The terminal on Windows: a console, or a stream when standard output is not one.
//
// Standard output is a terminal when it is a console: GetFileType says it is a character
// device and GetConsoleMode accepts it (GetFileType alone takes NUL for one too). Not a
// console: the bytes go out as they are through WriteFile, never translated (the program writes
// its CR LF line ends itself). A console has no TERM to ask: every console can draw the
// full-screen report (windows_console_screen.h), within the console window as it stands at
// start, whose size is the terminal's size; the console layer's size rule decides between the
// screen and the plain lines. Plain lines on a console are handed to it as wide characters, so
// they show the same whatever code page chcp has set for the console. The glyphs are those of
// the system's OEM code page, the one the program's bytes are in (the names it lists, the queue
// lines it reads), and so is the text written to standard error on a console.
//
// Run mode, on a console only: the input console stops processing Ctrl-C itself, echoing and
// holding keys for a line, and a console control handler swallows Ctrl-C and Ctrl-Break, so the
// run is never cut off by a key. Closing the console window, logging off and shutting down still
// end it, as a termination signal does on Linux, after the console is handed back: the input
// mode, and when the screen was drawn the text attribute and the cursor's look found at start.
// restoreMode, the destructor and those ends all give the input mode back; restoreScreen and
// those ends the rest.
#pragma once

#include <optional>
#include <string>

#include "platform/terminal.h"
#include "platform/windows_console_screen.h"
#include "platform/windows_system.h"

namespace tiksweep {

class WindowsTerminal : public Terminal {
 public:
  WindowsTerminal();
  ~WindowsTerminal() override;
  WindowsTerminal(const WindowsTerminal&) = delete;
  WindowsTerminal& operator=(const WindowsTerminal&) = delete;

  bool outputIsTerminal() override;
  bool inputIsTerminal() override;
  bool canDrawScreen() override;
  // A console has no background: whoever has it may set it.
  bool inForeground() override { return true; }
  // The console window cut to its screen buffer, read the first time it is asked for.
  Size size() override;
  // True for a console: writeOutput gives it the glyphs as wide characters.
  bool localeIsUtf8() override;
  // The OEM code page's, read at construction: the code page the program's bytes are in (the
  // names it lists, the queue lines it reads). nullptr where that is code page 437.
  const ByteGlyphs* characterSetGlyphs() override { return oemGlyphs_ ? &*oemGlyphs_ : nullptr; }
  bool writeOutput(std::string_view bytes) override;
  std::string outputFailure() override;
  void startScreen(int width, int height) override;
  void scrollRows(int lastRow, int count) override;
  void drawCells(int row, int column, std::span<const ScreenCell> cells) override;
  void placeCursor(int row, int column) override;
  void ringBell() override;
  void showFrame() override;
  void restoreScreen(int row, int column) override;
  void enterRunMode(bool drawsScreen) override;
  void restoreMode() override;
  // A console process is never stopped and continued.
  bool takeResumed() override { return false; }
  bool writeError(std::string_view bytes) override;
  std::string_view lineEnd() const override { return kWindowsLineEnd; }
  // Both on a console: a process has one console, so they are on the same.
  bool errorIsOutputTerminal() override;
  // Both standard streams a console, and the process's window station the visible,
  // interactive one. The console window's own visibility says nothing: under a pseudo-console
  // (Windows Terminal, an SSH session) there is a hidden window while a person types, and a
  // task run only while its user is logged on may show one that the user can answer.
  bool personCanAnswer() override;
  void pause() override;
  void discardTypedKeys() override;
  // One key pressed: key releases, a modifier key alone (Shift, Ctrl, Alt, the lock keys) and
  // mouse, focus and size events are passed over.
  void waitForKey() override;

  // What the console control handler does with event, on the thread the system starts for it:
  // Ctrl-C and Ctrl-Break are swallowed (true); any other event (close, logoff, shutdown) hands
  // the console back as above and gives false, leaving the system's own handler to end the
  // process. After that no frame reaches the console.
  static bool handleControlEvent(DWORD event);

  // The screen while the report is drawn; for measuring what it costs.
  const WindowsConsoleScreen* screen() const { return screen_ ? &*screen_ : nullptr; }

 private:
  bool writeToConsole(std::string_view utf8);
  WindowsConsoleScreen::Area area();

  bool outputIsConsole_;
  std::optional<ByteGlyphs> oemGlyphs_;
  std::string outputFailure_;
  bool inputIsConsole_;
  std::optional<WindowsConsoleScreen::Area> area_;
  std::optional<WindowsConsoleScreen> screen_;
  bool entered_ = false;
  bool restored_ = false;
  std::string pendingUtf8_;  // the start of a character whose other bytes come in the next write
};

}  // namespace tiksweep
