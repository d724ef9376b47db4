#include "console/text_steps.h"

#include "console/run_error.h"

namespace tiksweep {

std::int16_t textFind(std::string_view text, std::string_view pattern, int start,
                      SourceLocation where) {
  if (start <= 0) throw RunError(error_number::kIllegalFunctionCall, where);
  const auto first = static_cast<std::size_t>(start);
  if (text.empty()) return 0;
  if (pattern.empty()) return first <= text.size() ? static_cast<std::int16_t>(start) : 0;
  if (first > text.size()) return 0;
  const std::size_t found = text.find(pattern, first - 1);
  return found == std::string_view::npos ? 0 : static_cast<std::int16_t>(found + 1);
}

std::string_view textFrom(std::string_view text, int start, SourceLocation where) {
  if (start <= 0) throw RunError(error_number::kIllegalFunctionCall, where);
  const auto first = static_cast<std::size_t>(start);
  if (first > text.size()) return {};
  return text.substr(first - 1);
}

}  // namespace tiksweep
