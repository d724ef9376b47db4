/*
 * Gathers the command line in order, argv[0] included, with no argument skipped.
 */
#include "platform/program_arguments.h"

namespace tiksweep {

ProgramArguments programArguments(int argc, char* argv[]) {
  ProgramArguments arguments;
  for (int i = 0; i < argc; ++i) arguments.values.emplace_back(argv[i]);
  return arguments;
}

}  // namespace tiksweep
