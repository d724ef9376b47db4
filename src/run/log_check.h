// Whether a log may be used: never one of the files a run works on. A log named like a TIC file
// in the queue directory would be deleted by the run it logs, one named like a queue file would
// be read as one, and the keep list would take its lines. A log with a second name would carry
// its lines into the file under that name, whichever file of the queue it is.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tiksweep {

class FileSystem;
class RunLog;
struct FilePlace;

// Where the log named logName (a name as the program was started with it, a symbolic link
// followed to the file it leads to) lies in the directory queueDirectory names, under a name
// that matches "*.TIC" or "Q-*.*" or is the keep list's: the words for what it would be.
// Nothing when it lies elsewhere, or when either place cannot be told (the log's opening then
// says why it cannot be had).
std::optional<std::string> logIsRunFile(FileSystem& fileSystem, std::string_view logName,
                                        std::string_view queueDirectory);

// The same for the log as it was opened, at the place its opening found it.
std::optional<std::string> logIsRunFile(FileSystem& fileSystem, const FilePlace& opened,
                                        std::string_view queueDirectory);

// Opens log as logName for the run of queueDirectory, or gives the line that tells the operator
// why it cannot be had; then log is not open, and nothing was written. The name is judged
// before the opening, so that a missing log is not made among the run's files, and the file
// opened is judged again where the opening found it, so that no change to the names between
// the two can slip a run's file in.
std::optional<std::string> openRunLog(RunLog& log, FileSystem& fileSystem,
                                      std::string_view logName, std::string_view queueDirectory);

}  // namespace tiksweep
