// The local time and the process id on a POSIX system.
#pragma once

#include <string_view>

#include "platform/system.h"

namespace tiksweep {

// The end of a text line on POSIX, for files and standard error alike.
inline constexpr std::string_view kPosixLineEnd = "\n";

class PosixSystem final : public System {
 public:
  LocalDateTime localDateTime() override;
  std::uint32_t processId() override;
  std::string_view lineEnd() const override { return kPosixLineEnd; }
};

}  // namespace tiksweep
