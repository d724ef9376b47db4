/*
 * Gives the caller sole ownership of new Windows objects, seen only through the platform's
 * interfaces.
 */
#include "platform/native_platform.h"

#include "platform/windows_file_system.h"
#include "platform/windows_system.h"
#include "platform/windows_terminal.h"

namespace tiksweep {

std::unique_ptr<FileSystem> makeNativeFileSystem() {
  return std::make_unique<WindowsFileSystem>();
}

std::unique_ptr<System> makeNativeSystem() { return std::make_unique<WindowsSystem>(); }

// Whether standard input and output are consoles is settled once, during this call.
std::unique_ptr<Terminal> makeNativeTerminal() { return std::make_unique<WindowsTerminal>(); }

}  // namespace tiksweep
