// Name slots as the tests write their expectations: a name in its 12-byte slot, space-padded
// (or cut), the form the listing, the keep list and the report's name columns all use.
#pragma once

#include <string>

namespace tiksweep::testing {

inline std::string padded(const std::string& name) {
  return (name + std::string(12, ' ')).substr(0, 12);
}

}  // namespace tiksweep::testing
