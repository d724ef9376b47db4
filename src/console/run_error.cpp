#include "console/run_error.h"

namespace tiksweep {

std::uint16_t sourceFileNumber(std::string_view path) {
  // A Windows build names its sources with backslashes; the number must not depend on that.
  const auto separator = path.find_last_of("/\\");
  if (separator != std::string_view::npos) path.remove_prefix(separator + 1);
  std::uint32_t hash = 2166136261u;
  for (const char c : path) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  // Fold to 16 bits so every bit of the name still counts.
  return static_cast<std::uint16_t>((hash >> 16) ^ (hash & 0xFFFFu));
}

Location Location::of(const SourceLocation& where) {
  return Location{sourceFileNumber(where.file_name()),
                  static_cast<std::uint16_t>(where.line() & 0xFFFFu)};
}

}  // namespace tiksweep
