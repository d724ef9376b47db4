#include "run/keep_list_search.h"

#include <algorithm>
#include <new>

#include "console/run_error.h"

namespace tiksweep {
namespace keep_list_search_detail {

std::size_t scalarAgreeingRound(const HeadRound* rounds, std::size_t roundCount, std::size_t r,
                                std::uint64_t head) {
  // Almost every head differs from the one sought, so a head costs one compare and a branch
  // that is not taken.
  for (; r < roundCount; ++r) {
    const auto& heads = rounds[r].heads;
#pragma GCC unroll 64
    for (std::size_t j = 0; j < kRoundSize; ++j)
      if (heads[j] == head) return r;
  }
  return roundCount;
}

}  // namespace keep_list_search_detail

using namespace keep_list_search_detail;

KeepListSearch::KeepListSearch() : KeepListSearch(Form::wide) {}

KeepListSearch::KeepListSearch(Form form)
    : form_(form == Form::wide && wideFormRuns() ? Form::wide : Form::scalar) {}

void KeepListSearch::append(std::span<const NameSlot> slots, SourceLocation where) {
  if (slots.empty()) return;
  const std::size_t first = tails_.size();
  const std::size_t total = first + slots.size();
  try {
    // Both grow by half their size or more at once, so slots appended a few at a time cost
    // no more in all than slots appended together.
    rounds_.resize((total + kRoundSize - 1) / kRoundSize);
    if (tails_.capacity() < total) tails_.reserve(std::max(total, tails_.capacity() * 2));
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, where);
  }
  for (std::size_t k = first; k < total; ++k) {
    const NameSlot& slot = slots[k - first];
    rounds_[k / kRoundSize].heads[k % kRoundSize] = slot.head();
    tails_.push_back(slot.tail());
  }
}

int KeepListSearch::firstEqual(const NameSlot& slot) const {
  const std::uint64_t head = slot.head();
  const std::uint32_t tail = slot.tail();
  const auto agreeingRound = form_ == Form::wide ? wideAgreeingRound : scalarAgreeingRound;
  const HeadRound* const rounds = rounds_.data();
  const std::size_t roundCount = rounds_.size();
  // A round in which a head agrees is looked at slot by slot, in order; its filling heads are
  // told apart from real ones only there.
  for (std::size_t r = agreeingRound(rounds, roundCount, 0, head); r < roundCount;
       r = agreeingRound(rounds, roundCount, r + 1, head)) {
    const std::size_t first = r * kRoundSize;
    const std::size_t end = std::min(first + kRoundSize, tails_.size());
    for (std::size_t k = first; k < end; ++k)
      if (rounds[r].heads[k - first] == head && tails_[k] == tail) return static_cast<int>(k) + 1;
  }
  return 0;
}

}  // namespace tiksweep
