/*
 * Builds and writes fixed-size name slots; making a slot from a name goes through write, so both
 * ways cut and pad alike.
 */
#include "fileservices/name_slot.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace tiksweep {

NameSlot NameSlot::of(std::string_view name) {
  NameSlot slot;
  write(slot.bytes_.data(), name);
  return slot;
}

NameSlot NameSlot::at(const char* storage) {
  NameSlot slot;
  std::memcpy(slot.bytes_.data(), storage, kSize);
  return slot;
}

void NameSlot::write(char* storage, std::string_view name) {
  // A 15-byte name gives length 12 and leaves nothing to fill; an empty name gives twelve spaces,
  // which unwritten still tells from zero bytes.
  const std::size_t length = std::min(name.size(), kSize);
  std::copy_n(name.begin(), length, storage);
  std::fill(storage + length, storage + kSize, ' ');
}

bool NameSlot::unwritten() const {
  return std::all_of(bytes_.begin(), bytes_.end(), [](char c) { return c == '\0'; });
}

}  // namespace tiksweep
