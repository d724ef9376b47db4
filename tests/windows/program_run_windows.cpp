// Running the built program on Windows the way an operator's scheduled task does: in a
// directory of its own, standard input from NUL, standard output and standard error into files,
// and no console.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "support/program_run.h"
#include "support/scratch_dir.h"

namespace tiksweep::testing {
namespace {

std::wstring wide(const std::string& text, UINT codePage = CP_ACP) {
  if (text.empty()) return {};
  const int length = MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), result.data(), length);
  return result;
}

// The build names the program by its path on the build machine; under Wine drive Z: is the
// Unix root.
std::wstring programPath() {
  std::string path = TIKSWEEP_BINARY;
  if (!path.empty() && path.front() == '/') path = "Z:" + path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return wide(path);
}

// One argument as the C runtime's parser takes it back: quoted, with quotes and the
// backslashes before them escaped.
std::wstring quoted(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

HANDLE inheritable(const std::wstring& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  const HANDLE handle = CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    &inherit, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a standard stream");
  return handle;
}

}  // namespace

ProgramResult runBinary(const std::string& dir, const RunOptions& options) {
  if (options.asUnprivilegedUser)
    throw std::logic_error("a run as another user is only built for POSIX");
  ScratchDir capture;
  letFileClockPass(dir);

  std::wstring commandLine = quoted(programPath());
  // Arguments are given in UTF-8, so a test can pass any character on the wide command line.
  for (const std::string& argument : options.arguments)
    commandLine += L" " + quoted(wide(argument, CP_UTF8));
  const HANDLE in = inheritable(L"NUL", GENERIC_READ, OPEN_EXISTING);
  const HANDLE out = inheritable(wide(capture.file("stdout")), GENERIC_WRITE, CREATE_ALWAYS);
  const HANDLE err = inheritable(wide(capture.file("stderr")), GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = in;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  const std::wstring directory = wide(dir);
  const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                      DETACHED_PROCESS, nullptr, directory.c_str(), &startup,
                                      &process);
  CloseHandle(in);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " TIKSWEEP_BINARY);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  ProgramResult result;
  result.exitStatus = static_cast<int>(code);
  result.output = capture.read("stdout");
  result.errors = capture.read("stderr");
  return result;
}

}  // namespace tiksweep::testing
