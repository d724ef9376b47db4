// The wide form of the keep-list search, for x86-64 processors that have AVX2. The rest of the
// program is built for the processor's baseline, so only these functions may use AVX2, and only
// once the processor has been asked.
#include <immintrin.h>

#include "run/keep_list_search.h"

namespace tiksweep::keep_list_search_detail {
namespace {

// All bits set in each of the 4 lanes whose head equals the one wanted.
__attribute__((target("avx2"))) __m256i agreeing(const __m256i* lanes, int v, __m256i wanted) {
  return _mm256_cmpeq_epi64(_mm256_loadu_si256(lanes + v), wanted);
}

}  // namespace

__attribute__((target("avx2"))) std::size_t wideAgreeingRound(const HeadRound* rounds,
                                                              std::size_t roundCount,
                                                              std::size_t r, std::uint64_t head) {
  constexpr int kVectors = kRoundSize / 4;
  static_assert(kVectors % 4 == 0, "a round is a multiple of four vectors of four heads");
  const __m256i wanted = _mm256_set1_epi64x(static_cast<long long>(head));
  const HeadRound* const end = rounds + roundCount;
  for (const HeadRound* round = rounds + r; round < end; ++round) {
    const auto* lanes = reinterpret_cast<const __m256i*>(round->heads.data());
    // Four chains of ORs rather than one, so that an OR seldom waits for the one before it.
    __m256i any0 = agreeing(lanes, 0, wanted);
    __m256i any1 = agreeing(lanes, 1, wanted);
    __m256i any2 = agreeing(lanes, 2, wanted);
    __m256i any3 = agreeing(lanes, 3, wanted);
#pragma GCC unroll 16
    for (int v = 4; v < kVectors; v += 4) {
      any0 = _mm256_or_si256(any0, agreeing(lanes, v, wanted));
      any1 = _mm256_or_si256(any1, agreeing(lanes, v + 1, wanted));
      any2 = _mm256_or_si256(any2, agreeing(lanes, v + 2, wanted));
      any3 = _mm256_or_si256(any3, agreeing(lanes, v + 3, wanted));
    }
    const __m256i any = _mm256_or_si256(_mm256_or_si256(any0, any1), _mm256_or_si256(any2, any3));
    if (!_mm256_testz_si256(any, any)) return static_cast<std::size_t>(round - rounds);
  }
  return roundCount;
}

// The processor's answer, which also tells whether the operating system keeps the wide
// registers across a switch.
bool wideFormRuns() { return __builtin_cpu_supports("avx2"); }

}  // namespace tiksweep::keep_list_search_detail
