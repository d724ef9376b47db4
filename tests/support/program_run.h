// Running the built program the way an operator does: in a directory of its own, standard
// input from /dev/null, standard output into a file, optionally as an unprivileged user.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/scratch_dir.h"

namespace tiksweep::testing {

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;
  std::string output;  // everything it wrote to standard output
  std::string errors;  // everything it wrote to standard error
};

// The fixtures make their files a moment before the run, far younger than the minimum age the
// program keeps by default; a run that is to delete any of them is given this argument.
inline constexpr char kNoMinimumAge[] = "--min-age=0";

struct RunOptions {
  std::vector<std::string> arguments;  // on Windows in UTF-8, turned into the wide command line
  bool asUnprivilegedUser = false;  // uid/gid 65534
  std::vector<std::string> environment = {};  // replaces TERM etc.; empty keeps a minimal default
};

// Runs the tiksweep binary in dir and waits for it.
ProgramResult runBinary(const std::string& dir, const RunOptions& options = {});

// Single-quotes text for sh.
std::string shellQuote(std::string_view text);

struct CommandResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs command (a shell command line) with directory as its working directory, standard input
// from /dev/null and both outputs collected.
CommandResult runIn(const std::string& directory, const std::string& command);
inline CommandResult runIn(const ScratchDir& directory, const std::string& command) {
  return runIn(directory.path(), command);
}

// Whether the unprivileged user can run the binary from this build tree (every directory on the
// way must be searchable); tests that need it skip with the reason otherwise.
bool unprivilegedUserCanRunProgram(std::string* reason);

}  // namespace tiksweep::testing
