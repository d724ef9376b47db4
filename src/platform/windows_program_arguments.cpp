#include "platform/program_arguments.h"

#include <windows.h>
#include <shellapi.h>

#include "platform/windows_names.h"

namespace tiksweep {

ProgramArguments programArguments(int argc, char* argv[]) {
  ProgramArguments arguments;
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) {
    // It fails only without memory for the copy; the C runtime's arguments are then the best
    // there is.
    for (int i = 0; i < argc; ++i) arguments.values.emplace_back(argv[i]);
    return arguments;
  }
  const unsigned codePage = GetOEMCP();
  bool optionsEnded = false;
  std::string bytes;
  for (int i = 0; i < count; ++i) {
    const bool carried = codePageFromWide(codePage, wide[i], bytes);
    if (!carried && i > 0 && !arguments.uncarried) arguments.uncarried = bytes;
    if (i > 0 && !optionsEnded && bytes == "/?") bytes = "--help";
    if (i > 0 && bytes == "--") optionsEnded = true;
    arguments.values.push_back(bytes);
  }
  LocalFree(wide);
  return arguments;
}

}  // namespace tiksweep
