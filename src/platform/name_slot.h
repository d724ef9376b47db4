// The name slot: the one form in which a file name is kept, from the listing that finds it to
// the request that deletes it: by the listings, the name lists, the keep-list file, the sweep's
// comparison and the report.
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

class FileSystem;

class NameSlot {
 public:
  static constexpr std::size_t kSize = 12;

  // Twelve zero bytes, as a slot that nothing wrote.
  NameSlot() = default;
  // The slot of name.
  static NameSlot of(std::string_view name);

  // Whether a slot carries name faithfully, so that its name() is name again: 1 to 12 bytes,
  // no byte below 0x20, not ending in a space.
  static bool carries(std::string_view name);
  // text without the spaces after its last other byte, which fill a slot and belong to no name.
  static std::string_view withoutFill(std::string_view text);

  // The 12 bytes, as stored.
  std::string_view text() const { return {bytes_.data(), kSize}; }
  // The name the slot holds, without the spaces that fill it.
  std::string_view name() const { return withoutFill(text()); }
  bool unwritten() const { return head() == 0 && tail() == 0; }
  // The slot as a listing by fileSystem spells the name: upper-cased by the file system's own
  // rule where letter case names no difference there, unchanged elsewhere.
  NameSlot asListedBy(const FileSystem& fileSystem) const;

  // The first 8 bytes and the last 4, as two loads: the comparisons are made on these, since a
  // byte loop would cost far more.
  std::uint64_t head() const {
    std::uint64_t word;
    std::memcpy(&word, bytes_.data(), sizeof word);
    return word;
  }
  std::uint32_t tail() const {
    std::uint32_t word;
    std::memcpy(&word, bytes_.data() + sizeof(std::uint64_t), sizeof word);
    return word;
  }

  friend bool operator==(const NameSlot& left, const NameSlot& right) {
    return left.head() == right.head() && left.tail() == right.tail();
  }

 private:
  std::array<char, kSize> bytes_{};
};

static_assert(sizeof(NameSlot) == NameSlot::kSize, "slots lie side by side in a name list");

}  // namespace tiksweep
