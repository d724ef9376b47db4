// A fresh, empty temporary directory for one test, removed with everything in it afterwards;
// and a way to run a shell command in it and collect what it printed.
#pragma once

#include <string>
#include <string_view>

namespace tiksweep::testing {

class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  void write(const std::string& name, const std::string& contents) const;
  std::string read(const std::string& name) const;  // "" when missing
  // The names in the directory, sorted, with each file's contents after a '='.
  std::string listing() const;

 private:
  std::string path_;
};

// Single-quotes text for sh.
std::string shellQuote(std::string_view text);

struct CommandResult {
  int status = -1;  // the exit status, or 128 + the signal that ended it
  std::string out;
  std::string err;
};

// Runs command (a shell command line) with directory as its working directory, standard input
// from /dev/null and both outputs collected in files.
CommandResult runIn(const ScratchDirectory& directory, const std::string& command);

}  // namespace tiksweep::testing
