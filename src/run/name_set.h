// A set of name slots, for questions the keep list's ordered search need not answer: whether
// any line of the queue named a file, and whether a slot is held already. Slots are compared
// as the keep list compares them, byte for byte; adding and asking cost the same however many
// the set holds.
#pragma once

#include <cstddef>
#include <unordered_set>

#include "console/source_location.h"
#include "platform/name_slot.h"

namespace tiksweep {

class NameSet {
 public:
  // Adds slot; gives whether it was new. Storage that cannot be had stops the run with 7
  // "Out of memory".
  bool add(const NameSlot& slot, SourceLocation where = SourceLocation::current());
  bool holds(const NameSlot& slot) const { return slots_.count(slot) != 0; }
  std::size_t size() const { return slots_.size(); }

 private:
  struct Hash {
    std::size_t operator()(const NameSlot& slot) const {
      // The head alone is nearly always enough; the tail keeps "ABCDEFGH.TIC" and
      // "ABCDEFGH.TIB" apart.
      return static_cast<std::size_t>((slot.head() ^ (std::uint64_t{slot.tail()} << 29)) *
                                      0x9E3779B97F4A7C15ull >> 17);
    }
  };
  std::unordered_set<NameSlot, Hash> slots_;
};

}  // namespace tiksweep
