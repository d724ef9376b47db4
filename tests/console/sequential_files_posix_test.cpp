// The sequential files on real files in a temporary directory, through the Linux platform.
#if __has_include("platform/posix_file_system.h")

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "console/sequential_files.h"
#include "platform/posix_file_system.h"
#include "support/run_error_capture.h"

namespace tiksweep {
namespace {

namespace fs = std::filesystem;

using testing::stopOf;

// Binary mode keeps \r\n as given. The stream is flushed and closed when the function returns,
// before the code under test opens the file.
void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A file that cannot be opened reads as an empty string, so a match with non-empty text also shows
// that the file is there.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a new directory and its own table of open files on the real platform. Tests may
// leave files open, since TearDown closes them.
class SequentialFilesOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device random;
    // The random number keeps runs that share the temporary directory apart.
    dir = fs::temp_directory_path() / ("tiksweep-seq-" + std::to_string(random()));
    fs::create_directory(dir);
    // Reachable by the unprivileged user of the permission tests.
    fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  }
  void TearDown() override {
    // Closing comes before the removal, because closing an output file may still write and cut it.
    sequentialCloseAll(files);
    fs::remove_all(dir);
  }

  std::string name(const std::string& leaf) const { return (dir / leaf).string(); }

  // Reads the file through number 1, which must be free, up to its end. One read beyond the end
  // must stop with 62.
  std::vector<std::string> readAll(const std::string& path) {
    sequentialOpen(files, path, 1, FileMode::input);
    std::vector<std::string> lines;
    while (!sequentialAtEnd(files, 1)) lines.emplace_back(sequentialReadLine(files, 1));
    EXPECT_EQ(stopOf([&] { sequentialReadLine(files, 1); }), 62);
    sequentialClose(files, 1);
    return lines;
  }

  fs::path dir;
  // The table below is constructed from this object, so it has to be declared first. Members are
  // destroyed in reverse order, which lets the platform outlive the table.
  PosixFileSystem platform;
  OpenFileTable files{platform};
};

// The lines across the boundaries of 512-byte blocks come back whole from a real file.
TEST_F(SequentialFilesOnDisk, ReadsLinesAcrossBlocks) {
  std::string data;
  // Each line takes 12 bytes, so byte 512 falls 8 bytes into the 43rd line and byte 1024 falls 4
  // bytes into the 86th.
  for (int i = 0; i < 100; ++i) data += "0123456789\r\n";
  writeFile(dir / "Q-1.TXT", data + "last");
  std::vector<std::string> expected(100, "0123456789");
  // The last line has no line end and must still come back as a line.
  expected.push_back("last");
  EXPECT_EQ(readAll(name("Q-1.TXT")), expected);
}

TEST_F(SequentialFilesOnDisk, NameSlotOpensTheListedFileInItsOwnCase) {
  writeFile(dir / "q-1.Txt", "x\r\n");
  // The trailing spaces that pad the name are dropped before the file is opened; the case of the
  // letters is kept, as the next check shows.
  EXPECT_EQ(readAll(name("q-1.Txt     ")), std::vector<std::string>{"x"});
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, name("Q-1.TXT"), 1, FileMode::input); }), 53);
}

TEST_F(SequentialFilesOnDisk, WritesExactlyTheTextsGiven) {
  sequentialOpen(files, name("Tiksweep.$$$"), 2, FileMode::output);
  sequentialWrite(files, 2, "ABC");
  sequentialWrite(files, 2, "");
  sequentialWrite(files, 2, "DEF");
  sequentialClose(files, 2);
  EXPECT_EQ(readFile(dir / "Tiksweep.$$$"), "ABCDEF");
}

