// The queue files a run has read, known by identity (device and inode, on Windows the volume
// and file index), not by name: a queue file the mailer renames away and back is the same
// file, and what was read of it still counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
  // Its status as the last whole read saw it.
  FileStatus readWhole;
  // A read that found it empty and unchanged, not yet borne out (see tookRead).
  std::optional<FileStatus> seenEmpty;

  // Takes what a read found: its status when the read was whole. A file being cut to nothing
  // shows its new size a moment before its new status time, so an empty file with an old
  // status time may be in the middle of a cut: such a read counts only once a later look
  // finds the file as it was.
  void tookRead(bool whole, const FileStatus& status) {
    if (!whole) return;
    if (status.size == 0 && !wholeRead) {
      seenEmpty = status;
      return;
    }
    wholeRead = true;
    readWhole = status;
  }
  // Counts the empty file an earlier read found as read whole when status, taken later,
  // shows it as that read did, and settled by moment.
  void bearOutEmpty(const FileStatus& status, const FileTime& settledBy) {
    if (wholeRead || !seenEmpty || *seenEmpty != status || status.times.changed > settledBy)
      return;
    wholeRead = true;
    readWhole = status;
  }
  // Whether a status shows the file's data as its last whole read saw it: a rename, a new
  // link or new attributes move its status time, but give a reading nothing new.
  bool sameDataAs(const FileStatus& status) const {
    return wholeRead && status.size == readWhole.size &&
           status.times.modified == readWhole.times.modified;
  }
};

class KnownQueueFiles {
 public:
  // The record of the file with identity, or nullptr for a file not read yet. A look at an
  // unchanged directory lists its files in the order they were read, so the record after the
  // one found last (hint, which the search moves on) is tried first, and files are found
  // without hashing identities, whose numbers differ from one copy of a queue to the next.
  KnownQueueFile* find(const FileIdentity& identity, std::size_t& hint);
  // A new record for the file with identity, after the others: for the scan, which reads each
  // listed name once, and for a file no search found. Storage that cannot be had stops the run
  // with 7 "Out of memory".
  KnownQueueFile& add(const FileIdentity& identity,
                      SourceLocation where = SourceLocation::current());
  // Room for count records, taken at once: the records of a large queue fill a megabyte, and
  // growing to it a record at a time would copy them into fresh pages again and again.
  // Storage that cannot be had stops the run with 7 "Out of memory".
  void reserve(std::size_t count, SourceLocation where = SourceLocation::current());
  // The record of the file with identity, searched from hint on, made when there is none.
  KnownQueueFile& record(const FileIdentity& identity, std::size_t hint,
                         SourceLocation where = SourceLocation::current());
  // The position of a record, for a later search's hint.
  std::size_t positionOf(const KnownQueueFile& known) const {
    return static_cast<std::size_t>(&known - files_.data());
  }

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
  // Made at the first search the hint does not answer.
  void index();

  std::vector<KnownQueueFile> files_;
  std::unordered_map<FileIdentity, std::size_t, Hash> positions_;
  bool indexed_ = false;
};

}  // namespace tiksweep
