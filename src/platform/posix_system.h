// The local time and the process id on a POSIX system.
#pragma once

#include "platform/system.h"

namespace tiksweep {

class PosixSystem final : public System {
 public:
  LocalDateTime localDateTime() override;
  std::uint32_t processId() override;
};

}  // namespace tiksweep
