#include "run/name_list.h"

#include <new>
#include <utility>

#include "console/run_error.h"

namespace tiksweep {

NameList::NameList(NameList&& other) noexcept
    : slots_(std::move(other.slots_)), count_(std::exchange(other.count_, 0)) {}

NameList& NameList::operator=(NameList&& other) noexcept {
  slots_ = std::move(other.slots_);
  count_ = std::exchange(other.count_, 0);
  return *this;
}

void NameList::size(int count, SourceLocation where) {
  if (count > kMaxListCount) throw RunError(error_number::kSubscriptOutOfRange, where);
  if (count < 1) throw RunError(error_number::kSubscriptOutOfRange, where);
  slots_.reset();
  count_ = 0;
  char* block = new (std::nothrow) char[static_cast<std::size_t>(count) * NameSlot::kSize]();
  if (block == nullptr) throw RunError(error_number::kOutOfMemory, where);
  slots_.reset(block);
  count_ = count;
}

std::string_view NameList::slot(int k) const {
  return {slotData(k), NameSlot::kSize};
}

}  // namespace tiksweep
