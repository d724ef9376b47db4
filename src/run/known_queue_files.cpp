/*
 * Keeps the records in one vector in the order they were added, with a hash index from identity to
 * position that is not built until a hint first misses. From then on an add extends both, so the
 * two must agree. Positions outlast the vector's growth, but a pointer or reference handed out may
 * not outlast the next add.
 */
#include "run/known_queue_files.h"

#include <new>

#include "console/run_error.h"

namespace tiksweep {

void KnownQueueFiles::index() {
  for (std::size_t k = 0; k < files_.size(); ++k) positions_.emplace(files_[k].identity, k);
  indexed_ = true;
}

KnownQueueFile* KnownQueueFiles::find(const FileIdentity& identity, std::size_t& hint) {
  if (hint < files_.size() && files_[hint].identity == identity) return &files_[hint++];
  try {
    if (!indexed_) index();
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, SourceLocation::current());
  }
  const auto found = positions_.find(identity);
  if (found == positions_.end()) return nullptr;
  // A file found at position 7 sets the hint to 8, so the next file in order hits without hashing;
  // a miss leaves the hint unmoved.
  hint = found->second + 1;
  return &files_[found->second];
}

KnownQueueFile& KnownQueueFiles::record(const FileIdentity& identity, std::size_t hint,
                                        SourceLocation where) {
  if (KnownQueueFile* known = find(identity, hint)) return *known;
  return add(identity, where);
}

void KnownQueueFiles::reserve(std::size_t count, SourceLocation where) {
  try {
    files_.reserve(count);
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, where);
  }
}

KnownQueueFile& KnownQueueFiles::add(const FileIdentity& identity, SourceLocation where) {
  // Before the first look a file gets one record per name it was read by; the index the look
  // makes keeps the first, which that name's own read filled in.
  try {
    KnownQueueFile known;
    known.identity = identity;
    files_.push_back(known);
    if (indexed_) {
      try {
        positions_.emplace(identity, files_.size() - 1);
      } catch (...) {
        // Otherwise the vector would keep a record that the index cannot find.
        files_.pop_back();
        throw;
      }
    }
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, where);
  }
  return files_.back();
}

}  // namespace tiksweep