TEST_F(SequentialFilesOnDisk, AnExistingFileHoldsOnlyWhatThisOpeningWrote) {
  writeFile(dir / "EMPTIED", std::string(1000, 'o'));
  writeFile(dir / "TWELVE", std::string(1000, 'o'));
  sequentialOpen(files, name("EMPTIED"), 2, FileMode::output);
  // No write happened, yet the old 1000 bytes are gone: for a file opened for output, the close
  // makes the cut if no block has done so.
  sequentialClose(files, 2);
  EXPECT_EQ(fs::file_size(dir / "EMPTIED"), 0u);
  sequentialOpen(files, name("TWELVE"), 2, FileMode::output);
  sequentialWrite(files, 2, "ABCD1234.TIC");
  sequentialClose(files, 2);
  EXPECT_EQ(readFile(dir / "TWELVE"), "ABCD1234.TIC");
}

TEST_F(SequentialFilesOnDisk, TheFirst512BytesReachTheDiskWithThe513th) {
  sequentialOpen(files, name("OUT"), 2, FileMode::output);
  sequentialWrite(files, 2, std::string(512, 'a'));
  // 512 bytes fill the buffer without overflowing it, so the new file is still empty on disk.
  EXPECT_EQ(fs::file_size(dir / "OUT"), 0u);
  sequentialWrite(files, 2, "b");
  EXPECT_EQ(readFile(dir / "OUT"), std::string(512, 'a'));
  // The remaining byte leaves the buffer here.
  sequentialClose(files, 2);
  EXPECT_EQ(readFile(dir / "OUT"), std::string(512, 'a') + "b");
}

TEST_F(SequentialFilesOnDisk, CloseAllWritesOutWhatTheBuffersHold) {
  writeFile(dir / "Q-1.TXT", "line\r\n");
  sequentialOpen(files, name("Tiksweep.$$$"), 2, FileMode::output);
  // An input file is open beside the output file, so closing everything has to deal with both
  // modes.
  sequentialOpen(files, name("Q-1.TXT"), 1, FileMode::input);
  sequentialWrite(files, 2, "ABCD1234.TIC");
  sequentialCloseAll(files);
  EXPECT_EQ(readFile(dir / "Tiksweep.$$$"), "ABCD1234.TIC");
}

TEST_F(SequentialFilesOnDisk, OpeningFailuresOfRealConditions) {
  writeFile(dir / "FILE", "data");
  fs::create_directory(dir / "SUB");
  struct Case {
    std::string what;
    std::string name;
    FileMode mode;
    int expected;
  };
  // The last two cases use lengths beyond the usual Linux limits of 255 bytes for one name and
  // 4096 for a path. The forbidden character and the wildcard are refused although Linux itself
  // would allow them in a file name.
  const Case kCases[] = {
      {"missing file for input", name("MISSING"), FileMode::input, 53},
      {"missing directory, input", name("NODIR/FILE"), FileMode::input, 76},
      {"missing directory, output", name("NODIR/FILE"), FileMode::output, 76},
      {"a file on the way, input", name("FILE/X"), FileMode::input, 76},
      {"a file on the way, output", name("FILE/X"), FileMode::output, 76},
      {"forbidden character", name("A<B"), FileMode::output, 64},
      {"wildcard", name("Q-*.*"), FileMode::input, 64},
      {"directory for output", name("SUB"), FileMode::output, 75},
      {"component too long", name(std::string(300, 'n')), FileMode::output, 64},
      {"path too long", name(std::string(5000, 'n')), FileMode::input, 64},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(stopOf([&] { sequentialOpen(files, c.name, 3, c.mode); }), c.expected);
    // A refused opening must leave the number free, which also lets the next case use 3 again.
    EXPECT_FALSE(files.isOpen(3));
  }
  EXPECT_FALSE(fs::exists(dir / "A<B"));
  // A directory opened for input is refused at its first read, with the same number.
  EXPECT_EQ(stopOf([&] {
              // Linux lets a directory be opened for reading and fails the read itself, so the
              // opening passes and the test for the end is what stops.
              sequentialOpen(files, name("SUB"), 3, FileMode::input);
              sequentialAtEnd(files, 3);
            }),
            75);
}

