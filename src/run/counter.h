// The run's counters are signed 16-bit and must never wrap: a wrapped kept count would size a
// keep list that misses names, and the sweep would delete the TIC files they protect.
#pragma once

#include <cstdint>
#include <limits>

namespace tiksweep {

inline void countOne(std::int16_t& counter) {
  if (counter < std::numeric_limits<std::int16_t>::max()) ++counter;
}

}  // namespace tiksweep
