// A set of name slots, for questions the keep list's ordered search need not answer: whether
// any line of the queue named a file, and whether a slot is held already. Slots are compared
// as the keep list compares them, byte for byte; adding and asking cost the same however many
// the set holds. A slot of twelve zero bytes (one a listing left unwritten) is never held.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/source_location.h"
#include "platform/name_slot.h"

namespace tiksweep {

class NameSet {
 public:
  // Adds slot; gives whether it was new. Storage that cannot be had stops the run with 7
  // "Out of memory".
  bool add(const NameSlot& slot, SourceLocation where = SourceLocation::current());
  bool holds(const NameSlot& slot) const;
  std::size_t size() const { return count_; }

 private:
  // The table's slots lie in one block, open to the next free one after a clash; an unwritten
  // slot marks a free place, which is why it cannot be held itself.
  static std::size_t hashOf(const NameSlot& slot) {
    // Names of one queue often differ only in a few bytes in the middle: every byte must reach
    // the low bits the table is indexed by.
    std::uint64_t x = slot.head() ^ (std::uint64_t{slot.tail()} * 0x9E3779B97F4A7C15ull);
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return static_cast<std::size_t>(x ^ (x >> 31));
  }
  void grow(const SourceLocation& where);

  std::vector<NameSlot> table_;
  std::size_t count_ = 0;
};

}  // namespace tiksweep
