// The terminal on Windows, for now by the stream route only.
//
// Standard output is a terminal when it is a console: GetFileType says it is a character
// device and GetConsoleMode accepts it (GetFileType alone takes NUL for one too). Not a
// console: the bytes go out as they are through WriteFile, never translated (the program writes
// its CR LF line ends itself). A console is reported as a terminal that does not understand
// escape sequences, so it gets the plain report; its glyphs, UTF-8 from the console layer, are
// handed to the console as wide characters, so they show whatever the console's code page.
//
// Run mode, on a console only: a console control handler swallows Ctrl-C and Ctrl-Break, so
// the run is never cut off by a key; closing the console window, logging off and shutting down
// still end it, as a termination signal does on Linux, after what was changed is given back.
// restoreMode, the destructor and those ends all give it back.
#pragma once

#include <string>

#include "platform/terminal.h"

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
  Size size() override;
  // True for a console: writeOutput gives it the glyphs as wide characters.
  bool localeIsUtf8() override;
  bool writeOutput(std::string_view bytes) override;
  // The full-screen report is not drawn on Windows yet (the console is no screen: see
  // canDrawScreen), so these are never asked for.
  void startScreen(int, int) override {}
  void scrollRows(int, int) override {}
  void drawCells(int, int, std::span<const ScreenCell>) override {}
  void placeCursor(int, int) override {}
  void ringBell() override {}
  void showFrame() override {}
  void restoreScreen(int, int) override {}
  void enterRunMode(bool drawsScreen) override;
  void restoreMode() override;
  // A console process is never stopped and continued.
  bool takeResumed() override { return false; }
  bool writeError(std::string_view bytes) override;
  // Both on a console: a process has one console, so they are on the same.
  bool errorIsOutputTerminal() override;
  void pause() override;
  void discardTypedKeys() override;
  void waitForKey() override;

 private:
  bool writeToConsole(std::string_view utf8);

  bool outputIsConsole_;
  bool inputIsConsole_;
  bool entered_ = false;
  bool restored_ = false;
  std::string pendingUtf8_;  // the start of a character whose other bytes come in the next write
};

}  // namespace tiksweep
