// Whole runs of the built program in directories that take a name in any case for the one file,
// as a Linux machine meets them: an ext4 directory with the casefold attribute, a FAT volume
// mounted by the kernel and one mounted through FUSE (whose driver numbers a file anew for each
// spelling it is looked up by). Each is made in an image file and mounted, which needs root, loop
// devices or /dev/fuse, and the tools .ci/run installs; a kind this machine cannot make is
// skipped with the reason.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/name_slots.h"
#include "support/program_run.h"

namespace tiksweep::testing {
namespace {

enum class Volume { ext4Casefold, fatKernel, fatFuse };

std::string nameOf(Volume volume) {
  switch (volume) {
    case Volume::ext4Casefold:
      return "Ext4Casefold";
    case Volume::fatKernel:
      return "FatKernel";
    case Volume::fatFuse:
      break;
  }
  return "FatFuse";
}

class CaseBlindVolume : public ::testing::TestWithParam<Volume> {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to make and mount a volume";
    mountPoint_ = scratch_.file("mount");
    scratch_.makeDirectory("mount");
    const std::string image = shellQuote(scratch_.file("volume.img"));
    const std::string mountPoint = shellQuote(mountPoint_);
    std::string make;
    std::string mount;
    switch (GetParam()) {
      case Volume::ext4Casefold:
        make = "truncate -s 16M " + image + " && mkfs.ext4 -q -O casefold -F " + image;
        mount = "mount -o loop " + image + " " + mountPoint;
        break;
      case Volume::fatKernel:
        make = "truncate -s 16M " + image + " && mkfs.vfat " + image;
        mount = "mount -t vfat -o loop " + image + " " + mountPoint;
        break;
      case Volume::fatFuse:
        make = "truncate -s 16M " + image + " && mkfs.vfat " + image;
        mount = "fusefat -o rw+ " + image + " " + mountPoint;
        break;
    }
    const CommandResult made = runIn(scratch_, make);
    if (made.status != 0) GTEST_SKIP() << "cannot make the volume (" << make << "): " << made.err;
    const CommandResult mounted = runIn(scratch_, mount);
    if (mounted.status != 0) {
      // The kernel tells why, as for an ext4 casefold volume on a kernel built without Unicode.
      const CommandResult kernel = runIn(scratch_, "dmesg | tail -n 1");
      GTEST_SKIP() << "this machine cannot mount it (" << mount << "): " << mounted.err
                   << "the kernel's last word: " << kernel.out;
    }
    mounted_ = true;
    directory_ = mountPoint_ + "/queue";
    const std::string queue = shellQuote(directory_);
    std::string makeQueue = "mkdir " + queue;
    if (GetParam() == Volume::ext4Casefold) makeQueue += " && chattr +F " + queue;
    const CommandResult queueMade = runIn(scratch_, makeQueue);
    if (queueMade.status != 0)
      GTEST_SKIP() << "cannot make a case-blind directory there: " << queueMade.err;
  }
  void TearDown() override {
    if (!mounted_) return;
    const std::string unmount = GetParam() == Volume::fatFuse ? "fusermount -u " : "umount ";
    EXPECT_EQ(runIn(scratch_, unmount + shellQuote(mountPoint_)).status, 0);
  }
  // Writes the queue directory's files, an hour old, as a shell command line.
  void write(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string command = "true";
    for (const auto& [name, bytes] : files)
      command += " && printf %s " + shellQuote(bytes) + " > " + shellQuote(name) +
                 " && touch -d '-1 hour' " + shellQuote(name);
    ASSERT_EQ(runIn(directory_, command).status, 0) << command;
  }
  std::vector<std::string> names() const {
    const CommandResult listed = runIn(directory_, "ls -A");
    std::vector<std::string> names;
    std::size_t start = 0;
    for (std::size_t end; (end = listed.out.find('\n', start)) != std::string::npos;
         start = end + 1)
      names.push_back(listed.out.substr(start, end - start));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string read(const std::string& name) const {
    return runIn(directory_, "cat " + shellQuote(name)).out;
  }

  ScratchDir scratch_;
  std::string mountPoint_;
  std::string directory_;
  bool mounted_ = false;
};

// A queue line naming ABCD1234.TIC keeps abcd1234.tic, and the orphan listed as ORPHAN.TIC is
// deleted by that name: the volume takes any spelling for the one file.
TEST_P(CaseBlindVolume, ANameInAnyCaseKeepsTheOneFileAndOrphansStillGo) {
  write({{"Q-1.out", "FILE ABCD1234.TIC\r\nNOTE sent Mixed.Tic\r\n"},
         {"abcd1234.tic", "t"},
         {"Mixed.Tic", "t"},
         {"orphan.tic", "o"}});
  const ProgramResult result = runBinary(directory_, {.arguments = {kNoMinimumAge}});
  EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
  const std::size_t begin = result.output.find("Number of Queue Records");
  ASSERT_NE(begin, std::string::npos) << result.output;
  EXPECT_EQ(result.output.substr(begin),
            "Number of Queue Records =  1 \r\n"
            "Processing Queue Record Q-1.OUT     \r\n"
            "Keeping TIC File ABCD1234.TIC\r\n"
            "DELETING TIC File ORPHAN.TIC  \r\n"
            "  Total Tics          =  3           \r\n"
            "  Number Deleted      =  1 \r\n"
            "  Number of Tics Kept =  1 \r\n");
  EXPECT_EQ(names(), (std::vector<std::string>{"Mixed.Tic", "Q-1.out", "Tiksweep.$$$",
                                               "abcd1234.tic"}));
  EXPECT_EQ(read("Tiksweep.$$$"), padded("ABCD1234.TIC"));
}

// A keep list left as tiksweep.$$$ is the one the run takes, under any spelling.
TEST_P(CaseBlindVolume, AKeepListOfAnotherSpellingIsTheOneUsed) {
  write({{"tiksweep.$$$", padded("OLD.TIC")}, {"Q-1.out", "FILE A.TIC\r\n"}, {"a.tic", "t"}});
  const ProgramResult result = runBinary(directory_, {.arguments = {kNoMinimumAge}});
  EXPECT_EQ(result.exitStatus, 0) << result.output << result.errors;
  EXPECT_EQ(names(), (std::vector<std::string>{"Q-1.out", "a.tic", "tiksweep.$$$"}));
  EXPECT_EQ(read("tiksweep.$$$"), padded("A.TIC"));
}

INSTANTIATE_TEST_SUITE_P(Volumes, CaseBlindVolume,
                         ::testing::Values(Volume::ext4Casefold, Volume::fatKernel,
                                           Volume::fatFuse),
                         [](const auto& info) { return nameOf(info.param); });

}  // namespace
}  // namespace tiksweep::testing
