// Installs the build into a fresh prefix, as a user or a package build would, and runs what
// landed there: the installed binary must work on its own, and the manual must be where man
// looks for it.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

namespace tiksweep::testing {
namespace {

namespace fs = std::filesystem;

std::string shellQuoted(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
  int exitStatus = -1;  // -1 when the command did not end by itself
  std::string out;
  std::string err;
};

// Runs a shell command in workDir with stdin from /dev/null, capturing both output streams.
Outcome runIn(const fs::path& workDir, const std::string& command, const fs::path& scratch) {
  const fs::path outFile = scratch / "stdout";
  const fs::path errFile = scratch / "stderr";
  const std::string line = "cd " + shellQuoted(workDir.string()) + " && " + command +
                           " </dev/null >" + shellQuoted(outFile.string()) + " 2>" +
                           shellQuoted(errFile.string());
  const int status = std::system(line.c_str());
  Outcome outcome;
  if (status != -1 && WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  outcome.out = readFile(outFile);
  outcome.err = readFile(errFile);
  return outcome;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// One installation per test process, shared by the tests of the suite that run in it.
class InstalledTree : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "tiksweep-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = fs::path(pattern);
    fs::create_directories(prefix());
    fs::create_directories(scratch());
    // DESTDIR would move the tree away from the prefix the tests look in.
    install_ = runIn(*root_,
                     "env -u DESTDIR " + shellQuoted(TIKSWEEP_CMAKE_COMMAND) + " --install " +
                         shellQuoted(TIKSWEEP_BUILD_DIR) + " --prefix " +
                         shellQuoted(prefix().string()),
                     scratch());
  }

  static void TearDownTestSuite() {
    if (root_) {
      std::error_code ignored;  // a leftover temporary directory is no reason to fail a test
      fs::remove_all(*root_, ignored);
    }
    root_.reset();
    install_.reset();
  }

  void SetUp() override {
    ASSERT_TRUE(install_.has_value()) << "no temporary directory for the installation";
    ASSERT_EQ(install_->exitStatus, 0) << "cmake --install failed:\n"
                                       << install_->out << install_->err;
  }

  static fs::path prefix() { return *root_ / "prefix"; }
  static fs::path scratch() { return *root_ / "scratch"; }
  static fs::path installedBinary() { return prefix() / "bin" / "tiksweep"; }

 private:
  static inline std::optional<fs::path> root_;
  static inline std::optional<Outcome> install_;
};

TEST_F(InstalledTree, HoldsTheBinaryAndTheManualWhereManFindsIt) {
  const fs::file_status binary = fs::status(installedBinary());
  ASSERT_TRUE(fs::is_regular_file(binary)) << installedBinary();
  EXPECT_NE(binary.permissions() & fs::perms::others_exec, fs::perms::none)
      << "the installed binary is not executable by every user";

  const fs::path manual = prefix() / "share" / "man" / "man1" / "tiksweep.1";
  ASSERT_TRUE(fs::is_regular_file(manual)) << manual;
  EXPECT_EQ(readFile(manual), readFile(fs::path(TIKSWEEP_SOURCE_DIR) / "man" / "tiksweep.1"))
      << "the installed manual differs from the one in the source tree";
}

// --version must answer without starting a run: the directory it is given is a queue directory
// with an orphaned TIC file, and nothing in it may change.
TEST_F(InstalledTree, InstalledBinaryReportsItsVersionAndTouchesNothing) {
  const fs::path queue = scratch() / "queue";
  fs::create_directories(queue);
  std::ofstream(queue / "Q-0001.OUT", std::ios::binary) << "FILE KEEP.TIC\r\n";
  std::ofstream(queue / "KEEP.TIC", std::ios::binary) << "kept";
  std::ofstream(queue / "ORPHAN.TIC", std::ios::binary) << "orphan";

  const Outcome version =
      runIn(queue, shellQuoted(installedBinary().string()) + " --version", scratch());

  EXPECT_EQ(version.exitStatus, 0);
  EXPECT_EQ(firstLine(version.out), std::string("tiksweep ") + TIKSWEEP_VERSION);
  EXPECT_EQ(version.out.find('\x1b'), std::string::npos) << "escape sequences in --version";
  EXPECT_EQ(version.err, "");

  std::set<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(queue))
    left.insert(entry.path().filename().string());
  EXPECT_EQ(left, (std::set<std::string>{"KEEP.TIC", "ORPHAN.TIC", "Q-0001.OUT"}));
}

}  // namespace
}  // namespace tiksweep::testing
