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

std::size_t NameSlot::firstEqual(const char* slots, std::size_t count, const char* slot) {
  static_assert(kSize == 12);
  // The sweep makes up to 5,461 x 5,461 of these comparisons. Almost every slot differs from
  // the one sought in its first 8 bytes, so each costs one compare against memory and a branch
  // that is not taken, 32 slots to a round; only a slot whose first 8 bytes agree is looked at
  // whole, so the first equal slot is still the one found.
  const std::uint64_t wantedHead = head(slot);
  const std::uint32_t wantedTail = tail(slot);
  std::size_t k = 0;
  constexpr std::size_t kRound = 32;
  for (; k + kRound <= count; k += kRound) {
    const char* const round = slots + k * kSize;
#pragma GCC unroll 32
    for (std::size_t j = 0; j < kRound; ++j) {
      const char* const candidate = round + j * kSize;
      if (head(candidate) == wantedHead && tail(candidate) == wantedTail) return k + j;
    }
  }
  for (; k < count; ++k) {
    const char* const candidate = slots + k * kSize;
    if (head(candidate) == wantedHead && tail(candidate) == wantedTail) return k;
  }
  return count;
}

bool NameSlot::unwritten() const {
  return std::all_of(bytes_.begin(), bytes_.end(), [](char c) { return c == '\0'; });
}

}  // namespace tiksweep
