#include "platform/name_slot.h"

#include <algorithm>
#include <string>

#include "platform/file_system.h"

namespace tiksweep {

NameSlot NameSlot::of(std::string_view name) {
  NameSlot slot;
  const std::size_t length = std::min(name.size(), kSize);
  std::copy_n(name.begin(), length, slot.bytes_.begin());
  std::fill(slot.bytes_.begin() + static_cast<std::ptrdiff_t>(length), slot.bytes_.end(), ' ');
  return slot;
}

bool NameSlot::carries(std::string_view name) {
  if (name.empty() || name.size() > kSize || name.back() == ' ') return false;
  if (name.size() < 8) {
    for (const char c : name)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
  }
  // Eight bytes at a time, the first eight and the last eight (they overlap below 16): a byte
  // below 0x20 borrows into its top bit when 0x20 is taken from each byte, and only such a byte
  // or one above it can.
  auto hasControlByte = [](const char* eight) {
    std::uint64_t word;
    std::memcpy(&word, eight, sizeof word);
    return ((word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull) != 0;
  };
  return !hasControlByte(name.data()) && !hasControlByte(name.data() + name.size() - 8);
}

std::string_view NameSlot::withoutFill(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? text.substr(0, 0) : text.substr(0, last + 1);
}

NameSlot NameSlot::asListedBy(const FileSystem& fileSystem) const {
  if (!fileSystem.ignoresLetterCase()) return *this;
  std::string spelt(text());
  fileSystem.upperCaseName(spelt);
  return of(spelt);
}

}  // namespace tiksweep
