/*
 * Ties a temporary directory to the life of one object and runs shell commands inside it. runIn()
 * works in the caller's directory but catches both output streams in a second ScratchDirectory of
 * its own, so the capture files stay out of the listing() a test compares.
 */
#include "support/scratch_directory.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace tiksweep::testing {

ScratchDirectory::ScratchDirectory() {
  // mkdtemp overwrites the trailing XXXXXX in place, so it needs a writable buffer, and pattern
  // holds the real name afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "tiksweep-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDirectory::write(const std::string& name, const std::string& contents) const {
  std::ofstream(file(name), std::ios::binary) << contents;
}

std::string ScratchDirectory::read(const std::string& name) const {
  std::ifstream in(file(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string ScratchDirectory::listing() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const std::string& name : names) text += name + "=" + read(name) + "\n";
  return text;
}

std::string shellQuote(std::string_view text) {
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'') {
      // Ends the quoted part, adds an escaped quote and opens a new part: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

CommandResult runIn(const ScratchDirectory& directory, const std::string& command) {
  ScratchDirectory capture;
  // The parentheses make the redirections cover the whole command, both halves of "a; b" for
  // example.
  const std::string line = "cd " + shellQuote(directory.path()) + " && (" + command + ") </dev/null >" +
                           shellQuote(capture.file("out")) + " 2>" + shellQuote(capture.file("err"));
  const int raw = std::system(line.c_str());
  CommandResult result;
  // Exit 3 gives 3; a shell killed by signal 9 gives 137.
  if (WIFEXITED(raw)) result.status = WEXITSTATUS(raw);
  else if (WIFSIGNALED(raw)) result.status = 128 + WTERMSIG(raw);
  result.out = capture.read("out");
  result.err = capture.read("err");
  return result;
}

}  // namespace tiksweep::testing
