#include "console/integer_text.h"

namespace tiksweep {

std::string integerText(std::int16_t value) {
  // Widened first: the magnitude of -32768 does not fit in 16 bits.
  const std::int32_t wide = value;
  std::string text(1, wide < 0 ? '-' : ' ');
  text += std::to_string(wide < 0 ? -wide : wide);
  text += ' ';
  return text;
}

}  // namespace tiksweep
