// The terminal on a POSIX system: the standard streams' tty-ness, TERM, the window size, the
// locale's character set, byte output to standard output, the run mode and the key wait.
//
// Run mode turns off ISIG (interrupt, quit and suspend keys give no signal: the run is never
// cut off by a key, which is what the break setting being off means here), ECHO (typed keys do
// not draw on the report), ICANON (so the key wait takes one key without a line) and IXON (so
// Ctrl-S cannot freeze the run). Output processing is left as it was. The settings are saved
// once, before any change, and put back by restoreMode, by the destructor, and by the handler
// of SIGTERM, SIGHUP, SIGQUIT and SIGINT (signals sent from outside still end the run, but never
// leave the terminal in run mode, and never wait for a terminal whose output is stopped). A
// SIGTSTP from outside puts the settings back before the process stops, as full-screen programs
// do; SIGCONT sets the run mode again, if the process is in the foreground then.
//
// Constructing one also sets SIGPIPE and SIGXFSZ to be ignored for the whole process: a closed
// pipe or a file-size limit must show as a failed or short write, never kill the run mid-sweep.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/ansi_screen_encoder.h"
#include "platform/posix_system.h"
#include "platform/terminal.h"

namespace tiksweep {

class PosixTerminal : public Terminal {
 public:
  PosixTerminal();
  ~PosixTerminal() override;
  PosixTerminal(const PosixTerminal&) = delete;
  PosixTerminal& operator=(const PosixTerminal&) = delete;

  bool outputIsTerminal() override;
  bool inputIsTerminal() override;
  bool canDrawScreen() override;
  bool inForeground() override;
  Size size() override;
  bool localeIsUtf8() override;
  // A POSIX terminal gets code page 437's glyphs, in UTF-8 where the locale has it.
  const ByteGlyphs* characterSetGlyphs() override { return nullptr; }
  bool writeOutput(std::string_view bytes) override;
  std::string outputFailure() override;
  bool writeError(std::string_view bytes) override;
  std::string_view lineEnd() const override { return kPosixLineEnd; }
  bool errorIsOutputTerminal() override;
  void startScreen(int width, int height) override;
  void scrollRows(int lastRow, int count) override;
  void drawCells(int row, int column, std::span<const ScreenCell> cells) override;
  void placeCursor(int row, int column) override;
  void ringBell() override;
  void showFrame() override;
  void restoreScreen(int row, int column) override;
  void enterRunMode(bool drawsScreen) override;
  void restoreMode() override;
  bool takeResumed() override;
  bool personCanAnswer() override;
  void pause() override;
  void discardTypedKeys() override;
  void waitForKey() override;

 private:
  bool streamIsTerminal(int descriptor);

  std::optional<bool> streamIsTerminal_[3];  // standard input, output, error
  std::optional<AnsiScreenEncoder> screen_;
  bool entered_ = false;
  bool restored_ = false;
  // Whether the signal handlers hand the screen back, and the cursor place their bytes hold.
  bool restoresScreenOnSignal_ = false;
  std::pair<int, int> publishedCursor_{0, 0};
  std::string restoreScratch_;  // where they are made, its storage kept
  std::string outputFailure_;
  bool outputChecked_ = false;
  bool outputClosed_ = false;  // closed when the program started
};

}  // namespace tiksweep