TEST_F(SequentialFilesOnDisk, TheSameFileUnderAnyNameIsOpenedForOutputOnce) {
  writeFile(dir / "KEEP", "old");
  sequentialOpen(files, name("KEEP"), 2, FileMode::output);
  sequentialWrite(files, 2, "ABC");
  // The same spelling, a path with an extra dot component, and a name with trailing spaces, all
  // leading to one file.
  const std::string otherNames[] = {name("KEEP"), (dir / "." / "KEEP").string(), name("KEEP  ")};
  for (const std::string& other : otherNames) {
    SCOPED_TRACE(other);
    EXPECT_EQ(stopOf([&] { sequentialOpen(files, other, 3, FileMode::output); }), 55);
    // The buffered ABC has not reached the disk, and the refused opening has not cut the file
    // either.
    EXPECT_EQ(readFile(dir / "KEEP"), "old");
  }
  // Under the same number it is the number that is taken.
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, name("KEEP"), 2, FileMode::output); }), 55);
  sequentialClose(files, 2);
  EXPECT_EQ(readFile(dir / "KEEP"), "ABC");
}

// Writing through one name of a file with two would change the file under its other name too,
// wherever that lives: such a file is refused, and both names keep what they hold.
TEST_F(SequentialFilesOnDisk, AFileWithASecondNameIsNeverOpenedForOutput) {
  writeFile(dir / "ELSEWHERE", "precious");
  fs::create_hard_link(dir / "ELSEWHERE", dir / "Tiksweep.$$$");
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, name("Tiksweep.$$$"), 2, FileMode::output); }),
            75);
  // Closes whatever is open before the contents are compared, so a cut left waiting for a close
  // would show up.
  sequentialCloseAll(files);
  EXPECT_EQ(readFile(dir / "ELSEWHERE"), "precious");
  EXPECT_EQ(readFile(dir / "Tiksweep.$$$"), "precious");
}

TEST_F(SequentialFilesOnDisk, ASymlinkIsNeverOpenedForOutput) {
  writeFile(dir / "VICTIM", "precious");
  fs::create_symlink(dir / "VICTIM", dir / "Tiksweep.$$$");
  // The target of this link does not exist, so creating a file through the link would make NOWHERE
  // appear.
  fs::create_symlink(dir / "NOWHERE", dir / "DANGLING");
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, name("Tiksweep.$$$"), 2, FileMode::output); }),
            75);
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, name("DANGLING"), 2, FileMode::output); }), 75);
  EXPECT_EQ(readFile(dir / "VICTIM"), "precious");
  EXPECT_FALSE(fs::exists(dir / "NOWHERE"));
  // Input follows links.
  EXPECT_EQ(readAll(name("Tiksweep.$$$")), std::vector<std::string>{"precious"});
}

// Root may write anything, so the refusal is checked as an unprivileged user: this test binary
// runs itself under setpriv, and its child test below reports the number it stopped with.
constexpr const char* kChildName = "TIKSWEEP_SEQUENTIAL_CHILD_NAME";
constexpr const char* kChildMode = "TIKSWEEP_SEQUENTIAL_CHILD_MODE";
// The DISABLED_ prefix keeps the child test out of a normal run. This text is passed as the
// filter, so it must match the suite and test name below exactly.
constexpr const char* kChildTest = "SequentialFilesChild.DISABLED_OpensAsTold";

TEST(SequentialFilesChild, DISABLED_OpensAsTold) {
  const char* name = std::getenv(kChildName);
  const char* mode = std::getenv(kChildMode);
  // A fatal check, because building a std::string from a null pointer below would be undefined.
  ASSERT_NE(name, nullptr);
  ASSERT_NE(mode, nullptr);
  PosixFileSystem platform;
  OpenFileTable files(platform);
  const int stop = stopOf([&] {
    sequentialOpen(files, name, 1, std::string(mode) == "output" ? FileMode::output
                                                                  : FileMode::input);
  });
  // openAsNobody looks for exactly this wording at the start of a line, so the two must change
  // together.
  std::cout << "stopped with " << stop << "\n";
  sequentialCloseAll(files);
}

