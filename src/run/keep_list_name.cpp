#include "run/keep_list_name.h"

#include <algorithm>
#include <vector>

#include "platform/file_system.h"

namespace tiksweep {
namespace {

bool isLog(FileSystem& fileSystem, std::string_view name, const FilePlace* log) {
  if (log == nullptr || log->baseName != name) return false;
  FileIdentity here;
  return fileSystem.directoryIdentity(".", here).ok() && here == log->directory;
}

}  // namespace

std::string keepListName(FileSystem& fileSystem, const FilePlace* log) {
  const std::string name(kKeepListFileName);
  // A directory that cannot be searched leaves the name as it is: the lock's opening then meets
  // what made the search fail.
  std::vector<std::string> spellings;
  if (!fileSystem.spellingsOf(name, spellings).ok()) return name;
  if (std::find(spellings.begin(), spellings.end(), name) != spellings.end()) return name;
  // A log of that spelling would be cut and filled with slots, and its lines would land among
  // them.
  for (const std::string& spelling : spellings)
    if (!isLog(fileSystem, spelling, log)) return spelling;
  return name;
}

}  // namespace tiksweep
