// Caller storage for a wildcard listing, as the listing tests on every platform lay it out:
// the slots asked for and a guard slot behind them, all marked as untouched.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "fileservices/name_slot.h"

namespace tiksweep::testing {

inline constexpr char kUntouched = '#';

struct Slots {
  explicit Slots(int count) : bytes((count + 1) * NameSlot::kSize, kUntouched) {}
  char* data() { return bytes.data(); }
  std::string slot(int k) const { return bytes.substr((k - 1) * NameSlot::kSize, NameSlot::kSize); }
  // The names in slots 1..count with their filling spaces removed.
  std::vector<std::string> names(int count) const {
    std::vector<std::string> out;
    for (int k = 1; k <= count; ++k) {
      std::string s = slot(k);
      s.erase(s.find_last_not_of(' ') + 1);
      out.push_back(s);
    }
    return out;
  }
  bool untouchedFrom(int k) const {
    return std::all_of(bytes.begin() + (k - 1) * NameSlot::kSize, bytes.end(),
                       [](char c) { return c == kUntouched; });
  }
  std::string bytes;
};

}  // namespace tiksweep::testing
