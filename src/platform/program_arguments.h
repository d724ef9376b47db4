// The arguments the program was started with, in the bytes its names are in. The build picks
// the one definition (posix_program_arguments.cpp or windows_program_arguments.cpp).
//
// On POSIX they are argv as given. On Windows they come from the wide command line, turned
// into the system's OEM code page, the one the file platform takes names in, so a -C or --log
// name reaches the file system as it was typed (the narrow argv of the C runtime is in another
// code page and would change it); there "/?", the Windows way of asking for help, is --help.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tiksweep {

struct ProgramArguments {
  std::vector<std::string> values;  // values[0] names the program
  // An argument the code page cannot carry exactly, with '?' for each character it lacks;
  // nothing when every argument was taken as typed.
  std::optional<std::string> uncarried;
};

ProgramArguments programArguments(int argc, char* argv[]);

}  // namespace tiksweep