// Runs the opening in a child process under user and group 65534, while the files are prepared and
// checked by the parent. The tests are skipped where such a child cannot be started.
class SequentialFilesAsUnprivilegedUser : public SequentialFilesOnDisk {
 protected:
  // The number the child stopped with, or -1 when the child could not report one.
  int openAsNobody(const std::string& target, const std::string& mode) {
    // Resolved here, because inside the command /proc/self would refer to whichever process reads
    // it.
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // The shell opens this file for the redirection before setpriv changes the user, so the child
    // needs no write permission in the directory.
    const fs::path report = dir / "child-report";
    const std::string command = std::string(kChildName) + "='" + target + "' " + kChildMode +
                                "=" + mode +
                                " setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                                self.string() + "' --gtest_also_run_disabled_tests" +
                                " --gtest_filter=" + kChildTest + " > '" + report.string() +
                                "' 2>&1";
    // Any exit status other than 0, whether from setpriv or from a failed child test, counts as no
    // report.
    if (std::system(command.c_str()) != 0) return -1;
    std::istringstream lines(readFile(report));
    // GoogleTest prints its own lines around the report. The prefix is 13 characters long, which
    // is where substr starts.
    for (std::string line; std::getline(lines, line);)
      if (line.rfind("stopped with ", 0) == 0) return std::stoi(line.substr(13));
    return -1;
  }

  void SetUp() override {
    // Comes before the possible skip, because GoogleTest still calls TearDown after a skip and
    // TearDown needs dir.
    SequentialFilesOnDisk::SetUp();
    const fs::path self = fs::read_symlink("/proc/self/exe");
    // Listing the tests runs none of them, but needs the same change of user and the same access
    // to the binary as the real call.
    const std::string probe = "setpriv --reuid=65534 --regid=65534 --clear-groups '" +
                              self.string() + "' --gtest_list_tests > /dev/null 2>&1";
    if (std::system(probe.c_str()) != 0)
      GTEST_SKIP() << "the unprivileged user 65534 cannot run " << self
                   << " under setpriv, so a permission refusal cannot be shown";
  }
};

TEST_F(SequentialFilesAsUnprivilegedUser, AReadOnlyFileForOutputStopsWith75) {
  writeFile(dir / "Tiksweep.$$$", "left by an earlier run");
  // Readable by everyone and writable by no one, so that the write permission is the thing
  // refused.
  fs::permissions(dir / "Tiksweep.$$$",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(openAsNobody(name("Tiksweep.$$$"), "output"), 75);
  EXPECT_EQ(readFile(dir / "Tiksweep.$$$"), "left by an earlier run");
}

TEST_F(SequentialFilesAsUnprivilegedUser, CreatingInADirectoryWithoutWritePermissionStopsWith75) {
  // SetUp gave write permission in the directory to its owner alone, so the child can search it
  // but cannot create a file there.
  EXPECT_EQ(openAsNobody(name("Tiksweep.$$$"), "output"), 75);
  EXPECT_FALSE(fs::exists(dir / "Tiksweep.$$$"));
}

TEST_F(SequentialFilesAsUnprivilegedUser, AnUnreadableQueueFileStopsWith75) {
  writeFile(dir / "Q-1.TXT", "ABCD A.TIC\r\n");
  // The child is neither the owner nor root, and the file grants others no access.
  fs::permissions(dir / "Q-1.TXT", fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(openAsNobody(name("Q-1.TXT"), "input"), 75);
  // The child itself works: a readable file opens.
  fs::permissions(dir / "Q-1.TXT", fs::perms::others_read, fs::perm_options::add);
  // 0 means that nothing stopped. It shows that the 75 above came from the file's permissions and
  // not from a child that always fails.
  EXPECT_EQ(openAsNobody(name("Q-1.TXT"), "input"), 0);
}

}  // namespace
}  // namespace tiksweep

#endif
