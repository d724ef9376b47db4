// Whether a log may be used: never one of the files a run works on. A log named like a TIC file
// in the queue directory would be deleted by the run it logs, one named like a queue file would
// be read as one, and the keep list would take its lines.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tiksweep {

class FileSystem;

// Where the log named logName (a name as the program was started with it, a symbolic link
// followed to the file it leads to) lies in the directory queueDirectory names, under a name
// that matches "*.TIC" or "Q-*.*" or is the keep list's: the words for what it would be.
// Nothing when it lies elsewhere, or when either place cannot be told (the log's opening then
// says why it cannot be had).
std::optional<std::string> logIsRunFile(FileSystem& fileSystem, std::string_view logName,
                                        std::string_view queueDirectory);

}  // namespace tiksweep
