// Caller storage for a wildcard listing, as the listing tests on every platform lay it out:
// the slots asked for and a guard slot behind them, all marked as untouched.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "platform/name_slot.h"

namespace tiksweep::testing {

inline constexpr char kUntouched = '#';

struct Slots {
  explicit Slots(int count)
      : slots(static_cast<std::size_t>(count + 1), untouched()) {}
  static NameSlot untouched() { return NameSlot::of(std::string(NameSlot::kSize, kUntouched)); }
  NameSlot* data() { return slots.data(); }
  std::string slot(int k) const { return std::string(slots[static_cast<std::size_t>(k - 1)].text()); }
  // Every slot's bytes, one after the other.
  std::string bytes() const {
    std::string out;
    for (const NameSlot& s : slots) out += s.text();
    return out;
  }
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
    return std::all_of(slots.begin() + (k - 1), slots.end(),
                       [](const NameSlot& s) { return s == untouched(); });
  }
  std::vector<NameSlot> slots;
};

}  // namespace tiksweep::testing
