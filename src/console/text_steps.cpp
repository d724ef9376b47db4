/*
 * Refuses starts below 1 with RunError and gives the tail of a text as a view into it.
 */
#include "console/text_steps.h"

#include "console/run_error.h"

namespace tiksweep {

namespace text_steps_detail {

void stopOnIllegalStart(const SourceLocation& where) {
  throw RunError(error_number::kIllegalFunctionCall, where);
}

}  // namespace text_steps_detail

std::string_view textFrom(std::string_view text, int start, SourceLocation where) {
  if (start <= 0) throw RunError(error_number::kIllegalFunctionCall, where);
  const auto first = static_cast<std::size_t>(start);
  // Without this, substr would throw std::out_of_range for start 5 on a 3-byte text.
  if (first > text.size()) return {};
  return text.substr(first - 1);
}

}  // namespace tiksweep
