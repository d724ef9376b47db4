// The parts of the --help text that differ between the systems the program is built for, since
// the two differ in what an operator needs to read (letter case, names, scheduling, reading the
// exit status). The build picks the one definition: posix_usage_text.cpp or
// windows_usage_text.cpp.
#pragma once

#include <string_view>

namespace tiksweep {

struct UsageParts {
  std::string_view helpForms;    // the ways to ask for help, as the synopsis lists them
  std::string_view description;  // from the end of the keep list's sentence to the options
  std::string_view helpOption;   // the option list's line for help
  std::string_view afterwords;   // after the option list
};

const UsageParts& systemUsageParts();

}  // namespace tiksweep
