#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include <cwchar>

namespace tiksweep {
namespace {

// The argument in the code page, and whether it is exactly what was typed: no character
// replaced by a default or by a look-alike, and the bytes turn back into the same text.
bool toCodePage(unsigned codePage, const wchar_t* wide, std::string& bytes) {
  bytes.clear();
  const int wideLength = static_cast<int>(std::wcslen(wide));
  if (wideLength == 0) return true;
  const bool exactFlags = codePage != CP_UTF8 && codePage != 54936;
  BOOL usedDefault = FALSE;
  const DWORD flags = exactFlags ? WC_NO_BEST_FIT_CHARS : 0;
  const int length = WideCharToMultiByte(codePage, flags, wide, wideLength, nullptr, 0,
                                         exactFlags ? "?" : nullptr, nullptr);
  if (length <= 0) {
    bytes.assign(static_cast<std::size_t>(wideLength), '?');
    return false;
  }
  bytes.resize(static_cast<std::size_t>(length));
  WideCharToMultiByte(codePage, flags, wide, wideLength, bytes.data(), length,
                      exactFlags ? "?" : nullptr, exactFlags ? &usedDefault : nullptr);
  if (usedDefault) return false;
  std::wstring back(static_cast<std::size_t>(wideLength) + 1, L'\0');
  const int backLength = MultiByteToWideChar(codePage, 0, bytes.data(), length, back.data(),
                                             static_cast<int>(back.size()));
  return backLength == wideLength &&
         std::wmemcmp(back.data(), wide, static_cast<std::size_t>(wideLength)) == 0;
}

}  // namespace

ProgramArguments programArguments(int argc, char* argv[]) {
  ProgramArguments arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    // Without the wide command line the C runtime's is all there is; nothing is lost by
    // taking it rather than refusing to start.
    for (int i = 0; i < argc; ++i) arguments.values.emplace_back(argv[i]);
    return arguments;
  }
  const unsigned codePage = GetOEMCP();
  bool optionsEnded = false;
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const bool carried = toCodePage(codePage, wide[i], bytes);
    if (!carried && i > 0 && !arguments.uncarried) arguments.uncarried = bytes;
    if (i > 0 && !optionsEnded && bytes == "/?") bytes = "--help";
    if (i > 0 && bytes == "--") optionsEnded = true;
    arguments.values.push_back(bytes);
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace tiksweep
