// Running the built program the way an operator does: in a directory of its own, standard
// input from /dev/null, standard output into a file, optionally as an unprivileged user.
#pragma once

#include <string>
#include <vector>

namespace tiksweep::testing {

// A fresh directory under the system's temporary directory, removed with its contents at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;  // throws when missing
  bool exists(const std::string& name) const;
  // Entry names in the directory's own order, "." and ".." left out.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

struct ProgramResult {
  int exitStatus = -1;  // -1 when the program did not exit normally
  int signal = 0;
  std::string output;  // everything it wrote to standard output
  std::string errors;  // everything it wrote to standard error
};

struct RunOptions {
  std::vector<std::string> arguments;
  bool asUnprivilegedUser = false;  // uid/gid 65534
  std::vector<std::string> environment;  // replaces TERM etc.; empty keeps a minimal default
};

// Runs the tiksweep binary in dir and waits for it.
ProgramResult runProgram(const std::string& dir, const RunOptions& options = {});

// Whether the unprivileged user can run the binary from this build tree (every directory on the
// way must be searchable); tests that need it skip with the reason otherwise.
bool unprivilegedUserCanRunProgram(std::string* reason);

}  // namespace tiksweep::testing
