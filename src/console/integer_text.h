// The program's one number format: a sign character (a space for zero and positive values, "-"
// for negative ones), the decimal digits without leading zeros, then one space.
#pragma once

#include <cstdint>
#include <string>

namespace tiksweep {

std::string integerText(std::int16_t value);

}  // namespace tiksweep
