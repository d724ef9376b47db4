// The --help text of the system the program was built for: the build picks the one definition
// (posix_usage_text.cpp or windows_usage_text.cpp), since the two systems differ in what an
// operator needs to read (letter case, scheduling, reading the exit status).
#pragma once

#include <string_view>

namespace tiksweep {

// The whole text, each line ended by a newline.
std::string_view usageText();

}  // namespace tiksweep
