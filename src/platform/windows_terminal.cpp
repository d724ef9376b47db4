#include "platform/windows_terminal.h"
#include "platform/standard_error.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/windows_system.h"

namespace tiksweep {

namespace {

constexpr DWORD kPauseMilliseconds = 250;
constexpr DWORD kRunModeOff = ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT;

bool isConsole(DWORD standardHandle) {
  const HANDLE handle = GetStdHandle(standardHandle);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// What the control handler hands back. It runs on a thread of its own and can reach nothing
// but this: the one mutable global of the Windows platform. The lock keeps a frame and the
// handler from reaching the console at the same time, and no frame goes out once the console
// was handed back.
struct ControlRestore {
  std::mutex lock;
  bool armed = false;
  bool handedBack = false;
  HANDLE input = nullptr;
  bool inputModeSaved = false;
  DWORD inputMode = 0;
  WindowsConsoleScreen* screen = nullptr;  // while the report is drawn
};
ControlRestore controlRestore;

BOOL WINAPI controlHandler(DWORD event) {
  return WindowsTerminal::handleControlEvent(event) ? TRUE : FALSE;
}

// Keys typed during the run are not meant for whatever reads the console next; then the input
// mode goes back. Nothing is left to try if the console refuses either.
void giveInputBack(const ControlRestore& restore) {
  if (restore.input == nullptr) return;
  (void)FlushConsoleInputBuffer(restore.input);
  if (restore.inputModeSaved) (void)SetConsoleMode(restore.input, restore.inputMode);
}

bool isModifierKey(WORD virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LWIN:
    case VK_RWIN:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
      return true;
    default:
      return false;
  }
}

// How many bytes at the end of text begin a UTF-8 character that is not complete yet.
std::size_t incompleteTail(std::string_view text) {
  const std::size_t look = std::min<std::size_t>(text.size(), 3);
  for (std::size_t back = 1; back <= look; ++back) {
    const auto byte = static_cast<unsigned char>(text[text.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte: the start lies further back
    const std::size_t needed = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
    return needed > back ? back : 0;
  }
  return 0;
}

// What each byte stands for in the OEM code page; nothing where that is code page 437, whose
// glyphs the console layer has already.
std::optional<ByteGlyphs> oemCodePageGlyphs() {
  const UINT codePage = GetOEMCP();
  if (codePage == 437) return std::nullopt;
  ByteGlyphs glyphs{};
  for (unsigned byte = 1; byte < 256; ++byte) {
    const char one = static_cast<char>(byte);
    wchar_t wide = 0;
    // With MB_USEGLYPHCHARS the control bytes become the pictures a console shows for them;
    // a code page that refuses the flag still gives its characters.
    if (MultiByteToWideChar(codePage, MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS, &one, 1, &wide,
                            1) == 1 ||
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &one, 1, &wide, 1) == 1)
      glyphs[byte] = wide;
    else
      glyphs[byte] = U'?';  // the first byte of two, or a byte the code page leaves undefined
  }
  return glyphs;
}

}  // namespace

WindowsTerminal::WindowsTerminal()
    : outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)), oemGlyphs_(oemCodePageGlyphs()),
      inputIsConsole_(isConsole(STD_INPUT_HANDLE)) {}

WindowsTerminal::~WindowsTerminal() { restoreMode(); }

bool WindowsTerminal::outputIsTerminal() { return outputIsConsole_; }

bool WindowsTerminal::inputIsTerminal() { return inputIsConsole_; }

bool WindowsTerminal::canDrawScreen() { return outputIsConsole_; }

WindowsConsoleScreen::Area WindowsTerminal::area() {
  if (!area_)
    area_ = outputIsConsole_ ? WindowsConsoleScreen::windowArea(GetStdHandle(STD_OUTPUT_HANDLE))
                             : WindowsConsoleScreen::Area{};
  return *area_;
}

Terminal::Size WindowsTerminal::size() {
  const WindowsConsoleScreen::Area window = area();
  return {window.width, window.height};
}

bool WindowsTerminal::localeIsUtf8() { return outputIsConsole_; }

bool WindowsTerminal::writeOutput(std::string_view bytes) {
  if (outputIsConsole_) return writeToConsole(bytes);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD count = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    if (!WriteFile(output, next, chunk, &count, nullptr) || count == 0) {
      const DWORD error = GetLastError();
      if (outputFailure_.empty())
        outputFailure_ = error != 0 ? win32ErrorText(error) : "the output takes no more";
      return false;
    }
    next += count;
    left -= count;
  }
  return true;
}

std::string WindowsTerminal::outputFailure() { return outputFailure_; }

bool WindowsTerminal::writeToConsole(std::string_view utf8) {
  std::string text = pendingUtf8_;
  text.append(utf8);
  const std::size_t tail = incompleteTail(text);
  pendingUtf8_.assign(text, text.size() - tail, tail);
  text.resize(text.size() - tail);
  if (text.empty()) return true;
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  if (length <= 0) return false;
  std::vector<wchar_t> wide(static_cast<std::size_t>(length));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  const wchar_t* next = wide.data();
  DWORD left = static_cast<DWORD>(wide.size());
  while (left > 0) {
    DWORD count = 0;
    if (!WriteConsoleW(output, next, left, &count, nullptr) || count == 0) return false;
    next += count;
    left -= count;
  }
  return true;
}

void WindowsTerminal::startScreen(int width, int height) {
  WindowsConsoleScreen::Area window = area();
  window.width = std::min(width, window.width);
  window.height = std::min(height, window.height);
  if (window.width < 1 || window.height < 1) return;  // no console: no screen to draw
  const char* noColor = getenv("NO_COLOR");
  screen_.emplace(GetStdHandle(STD_OUTPUT_HANDLE), window, noColor == nullptr || noColor[0] == '\0');
}

