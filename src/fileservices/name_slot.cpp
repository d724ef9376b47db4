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
  const std::size_t length = std::min(name.size(), kSize);
  std::copy_n(name.begin(), length, storage);
  std::fill(storage + length, storage + kSize, ' ');
}

bool NameSlot::equal(const char* left, const char* right) {
  static_assert(kSize == 12);
  // Two loads a side instead of a byte loop: the sweep makes up to 5,461 x 5,461 of these.
  std::uint64_t leftHead = 0, rightHead = 0;
  std::uint32_t leftTail = 0, rightTail = 0;
  std::memcpy(&leftHead, left, 8);
  std::memcpy(&rightHead, right, 8);
  std::memcpy(&leftTail, left + 8, 4);
  std::memcpy(&rightTail, right + 8, 4);
  return leftHead == rightHead && leftTail == rightTail;
}

bool NameSlot::unwritten() const {
  return std::all_of(bytes_.begin(), bytes_.end(), [](char c) { return c == '\0'; });
}

}  // namespace tiksweep
