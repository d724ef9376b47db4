// The queue files a run has read, known by identity (device and inode, on Windows the volume
// and file index), not by name: a queue file the mailer renames away and back is the same
// file, and what was read of it still counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "console/source_location.h"
#include "platform/file_system.h"
#include "platform/name_slot.h"

namespace tiksweep {

struct KnownQueueFile {
  FileIdentity identity;
  NameSlot name;  // the name it was last read by
  // The moment from which a change to it has not been seen yet.
  FileTime unseenFrom;
  // Listed when the run started: such a file must have had one whole read before the first
  // deletion.
  bool fromStart = false;
  // One read of it saw all of it, settled and unchanged from the read's start to its end.
  bool wholeRead = false;
};

class KnownQueueFiles {
 public:
  // The record of the file with identity, or nullptr for a file not read yet.
  KnownQueueFile* find(const FileIdentity& identity);
  // The record of the file with identity, made when there is none. Storage that cannot be had
  // stops the run with 7 "Out of memory".
  KnownQueueFile& record(const FileIdentity& identity,
                         SourceLocation where = SourceLocation::current());

  std::vector<KnownQueueFile>& all() { return files_; }

 private:
  struct Hash {
    std::size_t operator()(const FileIdentity& identity) const {
      std::uint64_t x = identity.inode ^ (identity.device * 0x9E3779B97F4A7C15ull);
      x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
      x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
      return static_cast<std::size_t>(x ^ (x >> 31));
    }
  };
  std::vector<KnownQueueFile> files_;
  std::unordered_map<FileIdentity, std::size_t, Hash> positions_;
};

}  // namespace tiksweep
