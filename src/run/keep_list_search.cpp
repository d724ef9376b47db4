#include "run/keep_list_search.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "console/run_error.h"
#include "fileservices/name_slot.h"

namespace tiksweep {
namespace keep_list_search_detail {
namespace {

std::uint64_t headOf(const char* slot) {
  std::uint64_t head;
  std::memcpy(&head, slot, sizeof head);
  return head;
}

std::uint32_t tailOf(const char* slot) {
  std::uint32_t tail;
  std::memcpy(&tail, slot + sizeof(std::uint64_t), sizeof tail);
  return tail;
}

}  // namespace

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

void KeepListSearch::append(const char* slots, int count, SourceLocation where) {
  if (count <= 0) return;
  const std::size_t first = tails_.size();
  const std::size_t total = first + static_cast<std::size_t>(count);
  try {
    rounds_.resize((total + kRoundSize - 1) / kRoundSize);
    tails_.reserve(total);
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, where);
  }
  for (std::size_t k = first; k < total; ++k) {
    const char* const slot = slots + (k - first) * NameSlot::kSize;
    rounds_[k / kRoundSize].heads[k % kRoundSize] = headOf(slot);
    tails_.push_back(tailOf(slot));
  }
}

int KeepListSearch::firstEqual(std::string_view slot) const {
  const std::uint64_t head = headOf(slot.data());
  const std::uint32_t tail = tailOf(slot.data());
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
