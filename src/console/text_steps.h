// The two text steps of the line rule: finding a pattern from a start position, and taking the
// rest of a text from a position.
//
// A text is a counted run of 0 to kMaxTextLength bytes, held in a std::string; bytes are
// compared as they are (no character set, no case folding). Positions count from 1. Both steps
// refuse a start of 0 or less with RunError 5 at the caller's location.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/source_location.h"

namespace tiksweep {

inline constexpr std::size_t kMaxTextLength = 32767;

// 1-based position of the first occurrence of pattern in text at or after start; 0 when none.
// An empty text gives 0 for every pattern; an empty pattern gives start while start is within
// the text, else 0.
inline std::int16_t textFind(std::string_view text, std::string_view pattern, int start,
                             SourceLocation where = SourceLocation::current());
// The bytes of text from 1-based position start to its end; empty when start is beyond the end.
// They are given where they lie in text, so they stay valid as long as text does: nothing is
// copied, and no storage can run out for them.
std::string_view textFrom(std::string_view text, int start,
                          SourceLocation where = SourceLocation::current());

namespace text_steps_detail {
[[noreturn]] void stopOnIllegalStart(const SourceLocation& where);
}  // namespace text_steps_detail

// Always inline: the line rule searches every queue line for a pattern that is known where it
// calls, and there the search comes down to the library's search for its first byte.
[[gnu::always_inline]] inline std::int16_t textFind(std::string_view text,
                                                    std::string_view pattern, int start,
                                                    SourceLocation where) {
  if (start <= 0) text_steps_detail::stopOnIllegalStart(where);
  const auto first = static_cast<std::size_t>(start);
  if (text.empty()) return 0;
  if (pattern.empty()) return first <= text.size() ? static_cast<std::int16_t>(start) : 0;
  if (first > text.size()) return 0;
  const std::size_t found = text.find(pattern, first - 1);
  return found == std::string_view::npos ? 0 : static_cast<std::int16_t>(found + 1);
}

}  // namespace tiksweep
