// The texts the program prints instead of running: --help and --version.
#pragma once

#include <string>

namespace tiksweep {

// The --help text of the system the program was built for, each line ended by a newline.
std::string usageText();

// The --version text: the version, the copyright and the licence.
std::string versionText();

}  // namespace tiksweep
