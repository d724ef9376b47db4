#include "run/log_check.h"

#include <algorithm>
#include <utility>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/wildcard_match.h"
#include "run/queue_phase.h"
#include "run/tic_sweep.h"
#include "runfiles/run_log.h"

namespace tiksweep {
namespace {

// What a file named baseName in the queue directory would be to the run, if anything.
std::optional<std::string> runFileNamed(std::string_view baseName) {
  // The names compared as the listings compare them. The keep list's name in any ASCII case:
  // where the keep list is missing, the run takes another spelling of it for the keep list,
  // and a directory that ignores letter case reaches it by any.
  if (wildcardMatches(kTicPattern, baseName)) return "a TIC file of the queue directory";
  if (wildcardMatches(kQueuePattern, baseName)) return "a queue file of the queue directory";
  if (std::equal(baseName.begin(), baseName.end(), kKeepListFileName.begin(),
                 kKeepListFileName.end(),
                 [](char a, char b) { return upperAscii(a) == upperAscii(b); }))
    return "the keep list of the queue directory";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> logIsRunFile(FileSystem& fileSystem, std::string_view logName,
                                        std::string_view queueDirectory) {
  FileIdentity logDirectory;
  std::string baseName;
  FileIdentity queue;
  if (!fileSystem.locate(logName, logDirectory, baseName).ok() ||
      !fileSystem.directoryIdentity(queueDirectory, queue).ok() || logDirectory != queue)
    return std::nullopt;
  return runFileNamed(baseName);
}

std::optional<std::string> logIsRunFile(FileSystem& fileSystem, const FilePlace& opened,
                                        std::string_view queueDirectory) {
  FileIdentity queue;
  if (!fileSystem.directoryIdentity(queueDirectory, queue).ok() || opened.directory != queue)
    return std::nullopt;
  return runFileNamed(opened.baseName);
}

std::optional<std::string> openRunLog(RunLog& log, FileSystem& fileSystem,
                                      std::string_view logName, std::string_view queueDirectory) {
  const std::string quoted = "'" + std::string(logName) + "'";
  if (const auto runFile = logIsRunFile(fileSystem, logName, queueDirectory))
    return "cannot use the log " + quoted + ": it would be " + *runFile;
  if (const auto failed = log.open(logName))
    return "cannot open the log " + quoted + ": " + *failed;
  if (const auto runFile = logIsRunFile(fileSystem, log.place(), queueDirectory)) {
    // Nothing was written through it yet, so giving it back leaves the file as it was.
    log.close();
    return "cannot use the log " + quoted + ": it would be " + *runFile;
  }
  return std::nullopt;
}

}  // namespace tiksweep
