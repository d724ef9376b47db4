// A system whose clock stands still and whose process id is fixed, so a log can be checked
// byte for byte.
#pragma once

#include "platform/system.h"

namespace tiksweep::testing {

class FakeSystem : public System {
 public:
  LocalDateTime now{2026, 12, 22, 5, 20, 11, 60};
  std::uint32_t pid = 1234;

  LocalDateTime localDateTime() override { return now; }
  std::uint32_t processId() override { return pid; }
  std::string_view lineEnd() const override { return "\n"; }
};

}  // namespace tiksweep::testing