void WindowsTerminal::scrollRows(int lastRow, int count) {
  if (screen_) screen_->scrollRows(lastRow, count);
}

void WindowsTerminal::drawCells(int row, int column, std::span<const ScreenCell> cells) {
  if (screen_) screen_->drawCells(row, column, cells);
}

void WindowsTerminal::placeCursor(int row, int column) {
  if (screen_) screen_->placeCursor(row, column);
}

void WindowsTerminal::ringBell() {
  if (screen_) screen_->ringBell();
}

void WindowsTerminal::showFrame() {
  if (!screen_) return;
  const std::lock_guard guard(controlRestore.lock);
  if (!controlRestore.handedBack) screen_->showFrame();
}

void WindowsTerminal::restoreScreen(int row, int column) {
  if (!screen_) return;
  const std::lock_guard guard(controlRestore.lock);
  if (!controlRestore.handedBack) screen_->restore(row, column);
}

void WindowsTerminal::enterRunMode(bool drawsScreen) {
  if (entered_ || !outputIsConsole_) return;
  entered_ = true;
  {
    const std::lock_guard guard(controlRestore.lock);
    controlRestore.input = nullptr;
    controlRestore.inputModeSaved = false;
    if (inputIsConsole_) {
      const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
      controlRestore.input = input;
      DWORD mode = 0;
      if (GetConsoleMode(input, &mode)) {
        controlRestore.inputMode = mode;
        controlRestore.inputModeSaved = true;
        // The run goes on in the old mode if the console refuses the new one.
        (void)SetConsoleMode(input, mode & ~kRunModeOff);
      }
      // Wine's console on a Unix terminal sets that terminal to its raw mode only once input is
      // first asked for, and until then the terminal itself echoes typed keys onto the report.
      // A look at the input, which takes nothing, asks now; a console that needs no asking is
      // not changed by it.
      INPUT_RECORD record;
      DWORD count = 0;
      (void)PeekConsoleInputW(input, &record, 1, &count);
    }
    controlRestore.screen = drawsScreen && screen_ ? &*screen_ : nullptr;
    controlRestore.handedBack = false;
    controlRestore.armed = true;
  }
  // The run goes on without the handler if the system refuses it; removing it at the end is
  // then harmless.
  (void)SetConsoleCtrlHandler(controlHandler, TRUE);
}

void WindowsTerminal::restoreMode() {
  if (!entered_ || restored_) return;
  restored_ = true;
  {
    const std::lock_guard guard(controlRestore.lock);
    if (controlRestore.armed && !controlRestore.handedBack) giveInputBack(controlRestore);
    controlRestore.armed = false;
    controlRestore.screen = nullptr;
  }
  (void)SetConsoleCtrlHandler(controlHandler, FALSE);  // nothing is left to try if refused
}

bool WindowsTerminal::handleControlEvent(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return true;
  const std::lock_guard guard(controlRestore.lock);
  if (controlRestore.armed && !controlRestore.handedBack) {
    giveInputBack(controlRestore);
    if (controlRestore.screen != nullptr) controlRestore.screen->handBack();
    controlRestore.handedBack = true;
  }
  return false;
}

bool WindowsTerminal::personCanAnswer() {
  if (!inputIsConsole_ || !outputIsConsole_) return false;
  // A window station that cannot be asked is taken as one nobody sees: waiting for ever is the
  // worse mistake.
  const HWINSTA station = GetProcessWindowStation();
  if (station == nullptr) return false;
  USEROBJECTFLAGS flags{};
  DWORD needed = 0;
  if (!GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, &needed)) return false;
  return (flags.dwFlags & WSF_VISIBLE) != 0;
}

void WindowsTerminal::pause() { Sleep(kPauseMilliseconds); }

void WindowsTerminal::discardTypedKeys() {
  if (inputIsConsole_) (void)FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

// The console does not echo what ReadConsoleInputW takes.
void WindowsTerminal::waitForKey() {
  if (!inputIsConsole_) return;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &record, 1, &count)) return;
    if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown &&
        !isModifierKey(record.Event.KeyEvent.wVirtualKeyCode))
      return;
  }
}

namespace {

bool writeStandardError(std::string_view bytes) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  const bool console = GetFileType(error) == FILE_TYPE_CHAR && GetConsoleMode(error, &mode);
  std::wstring wide;
  if (console) {
    // The text is the program's bytes: names as the OEM code page spells them, and the
    // system's words turned into that code page. Read as UTF-8, a name's ü would be lost.
    const int length =
        MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_OEMCP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        length);
    DWORD written = 0;
    return WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
           written == wide.size();
  }
  const char* next = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    DWORD count = 0;
    const auto chunk = static_cast<DWORD>(std::min<std::size_t>(left, 1u << 30));
    if (!WriteFile(error, next, chunk, &count, nullptr) || count == 0) return false;
    next += count;
    left -= count;
  }
  return true;
}

}  // namespace

bool WindowsTerminal::writeError(std::string_view bytes) { return writeStandardError(bytes); }

bool writeTextToStandardError(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size() + 8);
  for (const char c : text) {
    if (c == '\n') bytes += '\r';
    bytes += c;
  }
  return writeStandardError(bytes);
}

bool WindowsTerminal::errorIsOutputTerminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return outputIsConsole_ && GetFileType(error) == FILE_TYPE_CHAR && GetConsoleMode(error, &mode);
}

}  // namespace tiksweep
