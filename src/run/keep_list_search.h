// The keep-list search: which kept slot, if any, equals a listed TIC file's slot.
//
// The search holds the kept slots in the order they were appended: first those loaded from the
// keep-list file, then any appended later. It answers with the first equal slot in that order,
// by a linear scan from the first slot every time: nothing is sorted, hashed or indexed.
//
// Each slot's first 8 bytes (its head) lie in an array of their own, 64 to a round, so a round
// is compared at once; only a round in which some head agrees is looked at slot by slot. On a
// processor with AVX2 the rounds are compared 4 heads to an instruction (the wide form); every
// other processor compares one head at a time (the scalar form). Both give the same answer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/source_location.h"
#include "platform/name_slot.h"

namespace tiksweep {

namespace keep_list_search_detail {

inline constexpr std::size_t kRoundSize = 64;

// A round of heads, aligned so that no wide load splits a cache line.
struct alignas(64) HeadRound {
  std::array<std::uint64_t, kRoundSize> heads{};
};

// The first of rounds r, r + 1, ... (of roundCount) in which some head equals head, or
// roundCount: the part that the two forms do each in their own way. The last round is filled up
// with zero heads, which only the slot count tells apart from real ones.
std::size_t scalarAgreeingRound(const HeadRound* rounds, std::size_t roundCount, std::size_t r,
                                std::uint64_t head);
std::size_t wideAgreeingRound(const HeadRound* rounds, std::size_t roundCount, std::size_t r,
                              std::uint64_t head);
// Whether this processor and its operating system run the wide form.
bool wideFormRuns();

}  // namespace keep_list_search_detail

class KeepListSearch {
 public:
  enum class Form { scalar, wide };

  // Whether the wide form can run here.
  static bool wideFormRuns() { return keep_list_search_detail::wideFormRuns(); }

  // The wide form where it runs, the scalar form elsewhere.
  KeepListSearch();
  // The form asked for, but the scalar one where the wide one cannot run.
  explicit KeepListSearch(Form form);

  // Appends slots after those already held. Storage that cannot be had stops the run with 7
  // "Out of memory".
  void append(std::span<const NameSlot> slots, SourceLocation where = SourceLocation::current());

  int count() const { return static_cast<int>(tails_.size()); }

  // The number (1-based, in the order appended) of the first held slot equal to slot; 0 when
  // none is.
  int firstEqual(const NameSlot& slot) const;

 private:
  Form form_;
  std::vector<keep_list_search_detail::HeadRound> rounds_;
  std::vector<std::uint32_t> tails_;
};

}  // namespace tiksweep
