// The file platform and the terminal of the system the program was built for. The build picks
// the one definition (posix_native_platform.cpp or windows_native_platform.cpp), so the entry
// point names no system.
//
// The file system is made first and must outlive the terminal, as the run expects.
#pragma once

#include <memory>

#include "platform/file_system.h"
#include "platform/system.h"
#include "platform/terminal.h"

namespace tiksweep {

std::unique_ptr<FileSystem> makeNativeFileSystem();
std::unique_ptr<System> makeNativeSystem();
std::unique_ptr<Terminal> makeNativeTerminal();

}  // namespace tiksweep
