// The name slot: the one form in which a file name is kept, by the listings, the name lists,
// the keep-list file and the sweep's comparison.
//
// A slot is 12 bytes holding a name from the first byte on and spaces (0x20) after it, with no
// terminator and no length. A name of 12 bytes fills it; a longer one is cut after its 12th
// byte. A slot that nothing wrote holds twelve zero bytes, which no name gives. Two slots are
// equal when their 12 bytes are, position by position: nothing is folded or trimmed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace tiksweep {

class NameSlot {
 public:
  static constexpr std::size_t kSize = 12;

  // Twelve zero bytes, as a slot that nothing wrote.
  NameSlot() = default;
  // The slot of name.
  static NameSlot of(std::string_view name);
  // The 12 bytes at storage, as a slot.
  static NameSlot at(const char* storage);
  // Writes the slot of name into the 12 bytes at storage.
  static void write(char* storage, std::string_view name);
  // Whether the 12 bytes at left equal the 12 bytes at right.
  static bool equal(const char* left, const char* right) {
    return head(left) == head(right) && tail(left) == tail(right);
  }

  std::string_view text() const { return {bytes_.data(), kSize}; }
  const char* data() const { return bytes_.data(); }
  bool unwritten() const;

  friend bool operator==(const NameSlot& left, const NameSlot& right) {
    return equal(left.data(), right.data());
  }

 private:
  // A slot's first 8 bytes and its last 4, as two loads: a byte loop would cost far more.
  static std::uint64_t head(const char* slot) {
    std::uint64_t word;
    std::memcpy(&word, slot, sizeof word);
    return word;
  }
  static std::uint32_t tail(const char* slot) {
    std::uint32_t word;
    std::memcpy(&word, slot + 8, sizeof word);
    return word;
  }

  std::array<char, kSize> bytes_{};
};

static_assert(sizeof(NameSlot) == NameSlot::kSize, "slots lie side by side in a name list");

}  // namespace tiksweep
