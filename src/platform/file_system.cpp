#include "platform/file_system.h"

#include <algorithm>
#include <cstring>

namespace tiksweep {

std::string_view FindBuffer::name() const {
  const auto* first = reinterpret_cast<const char*>(bytes.data() + kNameOffset);
  const auto* nul = static_cast<const char*>(std::memchr(first, '\0', kNameSize - 1));
  return {first, nul == nullptr ? kNameSize - 1 : static_cast<std::size_t>(nul - first)};
}

void FindBuffer::setName(std::string_view name) {
  // The field as a whole: a fixed-size copy costs a few stores, where filling it and copying
  // the name in byte runs of their own would cost calls.
  std::array<unsigned char, kNameSize> field{};
  std::memcpy(field.data(), name.data(), std::min(name.size(), kNameSize - 1));
  std::memcpy(bytes.data() + kNameOffset, field.data(), kNameSize);
}

RequestStatus FileSystem::openForRemoval(std::string_view name, RemovalTarget& target) {
  target = RemovalTarget{std::string(name)};
  return RequestStatus::success();
}

RequestStatus FileSystem::removeOpened(RemovalTarget& target) { return remove(target.name); }

}  // namespace tiksweep
