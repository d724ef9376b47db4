// Installs the build into a fresh prefix, as a user or a package build would, and runs what
// landed there: the installed binary must work on its own, and the manual must be where man
// looks for it.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "support/program_run.h"

namespace tiksweep::testing {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    install_ = runIn(root_->string(),
                     "env -u DESTDIR " + shellQuote(TIKSWEEP_CMAKE_COMMAND) + " --install " +
                         shellQuote(TIKSWEEP_BUILD_DIR) + " --prefix " +
                         shellQuote(prefix().string()));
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
    ASSERT_EQ(install_->status, 0) << "cmake --install failed:\n"
                                       << install_->out << install_->err;
  }

  static fs::path prefix() { return *root_ / "prefix"; }
  static fs::path scratch() { return *root_ / "scratch"; }
  static fs::path installedBinary() { return prefix() / "bin" / "tiksweep"; }

 private:
  static inline std::optional<fs::path> root_;
  static inline std::optional<CommandResult> install_;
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

  const CommandResult version =
      runIn(queue.string(), shellQuote(installedBinary().string()) + " --version");

  EXPECT_EQ(version.status, 0);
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
