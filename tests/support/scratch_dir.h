// A real directory for tests of the real file platform: made fresh under the system's temporary
// directory, entered as the current directory if asked, and removed with everything in it at
// the end (the previous current directory restored first).
//
// The directory itself, its files and its listing work on every platform (scratch_dir.cpp);
// FIFOs, symbolic links and mode bits only on POSIX (scratch_dir_posix.cpp), and a test that
// makes them is built there only. Each platform has its own letFileClockPass.
#pragma once

#include <string>
#include <vector>

namespace tiksweep::testing {

class ScratchDir {
 public:
  enum class Enter { no, yes };
  explicit ScratchDir(Enter enter = Enter::no);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  void write(const std::string& name, const std::string& bytes = {}) const;
  std::string read(const std::string& name) const;  // "" when missing
  bool exists(const std::string& name) const;       // without following a link
  void makeDirectory(const std::string& name) const;
  void makeFifo(const std::string& name) const;
  void makeSymlink(const std::string& name, const std::string& target) const;
  void setMode(const std::string& name, unsigned mode) const;  // name "" for the directory
  // Entry names in the directory's own order, "." and ".." left out.
  std::vector<std::string> entries() const;
  // The names in the directory, sorted, each followed by '=' and its contents: a fingerprint
  // that shows whether anything was touched.
  std::string listing() const;

 private:
  std::string path_;
  std::string previousDirectory_;
};

// Waits until the file system's clock has moved past the newest time of anything in directory
// (its entries and itself), so that a run started now counts every fixture made so far as made
// before it: file times come from a coarse clock, and a file written in the same tick as a
// run's start counts as new. Times set into the future are left out. Gives up after a second.
void letFileClockPass(const std::string& directory);

}  // namespace tiksweep::testing
