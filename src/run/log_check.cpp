#include "run/log_check.h"

#include "platform/file_system.h"
#include "platform/wildcard_match.h"
#include "run/queue_phase.h"
#include "run/tic_sweep.h"

namespace tiksweep {

std::optional<std::string> logIsRunFile(FileSystem& fileSystem, std::string_view logName,
                                        std::string_view queueDirectory) {
  FileIdentity logDirectory;
  std::string baseName;
  FileIdentity queue;
  if (!fileSystem.locate(logName, logDirectory, baseName).ok() ||
      !fileSystem.directoryIdentity(queueDirectory, queue).ok() || logDirectory != queue)
    return std::nullopt;
  // The names compared as the listings and the keep list's opening compare them.
  if (wildcardMatches(kTicPattern, baseName)) return "a TIC file of the queue directory";
  if (wildcardMatches(kQueuePattern, baseName)) return "a queue file of the queue directory";
  std::string keepList(kKeepListFileName);
  fileSystem.upperCaseName(keepList);
  fileSystem.upperCaseName(baseName);
  if (baseName == keepList) return "the keep list of the queue directory";
  return std::nullopt;
}

}  // namespace tiksweep
