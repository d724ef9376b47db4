#include "run/known_queue_files.h"

#include <new>

#include "console/run_error.h"

namespace tiksweep {

KnownQueueFile* KnownQueueFiles::find(const FileIdentity& identity) {
  const auto found = positions_.find(identity);
  return found == positions_.end() ? nullptr : &files_[found->second];
}

KnownQueueFile& KnownQueueFiles::record(const FileIdentity& identity, SourceLocation where) {
  if (KnownQueueFile* known = find(identity)) return *known;
  try {
    KnownQueueFile known;
    known.identity = identity;
    files_.push_back(known);
    try {
      positions_.emplace(identity, files_.size() - 1);
    } catch (...) {
      files_.pop_back();
      throw;
    }
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, where);
  }
  return files_.back();
}

}  // namespace tiksweep
