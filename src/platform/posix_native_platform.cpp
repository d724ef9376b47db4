/*
 * Binds the platform factories to their POSIX classes; callers get only the interface types.
 */
#include "platform/native_platform.h"

#include "platform/posix_file_system.h"
#include "platform/posix_system.h"
#include "platform/posix_terminal.h"

namespace tiksweep {

std::unique_ptr<FileSystem> makeNativeFileSystem() { return std::make_unique<PosixFileSystem>(); }

std::unique_ptr<System> makeNativeSystem() { return std::make_unique<PosixSystem>(); }

// Constructing it already makes the whole process ignore SIGPIPE and SIGXFSZ.
std::unique_ptr<Terminal> makeNativeTerminal() { return std::make_unique<PosixTerminal>(); }

}  // namespace tiksweep
