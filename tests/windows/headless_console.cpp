#include "windows/headless_console.h"

#include <string>

namespace tiksweep::testing {

namespace {

std::wstring commandInterpreter() {
  wchar_t directory[MAX_PATH];
  const UINT length = GetSystemDirectoryW(directory, MAX_PATH);
  return std::wstring(directory, length) + L"\\cmd.exe";
}

HANDLE openConsole(const wchar_t* name) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                     &inherit, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

std::string utf8(wchar_t glyph) {
  char bytes[4];
  const int length = WideCharToMultiByte(CP_UTF8, 0, &glyph, 1, bytes, sizeof bytes, nullptr, nullptr);
  return std::string(bytes, static_cast<std::size_t>(length > 0 ? length : 0));
}

HeadlessConsole::HeadlessConsole() : HeadlessConsole(Shape{}) {}

HeadlessConsole::HeadlessConsole(Shape shape)
    : previousInput_(GetStdHandle(STD_INPUT_HANDLE)),
      previousOutput_(GetStdHandle(STD_OUTPUT_HANDLE)),
      previousError_(GetStdHandle(STD_ERROR_HANDLE)) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE pipeEnd = nullptr;
  if (!CreatePipe(&pipeEnd, &commands_, &inherit, 0)) {
    failure_ = "no pipe for the console's host";
    return;
  }
  SetHandleInformation(commands_, HANDLE_FLAG_INHERIT, 0);
  const HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = pipeEnd;
  startup.hStdOutput = nul;
  startup.hStdError = nul;
  std::wstring commandLine = L"\"" + commandInterpreter() + L"\" /q /k";
  // CREATE_NO_WINDOW gives the child a console of its own that has no window.
  // Under Wine a new process with a console of its own now and then fails to start when the
  // machine is busy (error 1359, an internal error of its server); a second try then starts.
  BOOL started = FALSE;
  for (int attempt = 0; attempt < 3 && !started; ++attempt) {
    if (attempt > 0) Sleep(200);
    started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW, nullptr, nullptr, &startup, &host_);
    if (!started && GetLastError() != ERROR_INTERNAL_ERROR) break;
  }
  CloseHandle(pipeEnd);
  CloseHandle(nul);
  if (!started) {
    failure_ = "cmd.exe does not start: error " + std::to_string(GetLastError());
    return;
  }
  // The test process's own console, if any, is left for the host's (see the destructor for the
  // standard handles); the host makes its console while it starts, so joining it is retried a
  // while: up to 15 s, since on a busy machine Wine has been seen to take more than 5.
  leaveConsole();
  for (int attempt = 0; attempt < 750 && !attached_; ++attempt) {
    attached_ = AttachConsole(host_.dwProcessId) != FALSE;
    if (!attached_) Sleep(20);
  }
  if (!attached_) {
    failure_ = "the console of cmd.exe cannot be joined: error " + std::to_string(GetLastError());
    return;
  }
  output_ = openConsole(L"CONOUT$");
  input_ = openConsole(L"CONIN$");
  if (output_ == INVALID_HANDLE_VALUE || input_ == INVALID_HANDLE_VALUE) {
    failure_ = "CONOUT$ or CONIN$ cannot be opened";
    return;
  }
  const COORD size{static_cast<SHORT>(shape.bufferColumns), static_cast<SHORT>(shape.bufferRows)};
  if (!SetConsoleScreenBufferSize(output_, size) ||
      !SetConsoleWindowInfo(output_, TRUE, &shape.window)) {
    failure_ = "the console's buffer or window cannot be shaped: error " + std::to_string(GetLastError());
    return;
  }
  SetStdHandle(STD_OUTPUT_HANDLE, output_);
  SetStdHandle(STD_INPUT_HANDLE, input_);
}

HeadlessConsole::~HeadlessConsole() {
  if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
  if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  if (attached_) leaveConsole();
  if (commands_ != nullptr) CloseHandle(commands_);  // cmd.exe ends at the end of its input
  if (host_.hProcess != nullptr) {
    if (WaitForSingleObject(host_.hProcess, 5000) != WAIT_OBJECT_0) TerminateProcess(host_.hProcess, 1);
    CloseHandle(host_.hProcess);
    CloseHandle(host_.hThread);
  }
}

// Wine's FreeConsole closes whatever the standard handles are, the test's own output among them,
// so they are kept out of its reach and put back after it.
void HeadlessConsole::leaveConsole() {
  for (const DWORD standard : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
    SetStdHandle(standard, nullptr);
  FreeConsole();
  SetStdHandle(STD_INPUT_HANDLE, previousInput_);
  SetStdHandle(STD_OUTPUT_HANDLE, previousOutput_);
  SetStdHandle(STD_ERROR_HANDLE, previousError_);
}

void HeadlessConsole::fill(wchar_t glyph, WORD attribute) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  GetConsoleScreenBufferInfo(output_, &info);
  const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputCharacterW(output_, glyph, cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(output_, attribute, cells, COORD{0, 0}, &done);
}

std::vector<ConsoleCell> HeadlessConsole::cells(int x, int y, int count) const {
  std::vector<CHAR_INFO> read(static_cast<std::size_t>(count));
  SMALL_RECT region{static_cast<SHORT>(x), static_cast<SHORT>(y), static_cast<SHORT>(x + count - 1),
                    static_cast<SHORT>(y)};
  std::vector<ConsoleCell> cells(static_cast<std::size_t>(count), ConsoleCell{L'\0', 0});
  if (!ReadConsoleOutputW(output_, read.data(), COORD{static_cast<SHORT>(count), 1}, COORD{0, 0},
                          &region))
    return cells;
  for (std::size_t i = 0; i < read.size(); ++i)
    cells[i] = ConsoleCell{read[i].Char.UnicodeChar, read[i].Attributes};
  return cells;
}

std::string HeadlessConsole::text(int x, int y, int count) const {
  std::string text;
  for (const ConsoleCell& cell : cells(x, y, count)) text += utf8(cell.glyph);
  return text;
}

COORD HeadlessConsole::cursor() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output_, &info);
  return info.dwCursorPosition;
}

CONSOLE_CURSOR_INFO HeadlessConsole::cursorInfo() const {
  CONSOLE_CURSOR_INFO info{};
  GetConsoleCursorInfo(output_, &info);
  return info;
}

WORD HeadlessConsole::attribute() const {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  GetConsoleScreenBufferInfo(output_, &info);
  return info.wAttributes;
}

DWORD HeadlessConsole::inputMode() const {
  DWORD mode = 0;
  GetConsoleMode(input_, &mode);
  return mode;
}

DWORD HeadlessConsole::pendingInput() const {
  DWORD count = 0;
  GetNumberOfConsoleInputEvents(input_, &count);
  return count;
}

void HeadlessConsole::key(wchar_t character, WORD virtualKey, bool down) {
  INPUT_RECORD record{};
  record.EventType = KEY_EVENT;
  record.Event.KeyEvent.bKeyDown = down ? TRUE : FALSE;
  record.Event.KeyEvent.wRepeatCount = 1;
  record.Event.KeyEvent.wVirtualKeyCode = virtualKey;
  record.Event.KeyEvent.uChar.UnicodeChar = character;
  event(record);
}

void HeadlessConsole::event(const INPUT_RECORD& record) {
  DWORD written = 0;
  WriteConsoleInputW(input_, &record, 1, &written);
}

}  // namespace tiksweep::testing
