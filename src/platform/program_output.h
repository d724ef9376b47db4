// The text a command line asks the program for (its usage, its version) on standard output,
// written whole or not at all as far as the caller can tell. The build picks the one
// definition (posix_program_output.cpp or windows_program_output.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tiksweep {

// Writes text to standard output and makes sure it left the program; gives the system's words
// for why it could not ("No space left on device", "Bad file descriptor" for a closed standard
// output), or nothing when all of it was written.
std::optional<std::string> writeProgramText(std::string_view text);

}  // namespace tiksweep
