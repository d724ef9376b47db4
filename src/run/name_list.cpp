#include "run/name_list.h"

#include <algorithm>
#include <new>
#include <string>
#include <utility>

#include "console/run_error.h"

namespace tiksweep {

NameList::NameList(NameList&& other) noexcept
    : slots_(std::move(other.slots_)),
      count_(std::exchange(other.count_, 0)),
      capacity_(std::exchange(other.capacity_, 0)) {}

NameList& NameList::operator=(NameList&& other) noexcept {
  slots_ = std::move(other.slots_);
  count_ = std::exchange(other.count_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  return *this;
}

std::string tooManyNames(std::string_view what) {
  // The limit with its thousands marked, as a person writes it.
  std::string limit = std::to_string(kMaxListCount);
  for (std::size_t at = limit.size(); at > 3; at -= 3) limit.insert(at - 3, ",");
  return "more than " + limit + " " + std::string(what);
}

namespace {

RunError tooMany(std::string_view what, const SourceLocation& where) {
  return RunError(error_number::kSubscriptOutOfRange, where, {}, tooManyNames(what));
}

// A block of count slots, every byte zero.
NameSlot* newBlock(int count, const SourceLocation& where) {
  NameSlot* block = new (std::nothrow) NameSlot[static_cast<std::size_t>(count)];
  if (block == nullptr) throw RunError(error_number::kOutOfMemory, where);
  return block;
}

}  // namespace

void NameList::size(int count, std::string_view what, SourceLocation where) {
  if (count > kMaxListCount) throw tooMany(what, where);
  if (count < 1) throw RunError(error_number::kSubscriptOutOfRange, where);
  slots_.reset();
  count_ = capacity_ = 0;
  slots_.reset(newBlock(count, where));
  count_ = capacity_ = count;
}

void NameList::append(const NameSlot& slot, std::string_view what, SourceLocation where) {
  if (count_ >= kMaxListCount) throw tooMany(what, where);
  if (count_ == capacity_) {
    // Room for many more at once: a list that grows a slot at a time is copied only a few
    // times on its way to the limit.
    const int capacity = std::min(kMaxListCount, std::max(16, capacity_ * 2));
    NameSlot* block = newBlock(capacity, where);
    std::copy_n(slots_.get(), count_, block);
    slots_.reset(block);
    capacity_ = capacity;
  }
  slots_[static_cast<std::size_t>(count_++)] = slot;
}

}  // namespace tiksweep
