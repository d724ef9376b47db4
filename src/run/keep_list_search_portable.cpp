// The keep-list search on a processor without a wide form: the scalar form serves.
#include "run/keep_list_search.h"

namespace tiksweep::keep_list_search_detail {

std::size_t wideAgreeingRound(const HeadRound* rounds, std::size_t roundCount, std::size_t r,
                              std::uint64_t head) {
  return scalarAgreeingRound(rounds, roundCount, r, head);
}

bool wideFormRuns() { return false; }

}  // namespace tiksweep::keep_list_search_detail
