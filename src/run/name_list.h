// A name list: name slots 1 to count in one block, nothing between them.
//
// Sizing gives a block of count x 12 bytes, every byte zero, and releases the old block first.
// A count above 5,461 (more than 65,536 bytes) stops the run with 9 "Subscript out of range";
// storage that cannot be had with 7 "Out of memory". A count below 1 is never sized by the run.
// A list may also grow a slot at a time, under the same limit and with the same stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/source_location.h"
#include "platform/name_slot.h"

namespace tiksweep {

inline constexpr int kMaxListCount = 5461;

// The stop's words for more names than a list holds: "more than 5,461 " and what.
std::string tooManyNames(std::string_view what);

class NameList {
 public:
  NameList() = default;
  // A list handed on takes its slots along; the one it came from is left without any.
  NameList(NameList&& other) noexcept;
  NameList& operator=(NameList&& other) noexcept;

  // what names the list's names in the stop's words: "more than 5,461 " and what.
  void size(int count, std::string_view what, SourceLocation where = SourceLocation::current());
  // Adds slot after the last one; the slots before it keep their bytes (though not their
  // storage: data() may move).
  void append(const NameSlot& slot, std::string_view what,
              SourceLocation where = SourceLocation::current());

  int count() const { return count_; }
  NameSlot* data() { return slots_.get(); }
  // Slot k, 1-based.
  const NameSlot& slot(int k) const { return slots_[static_cast<std::size_t>(k - 1)]; }
  // Slots first to count, 1-based.
  std::span<const NameSlot> slotsFrom(int first) const {
    return {slots_.get() + (first - 1), static_cast<std::size_t>(count_ - (first - 1))};
  }

 private:
  std::unique_ptr<NameSlot[]> slots_;
  int count_ = 0;
  int capacity_ = 0;
};

}  // namespace tiksweep
