/*
 * Exercises the POSIX file system against real files in scratch directories, checking that its
 * requests answer with DOS error codes. Most tests open or create a file through the fixture, act
 * on the handle and compare the status; out-parameters often start with odd values to show that a
 * call resets them. Behaviour that depends on the whole process, such as closed standard streams,
 * exhausted descriptors, locks held elsewhere or an unprivileged user, is tried in child processes
 * so that the test runner keeps its own state.
 */
#include "platform/posix_file_system.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace tiksweep {
namespace {

using testing::ScratchDir;

// Carries the path of the read-only file from the test that runs as root to the child test it
// starts as another user.
constexpr const char* kReadOnlyFileVariable = "TIKSWEEP_TEST_READ_ONLY_FILE";

class PosixFileSystemTest : public ::testing::Test {
 protected:
  RequestStatus openFile(const std::string& name, AccessMode mode, PlatformHandle& handle,
                         LinkPolicy links = LinkPolicy::refuse) {
    return fs.open(dir.file(name), mode, links, handle);
  }
  // The ASSERT leaves only this helper, not the test that called it; a failed close is recorded
  // and the test goes on.
  void closeFile(PlatformHandle handle) { ASSERT_TRUE(fs.close(handle).ok()); }

  ScratchDir dir;
  PosixFileSystem fs;
};

TEST_F(PosixFileSystemTest, TellsAMissingFileFromAMissingDirectory) {
  dir.write("FILE");
  // An odd starting value, so that the check for kNoHandle proves the failed open wrote to it.
  PlatformHandle handle = 12345;
  EXPECT_EQ(openFile("MISSING", AccessMode::readOnly, handle),
            RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(fs.extendedError(), dos::kFileNotFound);
  EXPECT_EQ(openFile("NODIR/FILE", AccessMode::readOnly, handle),
            RequestStatus::failure(dos::kPathNotFound));
  // Here FILE is a regular file used as a directory, which counts as a missing path just like a
  // directory that does not exist.
  EXPECT_EQ(openFile("FILE/FILE", AccessMode::readOnly, handle),
            RequestStatus::failure(dos::kPathNotFound));
  EXPECT_EQ(fs.remove(dir.file("MISSING")), RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(fs.remove(dir.file("NODIR/FILE")), RequestStatus::failure(dos::kPathNotFound));
  std::uint8_t attributes = 0;
  EXPECT_EQ(fs.attributes(dir.file("NODIR/FILE"), attributes),
            RequestStatus::failure(dos::kPathNotFound));
  FindBuffer found;
  EXPECT_EQ(fs.findFirst(dir.file("NODIR/*.*"), 0x27, found),
            RequestStatus::failure(dos::kPathNotFound));
  // The directory exists and only the pattern finds nothing, so this is a missing file rather than
  // a missing path.
  EXPECT_EQ(fs.findFirst(dir.file("*.XYZ"), 0x27, found),
            RequestStatus::failure(dos::kFileNotFound));
}

// A file made for output may be read through its handle too: an SMB client may refuse to cut
// one that it was asked only to write.
TEST_F(PosixFileSystemTest, ACreatedFileIsOpenForReadingToo) {
  PlatformHandle handle = kNoHandle;
  ASSERT_TRUE(fs.create(dir.file("NEW"), handle).ok());
  char byte = 0;
  // The 99 shows that a read at the end of an empty file succeeds and sets the count to 0.
  std::size_t got = 99;
  EXPECT_EQ(fs.read(handle, &byte, 1, got), RequestStatus::success());
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.truncate(handle), RequestStatus::success());
  closeFile(handle);
}

TEST_F(PosixFileSystemTest, RefusesAClosedHandleAndOneOpenTheOtherWay) {
  PlatformHandle handle = kNoHandle;
  dir.write("NEW", "");
  ASSERT_TRUE(fs.open(dir.file("NEW"), AccessMode::writeOnly, LinkPolicy::refuse, handle).ok());
  char byte = 0;
  std::size_t got = 99;
  EXPECT_EQ(fs.read(handle, &byte, 1, got), RequestStatus::failure(dos::kAccessDenied));
  closeFile(handle);
  // Once closed, the number is no longer a handle: reading gives an invalid handle instead of the
  // access denied it gave while open, and a second close is refused as well.
  EXPECT_EQ(fs.read(handle, &byte, 1, got), RequestStatus::failure(dos::kInvalidHandle));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.close(handle), RequestStatus::failure(dos::kInvalidHandle));
  EXPECT_EQ(fs.read(kNoHandle, &byte, 1, got), RequestStatus::failure(dos::kInvalidHandle));
}

TEST_F(PosixFileSystemTest, NeverTouchesTheStandardStreamNumbers) {
  std::size_t written = 0;
  for (PlatformHandle handle = 0; handle <= 4; ++handle) {
    EXPECT_EQ(fs.write(handle, "x", 1, written), RequestStatus::failure(dos::kInvalidHandle));
    EXPECT_EQ(fs.close(handle), RequestStatus::failure(dos::kInvalidHandle));
  }
  // Closing handle 2 was refused above, so the process's own standard error must still be open.
  EXPECT_NE(fcntl(2, F_GETFD), -1);
}

TEST(PosixFileSystemStreams, AFileOpenedWhileStandardOutputIsClosedGetsANumberAbove4) {
  ScratchDir dir;
  dir.write("FILE", "abc");
  // The block runs in a child, so the test runner keeps its streams. With descriptors 0 and 1
  // closed, a plain open would get one of those numbers and later output to that stream would land
  // in the file. The child exits with 0 only if the handle is 5 or more and descriptor 1 is
  // occupied again.
  EXPECT_EXIT(
      {
        ::close(0);
        ::close(1);
        PosixFileSystem fs;
        PlatformHandle handle = kNoHandle;
        const bool opened =
            fs.open(dir.file("FILE"), AccessMode::readWrite, LinkPolicy::refuse, handle).ok();
        std::_Exit(opened && handle >= 5 && ::fcntl(1, F_GETFD) != -1 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Has to exceed 32768, so that the system itself would still hand out descriptor 32768 and the
// refusal comes from the file system class.
constexpr rlim_t kDescriptorsNeeded = 32800;

// Run in a child: with every descriptor from 5 to 32767 taken, the next file would get 32768.
int exitCodeWithAllSmallDescriptorsTaken(const ScratchDir& dir, rlim_t hardLimit) {
  // The soft limit goes up to what is needed, while the hard limit is never lowered. Each check
  // below returns its own number, so the exit code tells which one failed.
  const rlimit raised = {kDescriptorsNeeded, std::max(kDescriptorsNeeded, hardLimit)};
  if (setrlimit(RLIMIT_NOFILE, &raised) != 0) return 2;
  PosixFileSystem fs;
  const int spare = ::open("/dev/null", O_RDONLY);
  // dup2 puts a copy of the spare descriptor on each number, replacing whatever was open there,
  // which is acceptable only because this runs in a child.
  for (int descriptor = 5; descriptor <= 32767; ++descriptor)
    if (descriptor != spare && ::dup2(spare, descriptor) != descriptor) return 3;
  PlatformHandle handle = 0;
  if (fs.open(dir.file("FILE"), AccessMode::readOnly, LinkPolicy::refuse, handle) !=
          RequestStatus::failure(dos::kNoHandleLeft) ||
      handle != kNoHandle)
    return 4;
  if (fs.create(dir.file("NEW"), handle) != RequestStatus::failure(dos::kNoHandleLeft)) return 5;
  if (::access(dir.file("NEW").c_str(), F_OK) == 0) return 6;  // the refused creation is undone
  if (::fcntl(32768, F_GETFD) != -1) return 7;                  // and its descriptor given back
  return 0;
}

// Whether a process may raise its descriptor limit that far (tried in a child, so this one
// keeps its own limit).
bool descriptorLimitCanReach(rlim_t hardLimit) {
  const pid_t pid = fork();
  if (pid == 0) {
    // The same request that the real child makes later, so success here means that the limit will
    // not stop it.
    const rlimit raised = {kDescriptorsNeeded, std::max(kDescriptorsNeeded, hardLimit)};
    _exit(setrlimit(RLIMIT_NOFILE, &raised) == 0 ? 0 : 1);
  }
  int status = 0;
  // Repeats the wait when it fails, as a signal can interrupt it; without a child the loop is not
  // entered.
  while (pid > 0 && waitpid(pid, &status, 0) < 0) {
  }
  return pid > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(PosixFileSystemStreams, ADescriptorAbove32767IsGivenBackAsNoHandleLeft) {
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
  // Raising a hard limit needs privilege, so a system that forbids it skips the test instead of
  // failing it.
  if (!descriptorLimitCanReach(limit.rlim_max))
    GTEST_SKIP() << "the descriptor limit (hard " << limit.rlim_max
                 << ") cannot be raised above 32767 here";
  ScratchDir dir;
  dir.write("FILE");
  EXPECT_EXIT(std::_Exit(exitCodeWithAllSmallDescriptorsTaken(dir, limit.rlim_max)),
              ::testing::ExitedWithCode(0), "");
}

TEST_F(PosixFileSystemTest, WritesOnlyToRegularFilesAndNeverWaitsOnAFifo) {
  dir.makeDirectory("DIR");
  dir.makeFifo("FIFO");
  PlatformHandle handle = kNoHandle;
  // Both modes matter for the FIFO: with no reader, Linux refuses to open it for writing alone
  // without waiting, yet would open it for reading and writing at once.
  for (const AccessMode mode : {AccessMode::writeOnly, AccessMode::readWrite}) {
    EXPECT_EQ(openFile("FIFO", mode, handle), RequestStatus::failure(dos::kAccessDenied));
    EXPECT_EQ(openFile("DIR", mode, handle), RequestStatus::failure(dos::kAccessDenied));
    EXPECT_EQ(handle, kNoHandle);
  }
  // Following links is allowed here, so the refusal can only be due to /dev/null being a device.
  EXPECT_EQ(fs.open("/dev/null", AccessMode::writeOnly, LinkPolicy::follow, handle),
            RequestStatus::failure(dos::kAccessDenied));
  // Opened only for reading, a FIFO reads as empty at once and a directory refuses its read.
  char byte = 0;
  std::size_t got = 1;
  ASSERT_TRUE(openFile("FIFO", AccessMode::readOnly, handle).ok());
  EXPECT_TRUE(fs.read(handle, &byte, 1, got).ok());
  EXPECT_EQ(got, 0u);
  closeFile(handle);
  // Linux lets a directory be opened for reading and refuses only the read itself, so the failure
  // shows one step later.
  ASSERT_TRUE(openFile("DIR", AccessMode::readOnly, handle).ok());
  EXPECT_EQ(fs.read(handle, &byte, 1, got), RequestStatus::failure(dos::kAccessDenied));
  closeFile(handle);
}

TEST_F(PosixFileSystemTest, RefusesASymbolicLinkOnlyWhenAskedTo) {
  dir.write("TARGET", "data");
  dir.makeSymlink("LINK", "TARGET");
  PlatformHandle handle = kNoHandle;
  EXPECT_EQ(openFile("LINK", AccessMode::readWrite, handle),
            RequestStatus::failure(dos::kAccessDenied));
  ASSERT_TRUE(openFile("LINK", AccessMode::readOnly, handle, LinkPolicy::follow).ok());
  closeFile(handle);
}

TEST_F(PosixFileSystemTest, CreatesOnlyANewFileAndNeverThroughALink) {
  dir.write("OLD", "keep");
  // The link dangles on purpose: a creation that followed it would make PLANTED, which is checked
  // below.
  dir.makeSymlink("LINK", "PLANTED");
  PlatformHandle handle = kNoHandle;
  EXPECT_EQ(fs.create(dir.file("OLD"), handle), RequestStatus::failure(dos::kFileExists));
  EXPECT_EQ(fs.create(dir.file("LINK"), handle), RequestStatus::failure(dos::kFileExists));
  EXPECT_FALSE(dir.exists("PLANTED"));
  EXPECT_EQ(dir.read("OLD"), "keep");
  EXPECT_EQ(fs.create(dir.file("NODIR/NEW"), handle), RequestStatus::failure(dos::kPathNotFound));
}

TEST_F(PosixFileSystemTest, WritesTruncatesAppendsAndReadsBack) {
  PlatformHandle out = kNoHandle;
  ASSERT_TRUE(fs.create(dir.file("K"), out).ok());
  std::size_t written = 0;
  ASSERT_TRUE(fs.write(out, "ABCDEF", 6, written).ok());
  EXPECT_EQ(written, 6u);
  // The cut empties the file, and seekToEnd then puts the position at 0. Writing on from position
  // 6 would leave six zero bytes in front of XY.
  ASSERT_TRUE(fs.truncate(out).ok());
  ASSERT_TRUE(fs.seekToEnd(out).ok());
  ASSERT_TRUE(fs.write(out, "XY", 2, written).ok());
  closeFile(out);
  EXPECT_EQ(dir.read("K"), "XY");

  PlatformHandle in = kNoHandle;
  ASSERT_TRUE(openFile("K", AccessMode::readOnly, in).ok());
  char buffer[8] = {};
  std::size_t got = 0;
  ASSERT_TRUE(fs.read(in, buffer, sizeof buffer, got).ok());
  EXPECT_EQ(std::string(buffer, got), "XY");
  // The end of the file is a success with a count of 0, not an error.
  ASSERT_TRUE(fs.read(in, buffer, sizeof buffer, got).ok());
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.truncate(in), RequestStatus::failure(dos::kAccessDenied));
  closeFile(in);
}

// Sets the data time of name (not following a link) to seconds since 1970; its status time
// moves to now, as the system stamps any change of a file's attributes.
void setDataTime(const std::string& name, std::int64_t seconds) {
  // utimensat takes the access time first and the data time second; both get the same value.
  const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, name.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << name;
}

std::int64_t secondsNow() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

// A file whose data was written an hour ago but whose status changed just now (a rename into
// the queue, a copy that kept the data's time) must show both, each as it is.
TEST_F(PosixFileSystemTest, GivesTheDataTimeAndTheStatusTimeEachAsTheyAre) {
  dir.write("F", "data");
  const std::int64_t hourAgo = secondsNow() - 3600;
  setDataTime(dir.file("F"), hourAgo);
  FileTimes times;
  ASSERT_TRUE(fs.times(dir.file("F"), times).ok());
  EXPECT_EQ(times.modified, (FileTime{hourAgo, 0}));
  // hourAgo + 3600 is the moment the test took the time, and 5 seconds of slack allow for clocks
  // that do not quite agree.
  EXPECT_GE(times.changed.seconds, hourAgo + 3600 - 5) << "the status time is now's";
  EXPECT_LE(times.changed.seconds, secondsNow() + 1);
  NameTimes named;
  ASSERT_TRUE(fs.timesWithLink(dir.file("F"), named).ok());
  EXPECT_EQ(named, (NameTimes{times, false, {}})) << "a file that is no link has no link times";
}

// A link is given with its own times and those of the file it leads to, told apart.
TEST_F(PosixFileSystemTest, GivesALinksOwnTimesBesidesThoseOfItsTarget) {
  dir.write("TARGET", "data");
  dir.makeSymlink("LINK", "TARGET");
  dir.makeSymlink("DANGLING", "NOWHERE");
  setDataTime(dir.file("TARGET"), 1'500'000'000);
  setDataTime(dir.file("LINK"), 1'400'000'000);
  NameTimes named;
  ASSERT_TRUE(fs.timesWithLink(dir.file("LINK"), named).ok());
  EXPECT_TRUE(named.isLink);
  EXPECT_EQ(named.link.modified, (FileTime{1'400'000'000, 0}));
  EXPECT_EQ(named.file.modified, (FileTime{1'500'000'000, 0}));
  // Setting the link's data time stamped its status time with the present, which lies well after
  // both of the old times set above.
  EXPECT_GT(named.link.changed.seconds, 1'500'000'000);
  FileTimes followed;
  ASSERT_TRUE(fs.times(dir.file("LINK"), followed).ok());
  EXPECT_EQ(followed, named.file) << "times() still follows the link";
  // A link that leads nowhere fails like a missing name, even though the link itself has times
  // that could be given.
  EXPECT_EQ(fs.timesWithLink(dir.file("DANGLING"), named),
            RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(fs.timesWithLink(dir.file("MISSING"), named),
            RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(fs.timesWithLink(dir.file("NODIR/F"), named),
            RequestStatus::failure(dos::kPathNotFound));
  EXPECT_EQ(named, NameTimes{}) << "zeros after a failure";
}

// The file appended to is the one named, in the directory its name leads to: the directory part
// may pass through links, the last component may not, and a file with a second name is no file
// to append to. What the opening found is given back as the place.
TEST_F(PosixFileSystemTest, AppendsOnlyToAFileOfOneNameNeverThroughALinkAndTellsWhere) {
  dir.makeDirectory("SUB");
  dir.makeSymlink("SUB-LINK", dir.file("SUB"));
  dir.write("SUB/OLD.LOG", "old\n");
  dir.write("TARGET", "target");
  dir.makeSymlink("LINK.LOG", "TARGET");
  dir.makeSymlink("DANGLING.LOG", "NOWHERE");
  // This gives one file two names, so its link count becomes the 2 in the expected words.
  ASSERT_EQ(::link(dir.file("TARGET").c_str(), dir.file("HARD.LOG").c_str()), 0);
  dir.makeFifo("FIFO.LOG");
  const struct {
    const char* name;
    std::string words;
  } refusals[] = {
      {"LINK.LOG", "a symbolic link"},
      {"DANGLING.LOG", "a symbolic link to a file that does not exist"},
      {"HARD.LOG", "2 links"},
      // Without a reader the system refuses the opening itself, in its own words.
      {"FIFO.LOG", "No such device or address"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.name);
    PlatformHandle handle = 12345;
    // Filled beforehand, so that the empty base name checked below shows that a refusal clears the
    // place.
    FilePlace place{FileIdentity{7, 7}, "x"};
    const RequestStatus opened = fs.openForAppend(dir.file(r.name), handle, place);
    EXPECT_EQ(opened, RequestStatus::failure(dos::kAccessDenied));
    // The four refusals share one error code, and only these words tell the user which reason
    // applied.
    EXPECT_EQ(opened.words(), r.words);
    EXPECT_EQ(handle, kNoHandle);
    EXPECT_EQ(place.baseName, "");
  }
  EXPECT_FALSE(dir.exists("NOWHERE")) << "nothing made where a link points";
  EXPECT_EQ(dir.read("TARGET"), "target");

  FileIdentity sub;
  ASSERT_TRUE(fs.directoryIdentity(dir.file("SUB"), sub).ok());
  // The first name exists and is appended to; the second does not and is created. Both go through
  // a linked directory, which is allowed.
  for (const char* name : {"SUB-LINK/OLD.LOG", "SUB-LINK/NEW.LOG"}) {
    SCOPED_TRACE(name);
    PlatformHandle handle = kNoHandle;
    FilePlace place;
    ASSERT_TRUE(fs.openForAppend(dir.file(name), handle, place).ok());
    // The place names the directory the link leads to, so it equals the identity taken through SUB
    // itself.
    EXPECT_EQ(place.directory, sub);
    // "SUB-LINK/" has 9 characters, so what is left is the bare OLD.LOG or NEW.LOG.
    EXPECT_EQ(place.baseName, std::string(name).substr(9));
    std::size_t written = 0;
    ASSERT_TRUE(fs.write(handle, "line\n", 5, written).ok());
    closeFile(handle);
  }
  EXPECT_EQ(dir.read("SUB/OLD.LOG"), "old\nline\n");
  EXPECT_EQ(dir.read("SUB/NEW.LOG"), "line\n");
  PlatformHandle handle = kNoHandle;
  FilePlace place;
  EXPECT_EQ(fs.openForAppend(dir.file("MISSING/NEW.LOG"), handle, place),
            RequestStatus::failure(dos::kPathNotFound));
}

TEST_F(PosixFileSystemTest, TwoNamesOfOneFileHaveOneIdentity) {
  dir.write("A");
  dir.write("B");
  dir.makeSymlink("L", "A");
  PlatformHandle a = kNoHandle, b = kNoHandle, l = kNoHandle;
  ASSERT_TRUE(openFile("A", AccessMode::readOnly, a).ok());
  ASSERT_TRUE(openFile("B", AccessMode::readOnly, b).ok());
  ASSERT_TRUE(openFile("L", AccessMode::readOnly, l, LinkPolicy::follow).ok());
  FileIdentity ia, ib, il;
  ASSERT_TRUE(fs.identity(a, ia).ok());
  ASSERT_TRUE(fs.identity(b, ib).ok());
  ASSERT_TRUE(fs.identity(l, il).ok());
  // L was opened through the link, so its handle has A's identity; B has the same content but is a
  // file of its own.
  EXPECT_EQ(ia, il);
  EXPECT_NE(ia, ib);
  closeFile(a);
  closeFile(b);
  closeFile(l);
}

TEST_F(PosixFileSystemTest, RemovesFilesButNeverADirectory) {
  dir.write("F");
  dir.makeDirectory("D");
  EXPECT_TRUE(fs.remove(dir.file("F")).ok());
  EXPECT_FALSE(dir.exists("F"));
  EXPECT_EQ(fs.remove(dir.file("D")), RequestStatus::failure(dos::kAccessDenied));
  EXPECT_TRUE(dir.exists("D"));
}

TEST_F(PosixFileSystemTest, GivesAttributesOfWhatANameReaches) {
  dir.write("F");
  dir.makeDirectory("D");
  // Starting with all bits set shows that a plain file's attributes are written as 0 and not
  // merely added to.
  std::uint8_t attributes = 0xFF;
  ASSERT_TRUE(fs.attributes(dir.file("F"), attributes).ok());
  EXPECT_EQ(attributes, 0);
  ASSERT_TRUE(fs.attributes(dir.file("D"), attributes).ok());
  EXPECT_EQ(attributes & kAttributeDirectory, kAttributeDirectory);
  EXPECT_EQ(fs.attributes(dir.file("MISSING"), attributes),
            RequestStatus::failure(dos::kFileNotFound));
}

TEST_F(PosixFileSystemTest, RefusesANameWithANulInsteadOfCuttingItShort) {
  dir.write("A");
  using namespace std::string_literals;
  // A system call would stop reading the path at the NUL and remove A, so the name has to be
  // refused before it gets there.
  EXPECT_EQ(fs.remove(dir.file("A\0B"s)), RequestStatus::failure(dos::kInvalidName));
  EXPECT_TRUE(dir.exists("A"));
}

TEST_F(PosixFileSystemTest, SearchEndsWithNoMoreFilesAndFollowsLinksToRegularFiles) {
  dir.write("A.TIC");
  dir.makeSymlink("L.TIC", "A.TIC");
  dir.makeSymlink("X.TIC", "MISSING");
  // This link leads to a directory and X.TIC leads nowhere, so neither is listed; L.TIC leads to a
  // regular file and is.
  dir.makeSymlink("D.TIC", ".");
  FindBuffer found;
  std::vector<std::string> names;
  RequestStatus status = fs.findFirst(dir.file("*.TIC"), 0x27, found);
  for (; status.ok(); status = fs.findNext(found)) names.emplace_back(found.name());
  EXPECT_EQ(status, RequestStatus::failure(dos::kNoMoreFiles));
  // A directory gives its entries in no fixed order, so they are sorted before the comparison.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"A.TIC", "L.TIC"}));
  // Asking again after the end gives the same answer, so a caller may repeat the call.
  EXPECT_EQ(fs.findNext(found), RequestStatus::failure(dos::kNoMoreFiles));
}

// What another process, a forked child, finds when it asks for a classic write lock on the
// bytes from start on: F_UNLCK when it could have the lock, else the type of the one in the way.
short lockSeenFromAnotherProcess(const std::string& path, off_t start, off_t length) {
  int report[2];
  if (pipe(report) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    // The probe needs a process of its own because F_GETLK does not report locks the asking
    // process holds. Opening and closing the file in the parent could also drop classic locks that
    // the parent has on it.
    const int descriptor = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    probe.l_start = start;
    probe.l_len = length;
    short seen = -1;
    if (descriptor >= 0 && fcntl(descriptor, F_GETLK, &probe) == 0) seen = probe.l_type;
    // _exit skips the exit handlers and buffered output that the child has copied from the test
    // runner.
    _exit(write(report[1], &seen, sizeof seen) == sizeof seen ? 0 : 1);
  }
  // With the parent's writing end closed, the read below meets the end of the pipe if the child
  // dies without reporting, instead of waiting forever.
  close(report[1]);
  short seen = -1;
  // -1 is neither F_WRLCK nor F_UNLCK, so a probe that broke down cannot pass for either answer.
  if (child < 0 || read(report[0], &seen, sizeof seen) != sizeof seen) seen = -1;
  close(report[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  return seen;
}

TEST_F(PosixFileSystemTest, TheLockIsTheOneByteAt2To62ThatTheWindowsBuildLocksToo) {
  dir.write("lock", "data");
  constexpr off_t kLockByte = off_t{1} << 62;
  PlatformHandle first = kNoHandle, second = kNoHandle, third = kNoHandle;
  ASSERT_TRUE(openFile("lock", AccessMode::writeOnly, first).ok());
  ASSERT_TRUE(openFile("lock", AccessMode::readWrite, second).ok());
  ASSERT_TRUE(fs.lock(first).ok());
  // Both handles belong to this process. Classic record locks belong to a process and would let
  // the second through, so this shows that the lock belongs to the handle.
  EXPECT_EQ(fs.lock(second), RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(fs.extendedError(), dos::kLockViolation);
  // Exactly that byte, for every other process, whatever kind of lock it asks for.
  EXPECT_EQ(lockSeenFromAnotherProcess(dir.file("lock"), kLockByte, 1), F_WRLCK);
  // The bytes on either side of the lock, and the first 4096 where the data lies, must stay free
  // for others.
  EXPECT_EQ(lockSeenFromAnotherProcess(dir.file("lock"), kLockByte - 1, 1), F_UNLCK);
  EXPECT_EQ(lockSeenFromAnotherProcess(dir.file("lock"), kLockByte + 1, 1), F_UNLCK);
  EXPECT_EQ(lockSeenFromAnotherProcess(dir.file("lock"), 0, 4096), F_UNLCK);
  // Closing another handle of the same file, as the run does with the keep list, keeps it.
  ASSERT_TRUE(openFile("lock", AccessMode::readOnly, third).ok());
  // With classic record locks, closing any descriptor of the file would drop all of the process's
  // locks on it.
  closeFile(third);
  EXPECT_EQ(lockSeenFromAnotherProcess(dir.file("lock"), kLockByte, 1), F_WRLCK);
  char bytes[8] = {};
  std::size_t got = 0;
  ASSERT_TRUE(fs.read(second, bytes, sizeof bytes, got).ok()) << "the lock holds no data";
  EXPECT_EQ(std::string(bytes, got), "data");
  closeFile(first);
  EXPECT_TRUE(fs.lock(second).ok()) << "closing the handle gives the lock up";
  closeFile(second);
}

TEST_F(PosixFileSystemTest, ALockAnotherProcessHoldsOnThatByteIsALockViolation) {
  dir.write("lock");
  // Opened before the fork and so shared with the child. The lock will belong to the child that
  // takes it, so the parent can close its own copy without losing it.
  const int holder = open(dir.file("lock").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  const pid_t child = fork();
  if (child == 0) {
    // A classic record lock, the kind Wine and Samba take for a Windows program's LockFileEx.
    struct flock range {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    range.l_start = off_t{1} << 62;
    range.l_len = 1;
    if (fcntl(holder, F_SETLK, &range) != 0) _exit(1);
    // The lock lasts as long as the child does, so the child waits here until it is killed.
    pause();
    _exit(0);
  }
  ASSERT_GT(child, 0);
  close(holder);
  bool held = false;
  // The child takes its lock at a moment the parent cannot know, so the parent asks up to 5000
  // times, a millisecond apart, before giving up.
  for (int tries = 0; tries < 5000 && !held; ++tries) {
    held = lockSeenFromAnotherProcess(dir.file("lock"), off_t{1} << 62, 1) == F_WRLCK;
    if (!held) usleep(1000);
  }
  ASSERT_TRUE(held) << "the child holds its lock";
  PlatformHandle handle = kNoHandle;
  ASSERT_TRUE(openFile("lock", AccessMode::writeOnly, handle).ok());
  EXPECT_EQ(fs.lock(handle), RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(fs.extendedError(), dos::kLockViolation);
  closeFile(handle);
  // The paused child would never end by itself; waitpid then collects it so that no zombie stays
  // behind.
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// The spellings are looked for in the current directory, the queue directory of a run.
TEST_F(PosixFileSystemTest, GivesTheSpellingsOfANameThatIsNotThereAsItIs) {
  // The current directory belongs to the whole process, so it is put back at the end for the tests
  // that follow.
  const std::filesystem::path previous = std::filesystem::current_path();
  ASSERT_TRUE(fs.changeDirectory(dir.path()).ok());
  // The old entry shows that the list is emptied first, even when no spelling is found.
  std::vector<std::string> spellings{"stale"};
  EXPECT_EQ(fs.spellingsOf("Tiksweep.$$$", spellings), RequestStatus::success());
  EXPECT_TRUE(spellings.empty());
  dir.write("tiksweep.$$$");
  ASSERT_EQ(mkdir(dir.file("TIKSWEEP.$$$").c_str(), 0755), 0) << "of any kind";
  // This name is one character short and the next one too long, so neither may be taken for
  // another spelling.
  dir.write("tiksweep.$$");
  dir.write("Tiksweep.$$$x");
  EXPECT_EQ(fs.spellingsOf("Tiksweep.$$$", spellings), RequestStatus::success());
  std::sort(spellings.begin(), spellings.end());
  EXPECT_EQ(spellings, (std::vector<std::string>{"TIKSWEEP.$$$", "tiksweep.$$$"}));
  // The name itself, even as a link that leads nowhere, is all there is to say.
  ASSERT_EQ(symlink("nowhere", dir.file("Tiksweep.$$$").c_str()), 0);
  EXPECT_EQ(fs.spellingsOf("Tiksweep.$$$", spellings), RequestStatus::success());
  EXPECT_EQ(spellings, std::vector<std::string>{"Tiksweep.$$$"});
  std::filesystem::current_path(previous);
}

TEST_F(PosixFileSystemTest, SaysLetterCaseMattersAndTheDirectoryAgrees) {
  EXPECT_FALSE(fs.ignoresLetterCase());
  dir.write("abc.tic", "lower");
  dir.write("ABC.TIC", "upper");
  EXPECT_EQ(dir.read("abc.tic"), "lower");
  std::uint8_t attributes = 0;
  // Two spellings exist, yet a third still finds nothing, so the lookup does not fold letter case.
  EXPECT_EQ(fs.attributes(dir.file("Abc.Tic"), attributes), RequestStatus::failure(dos::kFileNotFound));
}

// Where case is kept, no other spelling reaches the one file: none at all, a file of its own, a
// symbolic link to it or a second (hard) name of it. The listing then gives names as stored.
TEST_F(PosixFileSystemTest, LearnsThatADirectoryKeepsLetterCase) {
  const std::string other[] = {"", "file", "symlink", "hard link"};
  for (const std::string& kind : other) {
    SCOPED_TRACE(kind.empty() ? "no other spelling" : kind);
    // A fresh directory for each kind keeps the other spelling of one round out of the next.
    ScratchDir here;
    here.write("Tiksweep.$$$");
    here.write("abcd.tic");
    if (kind == "file") here.write("tIKSWEEP.$$$");
    if (kind == "symlink") {
      ASSERT_EQ(symlink("Tiksweep.$$$", here.file("tIKSWEEP.$$$").c_str()), 0);
    }
    if (kind == "hard link") {
      ASSERT_EQ(link(here.file("Tiksweep.$$$").c_str(), here.file("tIKSWEEP.$$$").c_str()), 0);
    }
    PlatformHandle handle = kNoHandle;
    ASSERT_TRUE(fs.open(here.file("Tiksweep.$$$"), AccessMode::readOnly, LinkPolicy::refuse,
                        handle).ok());
    // In the last two rounds the name with its case swapped does reach the same file, through a
    // link or a second name. Comparing file identities alone would therefore wrongly conclude that
    // the directory ignores case.
    EXPECT_EQ(fs.learnLetterCase(handle, here.file("Tiksweep.$$$")), RequestStatus::success());
    EXPECT_FALSE(fs.ignoresLetterCase());
    std::string name = "abcd.tic";
    fs.upperCaseName(name);
    EXPECT_EQ(name, "abcd.tic");
    FindBuffer found;
    ASSERT_TRUE(fs.findFirst(here.file("*.TIC"), 0x27, found).ok());
    EXPECT_EQ(found.name(), "abcd.tic");
    closeFile(handle);
  }
}

// Root may open any file for writing, so the refusal is checked as user 65534, running this
// test binary again under setpriv with only the child test selected.
std::string thisBinary() { return std::filesystem::read_symlink("/proc/self/exe").string(); }

int runAsUnprivilegedUser(const std::vector<std::string>& arguments,
                          const std::string& environment) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // putenv keeps the pointer it is given instead of a copy, so the string must outlive the call;
    // it lasts until execvp replaces the process.
    if (!environment.empty()) putenv(const_cast<char*>(environment.c_str()));
    std::vector<std::string> all = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                    thisBinary()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : all) argv.push_back(argument.data());
    argv.push_back(nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY);
    // Only the trial run, which passes no environment, is silenced; the output of the real check
    // stays visible.
    if (quiet >= 0 && environment.empty()) dup2(quiet, 1);
    execvp("setpriv", argv.data());
    // Reached only when setpriv could not be started. The nonzero code makes the trial run fail,
    // and so the test is skipped.
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  // A child ended by a signal has no exit code and gives -1, which cannot be mistaken for success.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PosixFileSystemPermissions, RefusesAReadOnlyFileForReadAndWriteToAnUnprivilegedUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the check as user 65534";
  // Listing the tests is a harmless trial: it shows that setpriv works and that the other user can
  // reach and run this binary.
  if (runAsUnprivilegedUser({"--gtest_list_tests"}, "") != 0)
    GTEST_SKIP() << "user 65534 cannot run " << thisBinary()
                 << " (setpriv missing, or a directory on its path is not searchable)";
  ScratchDir dir;
  // The empty name is the scratch directory itself; user 65534 must be able to search it, or the
  // open would fail for the wrong reason.
  dir.setMode("", 0755);
  dir.write("RO.TIC", "data");
  dir.setMode("RO.TIC", 0444);
  const std::string environment = std::string(kReadOnlyFileVariable) + "=" + dir.file("RO.TIC");
  EXPECT_EQ(runAsUnprivilegedUser({"--gtest_filter=PosixFileSystemAsUnprivilegedUser.*"},
                                  environment),
            0);
}

// Runs only inside the check above, as user 65534.
TEST(PosixFileSystemAsUnprivilegedUser, RefusesWriteAccessToAReadOnlyFile) {
  const char* path = std::getenv(kReadOnlyFileVariable);
  // In an ordinary run of all tests the variable is not set, so the test steps aside.
  if (path == nullptr) GTEST_SKIP() << "started only by the permission check, as user 65534";
  PosixFileSystem fs;
  PlatformHandle handle = kNoHandle;
  EXPECT_EQ(fs.open(path, AccessMode::readWrite, LinkPolicy::refuse, handle),
            RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(fs.extendedError(), dos::kAccessDenied);
  EXPECT_EQ(handle, kNoHandle);
  std::uint8_t attributes = 0;
  ASSERT_TRUE(fs.attributes(path, attributes).ok());
  EXPECT_EQ(attributes & kAttributeReadOnly, kAttributeReadOnly);
  // Reading the same file works, so the refusal above concerned write access and not the path.
  ASSERT_TRUE(fs.open(path, AccessMode::readOnly, LinkPolicy::refuse, handle).ok());
  EXPECT_TRUE(fs.close(handle).ok());
}

}  // namespace
}  // namespace tiksweep
