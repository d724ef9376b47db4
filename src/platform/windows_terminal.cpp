#include "platform/windows_terminal.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace tiksweep {

namespace {

constexpr DWORD kPauseMilliseconds = 250;

bool isConsole(DWORD standardHandle) {
  const HANDLE handle = GetStdHandle(standardHandle);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return false;
  DWORD mode = 0;
  return GetFileType(handle) == FILE_TYPE_CHAR && GetConsoleMode(handle, &mode);
}

// Runs on a thread of its own, which the system starts for the event. Interrupt keys are
// swallowed. A close, logoff or shutdown drops the keys typed during the run, as every end
// does, and leaves the default handler to end the process, as the default action of a
// termination signal would; the handler itself goes with the process.
BOOL WINAPI controlHandler(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input != INVALID_HANDLE_VALUE && input != nullptr && GetConsoleMode(input, &mode))
    (void)FlushConsoleInputBuffer(input);  // the process ends next whatever this gives
  return FALSE;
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

}  // namespace

WindowsTerminal::WindowsTerminal()
    : outputIsConsole_(isConsole(STD_OUTPUT_HANDLE)), inputIsConsole_(isConsole(STD_INPUT_HANDLE)) {}

WindowsTerminal::~WindowsTerminal() { restoreMode(); }

bool WindowsTerminal::outputIsTerminal() { return outputIsConsole_; }

bool WindowsTerminal::inputIsTerminal() { return inputIsConsole_; }

bool WindowsTerminal::canDrawScreen() { return false; }

Terminal::Size WindowsTerminal::size() {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!outputIsConsole_ || !GetConsoleScreenBufferInfo(GetStdHandle(STD_OUTPUT_HANDLE), &info))
    return {};
  return {info.srWindow.Right - info.srWindow.Left + 1, info.srWindow.Bottom - info.srWindow.Top + 1};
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
    if (!WriteFile(output, next, chunk, &count, nullptr) || count == 0) return false;
    next += count;
    left -= count;
  }
  return true;
}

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

void WindowsTerminal::enterRunMode(bool) {
  // The restore bytes are escape sequences for a screen this console never gets, so there is
  // nothing to write back at an end.
  if (entered_ || !outputIsConsole_) return;
  entered_ = true;
  // The run goes on without the handler if the system refuses it; removing it at the end is
  // then harmless.
  (void)SetConsoleCtrlHandler(controlHandler, TRUE);
}

void WindowsTerminal::restoreMode() {
  if (!entered_ || restored_) return;
  restored_ = true;
  // Keys typed during the run are not meant for whatever reads the console next.
  if (inputIsConsole_) (void)FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
  (void)SetConsoleCtrlHandler(controlHandler, FALSE);  // nothing is left to try if refused
}

void WindowsTerminal::pause() { Sleep(kPauseMilliseconds); }

void WindowsTerminal::discardTypedKeys() {
  if (inputIsConsole_) (void)FlushConsoleInputBuffer(GetStdHandle(STD_INPUT_HANDLE));
}

// One key press; mouse, focus and size events and key releases are passed over. The console
// does not echo what ReadConsoleInputW takes.
void WindowsTerminal::waitForKey() {
  if (!inputIsConsole_) return;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  for (;;) {
    INPUT_RECORD record;
    DWORD count = 0;
    if (!ReadConsoleInputW(input, &record, 1, &count)) return;
    if (count == 1 && record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

bool WindowsTerminal::writeError(std::string_view bytes) {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  const bool console = GetFileType(error) == FILE_TYPE_CHAR && GetConsoleMode(error, &mode);
  std::wstring wide;
  if (console) {
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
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

bool WindowsTerminal::errorIsOutputTerminal() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  return outputIsConsole_ && GetFileType(error) == FILE_TYPE_CHAR && GetConsoleMode(error, &mode);
}

}  // namespace tiksweep
