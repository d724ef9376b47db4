#include "platform/file_system.h"

#include <algorithm>

namespace tiksweep {

std::string_view FindBuffer::name() const {
  const auto* first = reinterpret_cast<const char*>(bytes.data() + kNameOffset);
  std::size_t length = 0;
  while (length < kNameSize - 1 && first[length] != '\0') ++length;
  return {first, length};
}

void FindBuffer::setName(std::string_view name) {
  const std::size_t length = std::min(name.size(), kNameSize - 1);
  std::fill_n(bytes.begin() + kNameOffset, kNameSize, 0);
  std::copy_n(name.begin(), length, bytes.begin() + kNameOffset);
}

}  // namespace tiksweep
