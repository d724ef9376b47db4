#include "platform/posix_system.h"

#include <time.h>
#include <unistd.h>

namespace tiksweep {

LocalDateTime PosixSystem::localDateTime() {
  const time_t now = time(nullptr);
  tm local{};
  // Without a time zone the system takes UTC; a date is still given.
  if (localtime_r(&now, &local) == nullptr) return {};
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
          local.tm_hour,        local.tm_min,     local.tm_sec,
          static_cast<int>(local.tm_gmtoff / 60)};
}

std::uint32_t PosixSystem::processId() { return static_cast<std::uint32_t>(getpid()); }

}  // namespace tiksweep
