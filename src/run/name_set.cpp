/*
 * Adding and asking walk the same path, from a slot's hashed place to the first free one, wrapping
 * at the table's end; nothing is removed singly, so a free place proves a slot absent.
 */
#include "run/name_set.h"

#include <new>

#include "console/run_error.h"

namespace tiksweep {

bool NameSet::holds(const NameSlot& slot) const {
  if (table_.empty() || slot.unwritten()) return false;
  // The size is 64 doubled some number of times, so size - 1 masks out a valid index.
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hashOf(slot) & mask;; at = (at + 1) & mask) {
    if (table_[at] == slot) return true;
    if (table_[at].unwritten()) return false;
  }
}

bool NameSet::add(const NameSlot& slot, SourceLocation where) {
  if (slot.unwritten()) return false;
  // At most half full, so that a search meets a free place soon.
  if ((count_ + 1) * 2 > table_.size()) grow(where);
  // Taken after growing, which changes the size: with 32 held in 64, (32 + 1) * 2 = 66 makes it
  // 128.
  const std::size_t mask = table_.size() - 1;
  for (std::size_t at = hashOf(slot) & mask;; at = (at + 1) & mask) {
    if (table_[at] == slot) return false;
    if (table_[at].unwritten()) {
      table_[at] = slot;
      ++count_;
      return true;
    }
  }
}

void NameSet::grow(const SourceLocation& where) {
  std::vector<NameSlot> old;
  try {
    old.swap(table_);
    table_.resize(old.empty() ? 64 : old.size() * 2);
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, where);
  }
  const std::size_t mask = table_.size() - 1;
  // The wider mask can move a slot, so each is placed anew; they all differ, so no comparison is
  // needed and count_ stands.
  for (const NameSlot& slot : old) {
    if (slot.unwritten()) continue;
    std::size_t at = hashOf(slot) & mask;
    while (!table_[at].unwritten()) at = (at + 1) & mask;
    table_[at] = slot;
  }
}

}  // namespace tiksweep
