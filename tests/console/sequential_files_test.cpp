/*
 * Runs the sequential file operations against a fake file system that counts requests and fails
 * chosen ones. The tests follow a file number through opening, reading or writing and closing, and
 * compare the stop number, the requests made, the handles left open and the final contents. stopOf
 * gives the number an action stopped with, or 0 when it ran through. A fault is armed with
 * failCall just before the step it is meant for, where 1 means the next request of that kind.
 * Output is buffered in blocks of 512 bytes, so several failures surface at a later write or at
 * the close.
 */
#include "console/sequential_files.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "console/run_error.h"
#include "support/fake_file_system.h"
#include "support/run_error_capture.h"

namespace tiksweep {
namespace {

using testing::FakeFileSystem;
using testing::Request;

using testing::stopOf;

// The fake and the table are new for each test, so request counts start at zero and no file number
// is taken.
class SequentialFiles : public ::testing::Test {
 protected:
  // Reads the whole file through number 1 and leaves that number free again. The end must be
  // lasting: after the read that stops with 62, the test for the end still answers true.
  std::vector<std::string> readAll(const std::string& name) {
    sequentialOpen(files, name, 1, FileMode::input);
    std::vector<std::string> lines;
    while (!sequentialAtEnd(files, 1)) lines.emplace_back(sequentialReadLine(files, 1));
    EXPECT_EQ(stopOf([&] { sequentialReadLine(files, 1); }), 62);
    EXPECT_TRUE(sequentialAtEnd(files, 1));
    sequentialClose(files, 1);
    return lines;
  }

  // The table is constructed from the fake, so the fake must be declared first.
  FakeFileSystem fs;
  OpenFileTable files{fs};
};

// Reading.

// The line rules themselves are the line reader's (line_reader_test.cpp); here the blocks must
// reach it whole, the lines across their boundaries included.
TEST_F(SequentialFiles, ReadsInBlocksOf512) {
  std::string data;
  for (int i = 0; i < 100; ++i) data += "0123456789\r\n";  // 1,200 bytes: three blocks
  fs.addFile("Q-1.TXT", data);
  EXPECT_EQ(readAll("Q-1.TXT"), std::vector<std::string>(100, "0123456789"));
  // Three blocks; the third is short, so it is the end of the data: no read finds the end.
  EXPECT_EQ(fs.calls(Request::read), 3);
  // A file of whole blocks only shows its end by a read that finds nothing.
  fs.addFile("Q-2.TXT", std::string(1022, 'x') + "\r\n");
  // calls() counts over the whole test, so the second file is measured as a difference.
  const int before = fs.calls(Request::read);
  EXPECT_EQ(readAll("Q-2.TXT"), std::vector<std::string>{std::string(1022, 'x')});
  EXPECT_EQ(fs.calls(Request::read) - before, 3);
}

TEST_F(SequentialFiles, ALineLongerThanATextStopsWithOutOfStringSpace) {
  // The first line is exactly as long as a text may be, the second one byte longer. The limit
  // itself must pass and the next length must stop.
  fs.addFile("Q-1.TXT", std::string(kMaxTextLength, 'a') + "\r\n" +
                            std::string(kMaxTextLength + 1, 'b') + "\r\n");
  sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
  EXPECT_EQ(sequentialReadLine(files, 1).size(), kMaxTextLength);
  EXPECT_EQ(stopOf([&] { sequentialReadLine(files, 1); }), 14);
}

// Each case runs twice, because a read can be started by the test for the end or by reading a
// line, and both must report the same number.
TEST_F(SequentialFiles, ReadFailureStopsWith70ForSharingOrLockElse75) {
  struct Case {
    RequestStatus status;
    std::uint16_t extendedError;
    std::uint8_t dosMajor;
    int expected;
  };
  const Case kCases[] = {
      {RequestStatus::failure(dos::kAccessDenied), dos::kSharingViolation, 3, 70},
      {RequestStatus::failure(dos::kAccessDenied), dos::kLockViolation, 3, 70},
      {RequestStatus::failure(dos::kAccessDenied), 0, 3, 75},
      {RequestStatus::failure(dos::kAccessDenied), dos::kLockViolation, 2, 75},
      {RequestStatus::criticalError(critical::kReadFault), 0, 3, 75},
  };
  fs.addFile("Q-1.TXT", "line\r\n");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.expected);
    // The extended error counts from version 3 on. Under version 2 the lock violation is not
    // looked at and the result is the plain 75.
    fs.setDosMajor(c.dosMajor);
    sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
    // Armed after the opening, so it hits the first block read. It fires once, and the retry below
    // succeeds.
    fs.failCall(Request::read, 1, c.status, false, c.extendedError);
    EXPECT_EQ(stopOf([&] { sequentialAtEnd(files, 1); }), c.expected);
    // The failing test took nothing: the line is still there to be read.
    EXPECT_EQ(sequentialReadLine(files, 1), "line");
    sequentialClose(files, 1);

    // The line was consumed above, so the file is opened again to begin with an empty buffer.
    sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
    fs.failCall(Request::read, 1, c.status, false, c.extendedError);
    EXPECT_EQ(stopOf([&] { sequentialReadLine(files, 1); }), c.expected);
    sequentialClose(files, 1);
  }
}

TEST_F(SequentialFiles, InputOpensNeverAskForTheFilesIdentity) {
  fs.addFile("Q-1.TXT", "a\r\n");
  // An output file is open during the input openings, so there is something they could be compared
  // with. It is newly created itself and needs no comparison either.
  sequentialOpen(files, "Tiksweep.$$$", 2, FileMode::output);
  for (int i = 0; i < 3; ++i) {
    sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
    sequentialClose(files, 1);
  }
  sequentialClose(files, 2);
  EXPECT_EQ(fs.calls(Request::identity), 0);
}

// Names.

TEST_F(SequentialFiles, NameSlotWithTrailingSpacesOpensTheListedFile) {
  fs.addFile("A.TIC", "x");
  fs.addFile("q-1.txt", "y");
  sequentialOpen(files, "A.TIC       ", 1, FileMode::input);
  EXPECT_EQ(sequentialReadLine(files, 1), "x");
  sequentialClose(files, 1);
  // Names are used in their own case.
  sequentialOpen(files, "q-1.txt     ", 1, FileMode::input);
  EXPECT_EQ(sequentialReadLine(files, 1), "y");
  sequentialClose(files, 1);
  // The listed file is q-1.txt; a name that differs in case is a different file here.
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "Q-1.TXT", 1, FileMode::input); }), 53);
}

TEST_F(SequentialFiles, BadNamesStopWith64BeforeAnyRequest) {
  // Both modes must refuse each of these. The last name consists of spaces only: nothing is left
  // once they are dropped, and it gives 64, while a name that is empty from the start gives 52.
  const std::string kNames[] = {
      std::string(12, '\0'),  // a slot that the listing left unwritten
      "A\tB", "A\"B", "A+B", "A,B", "A;B", "A<B", "A=B", "A>B", "A[B", "A]B", "A|B",
      "*.TIC", "Q-?.TXT", "C:NAME", "NAME:", "            ",
  };
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    EXPECT_EQ(stopOf([&] { sequentialOpen(files, name, 1, FileMode::input); }), 64);
    EXPECT_EQ(stopOf([&] { sequentialOpen(files, name, 2, FileMode::output); }), 64);
  }
  // The names are rejected before the platform is asked for anything, so a bad name can neither
  // open nor create a file.
  EXPECT_EQ(fs.totalCalls(), 0);
}

TEST_F(SequentialFiles, EmptyNameOrBadNumberStopsWith52) {
  fs.addFile("Q-1.TXT");
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "", 1, FileMode::input); }), 52);
  // File numbers run from 1 to 255. 0 and 256 are the nearest values outside, and 255 is opened
  // below to show that the upper limit is included.
  for (int number : {0, 256, -1, 1000}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(stopOf([&] { sequentialOpen(files, "Q-1.TXT", number, FileMode::input); }), 52);
    EXPECT_EQ(stopOf([&] { sequentialOpen(files, "Q-1.TXT", number, FileMode::output); }), 52);
  }
  // Putting a file into the fake is not counted as a request, so zero means that the openings
  // never got as far as the platform.
  EXPECT_EQ(fs.totalCalls(), 0);
  sequentialOpen(files, "Q-1.TXT", 255, FileMode::input);
  sequentialClose(files, 255);
}

TEST_F(SequentialFiles, StepsOnANumberWithNothingOpenStopWith52) {
  EXPECT_EQ(stopOf([&] { sequentialAtEnd(files, 3); }), 52);
  EXPECT_EQ(stopOf([&] { sequentialReadLine(files, 3); }), 52);
  EXPECT_EQ(stopOf([&] { sequentialWrite(files, 3, "x"); }), 52);
  EXPECT_EQ(stopOf([&] { sequentialWrite(files, 0, "x"); }), 52);
  EXPECT_EQ(stopOf([&] { sequentialAtEnd(files, 256); }), 52);
  // Closing is lenient where the other steps are not: with nothing open, or with a number out of
  // range, it does nothing and does not stop.
  EXPECT_EQ(stopOf([&] { sequentialClose(files, 3); }), 0);
  EXPECT_EQ(stopOf([&] { sequentialClose(files, 0); }), 0);
  EXPECT_EQ(stopOf([&] { sequentialClose(files, 999); }), 0);
}

TEST_F(SequentialFiles, StepsInTheWrongModeStop) {
  fs.addFile("Q-1.TXT", "a\r\n");
  sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
  sequentialOpen(files, "OUT", 2, FileMode::output);
  EXPECT_EQ(stopOf([&] { sequentialWrite(files, 1, "x"); }), 54);
  EXPECT_EQ(stopOf([&] { sequentialAtEnd(files, 2); }), 54);
  // Reading a line from an output file stops with 62, the number for reading past the end, while
  // the other two steps report the wrong mode with 54.
  EXPECT_EQ(stopOf([&] { sequentialReadLine(files, 2); }), 62);
  sequentialCloseAll(files);
  EXPECT_EQ(fs.contents("Q-1.TXT"), "a\r\n");
}

// Opening.

TEST_F(SequentialFiles, ANumberAlreadyOpenStopsWith55) {
  fs.addFile("Q-1.TXT", "a");
  fs.addFile("Q-2.TXT", "b");
  sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
  const int opensBefore = fs.calls(Request::open);
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "Q-2.TXT", 1, FileMode::input); }), 55);
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "OUT", 1, FileMode::output); }), 55);
  // The taken number is noticed before any request, so the second file is not opened and, as the
  // next check shows, OUT is not created.
  EXPECT_EQ(fs.calls(Request::open), opensBefore);
  EXPECT_FALSE(fs.exists("OUT"));
  // The refused openings left the first file and its position as they were.
  EXPECT_EQ(sequentialReadLine(files, 1), "a");
}

TEST_F(SequentialFiles, TheSameFileTwiceForOutputStopsWith55AndIsLeftAlone) {
  fs.addFile("KEEP", "old content");
  sequentialOpen(files, "KEEP", 2, FileMode::output);
  // These bytes stay in the buffer, so the file still shows its old content while the second
  // opening is refused.
  sequentialWrite(files, 2, "ABC");
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "KEEP", 3, FileMode::output); }), 55);
  EXPECT_FALSE(files.isOpen(3));
  // The handle of the first opening is the one that remains; whatever the refused opening acquired
  // has been given back.
  EXPECT_EQ(fs.openHandles(), 1);
  EXPECT_EQ(fs.contents("KEEP"), "old content");
  sequentialClose(files, 2);
  EXPECT_EQ(fs.contents("KEEP"), "ABC");
}

TEST_F(SequentialFiles, AFileOpenForInputUnderAnotherNameCannotBeOpenedForOutput) {
  fs.addFile("TARGET", "data\r\n");
  fs.addSymlink("LINK", "TARGET");
  // The two openings use different names, so a comparison of names would miss that they lead to
  // one file. The match has to come from the file's identity.
  sequentialOpen(files, "LINK", 1, FileMode::input);
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "TARGET", 2, FileMode::output); }), 55);
  EXPECT_EQ(fs.contents("TARGET"), "data\r\n");
  // The reverse is allowed: only an output opening is refused.
  fs.addFile("OUT");
  sequentialOpen(files, "OUT", 2, FileMode::output);
  sequentialOpen(files, "OUT", 3, FileMode::input);
  // OUT is empty, so the reader is at its end at once.
  EXPECT_TRUE(sequentialAtEnd(files, 3));
  sequentialCloseAll(files);
}

TEST_F(SequentialFiles, MissingFileForInputStopsWith53) {
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "Q-1.TXT", 1, FileMode::input); }), 53);
  EXPECT_FALSE(files.isOpen(1));
  EXPECT_FALSE(fs.exists("Q-1.TXT"));
}

// Only a file that is not there is no failure; anything else that keeps it from being read is.
TEST_F(SequentialFiles, OpeningIfPresentGivesFalseOnlyForAMissingFile) {
  // The padded name goes through the same trimming as in sequentialOpen, and the missing file
  // leaves number 1 free.
  EXPECT_FALSE(sequentialOpenIfPresent(files, "Q-1.TXT   ", 1));
  EXPECT_FALSE(files.isOpen(1));
  fs.addFile("Q-1.TXT", "line\r\n");
  ASSERT_TRUE(sequentialOpenIfPresent(files, "Q-1.TXT   ", 1));
  EXPECT_EQ(sequentialReadLine(files, 1), "line");
  sequentialClose(files, 1);
  // The file exists by now, so each refusal comes from the armed fault. With no handle left the
  // stop is 53, the same number a missing file gives in sequentialOpen, yet here it must stop and
  // not return false: the status decides, not the number.
  const struct {
    RequestStatus status;
    int expected;
  } refusals[] = {
      {RequestStatus::failure(dos::kPathNotFound), 76},
      {RequestStatus::failure(dos::kNoHandleLeft), 53},
      {RequestStatus::failure(dos::kAccessDenied), 75},
      {RequestStatus::criticalError(critical::kDriveNotReady), 68},
  };
  for (const auto& refusal : refusals) {
    SCOPED_TRACE(refusal.expected);
    fs.failCall(Request::open, 1, refusal.status);
    EXPECT_EQ(stopOf([&] { sequentialOpenIfPresent(files, "Q-1.TXT", 1); }), refusal.expected);
  }
  EXPECT_EQ(fs.openHandles(), 0);
}

// Appending keeps what the file held, and never makes a file that is not there.
TEST_F(SequentialFiles, AppendingWritesAfterTheOldContentAndCutsNothing) {
  fs.addFile("Tiksweep.$$$", "A.TIC       ");
  sequentialOpen(files, "Tiksweep.$$$", 2, FileMode::append);
  sequentialWrite(files, 2, "B.TIC       ");
  sequentialClose(files, 2);
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), "A.TIC       B.TIC       ");
  // An append opening never cuts, neither when the first block goes out nor at the close.
  EXPECT_EQ(fs.calls(Request::truncate), 0);
  sequentialOpen(files, "Tiksweep.$$$", 2, FileMode::append);
  sequentialClose(files, 2);
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), "A.TIC       B.TIC       ") << "nothing written, nothing cut";
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "MISSING", 2, FileMode::append); }), 53);
  EXPECT_FALSE(fs.exists("MISSING"));
  fs.addSymlink("LINK", "Tiksweep.$$$");
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "LINK", 2, FileMode::append); }), 75);
  // Appending moves to the end of the file while opening, so this failure stops the opening itself
  // with 63 and the handle must be given back.
  fs.failCall(Request::seekToEnd, 1, RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "Tiksweep.$$$", 2, FileMode::append); }), 63);
  EXPECT_FALSE(files.isOpen(2));
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST_F(SequentialFiles, ASymlinkForOutputStopsWith75AndItsTargetIsUntouched) {
  fs.addFile("VICTIM", "precious");
  fs.addSymlink("Tiksweep.$$$", "VICTIM");
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "Tiksweep.$$$", 2, FileMode::output); }), 75);
  EXPECT_EQ(fs.contents("VICTIM"), "precious");
  // The refusal must not be taken for a missing file, since that would lead on to creating one.
  EXPECT_EQ(fs.calls(Request::create), 0);
  // A dangling link is no way in either.
  fs.addSymlink("DANGLING", "NOWHERE");
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "DANGLING", 2, FileMode::output); }), 75);
  EXPECT_FALSE(fs.exists("NOWHERE"));
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST_F(SequentialFiles, AReadOnlyFileOrADirectoryForOutputStopsWith75) {
  // The last argument marks the file as read-only.
  fs.addFile("Tiksweep.$$$", "old", true);
  fs.addDirectory("DIR");
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "Tiksweep.$$$", 2, FileMode::output); }), 75);
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "DIR", 2, FileMode::output); }), 75);
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "DIR", 1, FileMode::input); }), 75);
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), "old");
}

TEST_F(SequentialFiles, PlatformFailuresAtTheOpeningGiveTheirNumbers) {
  struct Case {
    const char* what;
    FileMode mode;
    Request request;
    RequestStatus status;
    std::uint16_t extendedError;
    int expected;
  };
  // The same status can depend on the mode: with no handle left, input gives 53 and output 67. The
  // extended error separates 70 from the plain 75 when access is denied.
  const Case kCases[] = {
      {"missing directory, input", FileMode::input, Request::open,
       RequestStatus::failure(dos::kPathNotFound), 0, 76},
      {"missing directory, output", FileMode::output, Request::open,
       RequestStatus::failure(dos::kPathNotFound), 0, 76},
      {"held by another program, input", FileMode::input, Request::open,
       RequestStatus::failure(dos::kAccessDenied), dos::kSharingViolation, 70},
      {"locked, output", FileMode::output, Request::open,
       RequestStatus::failure(dos::kAccessDenied), dos::kLockViolation, 70},
      {"no handle left, input", FileMode::input, Request::open,
       RequestStatus::failure(dos::kNoHandleLeft), 0, 53},
      {"no handle left, output", FileMode::output, Request::open,
       RequestStatus::failure(dos::kNoHandleLeft), 0, 67},
      {"name too long", FileMode::input, Request::open,
       RequestStatus::failure(dos::kInvalidName), 0, 64},
      {"device failure", FileMode::input, Request::open,
       RequestStatus::criticalError(critical::kDriveNotReady), 0, 68},
  };
  // The file is present, so without a fault these openings would succeed.
  fs.addFile("FILE");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs.failCall(c.request, 1, c.status, false, c.extendedError);
    EXPECT_EQ(stopOf([&] { sequentialOpen(files, "FILE", 4, c.mode); }), c.expected);
    EXPECT_FALSE(files.isOpen(4));
  }
  // Each armed fault must have been used. One left over would mean that a case stopped for some
  // other reason or would disturb the next.
  EXPECT_EQ(fs.faultsFired(), static_cast<int>(std::size(kCases)));
  EXPECT_EQ(fs.openHandles(), 0);
}

TEST_F(SequentialFiles, FailedCreationGivesItsNumber) {
  struct Case {
    const char* what;
    RequestStatus status;
    std::uint16_t extendedError;
    std::uint8_t dosMajor;
    int expected;
  };
  const Case kCases[] = {
      {"directory full", RequestStatus::failure(dos::kAccessDenied), dos::kCannotMakeEntry, 3,
       67},
      {"permission refused", RequestStatus::failure(dos::kAccessDenied), 0, 3, 75},
      {"refused before version 3", RequestStatus::failure(dos::kAccessDenied), 0, 2, 67},
      {"no handle left", RequestStatus::failure(dos::kNoHandleLeft), 0, 3, 67},
      {"missing directory", RequestStatus::failure(dos::kPathNotFound), 0, 3, 76},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs.setDosMajor(c.dosMajor);
    // NEW does not exist, so the opening finds nothing and goes on to the create request, where
    // this fault waits.
    fs.failCall(Request::create, 1, c.status, false, c.extendedError);
    EXPECT_EQ(stopOf([&] { sequentialOpen(files, "NEW", 2, FileMode::output); }), c.expected);
    EXPECT_FALSE(files.isOpen(2));
  }
  // No failed creation may leave a file behind; otherwise a later case would open it and never
  // reach the create request.
  EXPECT_FALSE(fs.exists("NEW"));
}

TEST_F(SequentialFiles, FailedIdentityGivesBackTheNewHandle) {
  fs.addFile("Q-1.TXT");
  fs.addFile("KEEP");
  // A second open file gives the output opening something to compare with, which is what makes it
  // ask for an identity.
  sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
  fs.failCall(Request::identity, 1, RequestStatus::criticalError(critical::kGeneralFailure));
  EXPECT_EQ(stopOf([&] { sequentialOpen(files, "KEEP", 2, FileMode::output); }), 68);
  EXPECT_FALSE(files.isOpen(2));
  // The handle of Q-1.TXT is the one still open, so the handle for KEEP was given back before the
  // stop.
  EXPECT_EQ(fs.openHandles(), 1);
}

TEST_F(SequentialFiles, OutputOpeningCreatesAMissingFile) {
  sequentialOpen(files, "Tiksweep.$$$", 2, FileMode::output);
  EXPECT_TRUE(fs.exists("Tiksweep.$$$"));
  // One create request and no failure: a missing file is the normal case for output, unlike input,
  // where it stops with 53.
  EXPECT_EQ(fs.calls(Request::create), 1);
  sequentialClose(files, 2);
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), "");
  EXPECT_EQ(fs.openHandles(), 0);
}

// Another process made the file between the open that did not find it and the create: the
// file there is opened, and, being no new file, compared with the files already open.
TEST_F(SequentialFiles, AnOutputFileMadeMeanwhileIsOpenedAsItIs) {
  fs.addFile("Q-1.TXT");
  fs.addFile("KEEP", "old");
  sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
  // The file is there, but the first open reports it missing. The create request then meets an
  // existing file, as it would if another process had just made it.
  fs.failCall(Request::open, 1, RequestStatus::failure(dos::kFileNotFound));
  sequentialOpen(files, "KEEP", 2, FileMode::output);
  EXPECT_EQ(fs.calls(Request::create), 1);
  // A file that this opening did not create might already be open under another number, so it has
  // to be compared with Q-1.TXT.
  EXPECT_EQ(fs.calls(Request::identity), 2);
  sequentialWrite(files, 2, "new");
  sequentialClose(files, 2);
  EXPECT_EQ(fs.contents("KEEP"), "new");
}

// An SMB client may refuse to cut a file it was asked only to write: every opening for output,
// of a file that was there, one made just now and one made meanwhile, can cut it.
TEST_F(SequentialFiles, AnOutputFileIsCutThroughAHandleThatMayReadToo) {
  fs.setRefusesWriteOnlyCut(true);
  fs.addFile("THERE", "old");
  fs.addFile("MEANWHILE", "old");
  sequentialOpen(files, "THERE", 1, FileMode::output);
  sequentialOpen(files, "MISSING", 2, FileMode::output);
  // These two faults make up the third path: the open finds nothing, the create finds a file, and
  // the next open succeeds.
  fs.failCall(Request::open, 1, RequestStatus::failure(dos::kFileNotFound));
  fs.failCall(Request::create, 1, RequestStatus::failure(dos::kFileExists));
  sequentialOpen(files, "MEANWHILE", 3, FileMode::output);
  fs.addFile("APPENDED", "old");
  sequentialOpen(files, "APPENDED", 4, FileMode::append);
  // Each text is far shorter than a block, so the cuts and writes happen in the closing below.
  for (int fileNumber = 1; fileNumber <= 4; ++fileNumber) sequentialWrite(files, fileNumber, "new");
  sequentialCloseAll(files);
  EXPECT_EQ(fs.contents("THERE"), "new");
  EXPECT_EQ(fs.contents("MISSING"), "new");
  EXPECT_EQ(fs.contents("MEANWHILE"), "new");
  // The appended file keeps its old bytes; the other two files that existed lose theirs.
  EXPECT_EQ(fs.contents("APPENDED"), "oldnew");
}

// Writing.

TEST_F(SequentialFiles, WritesTextsExactlyWithNothingAdded) {
  sequentialOpen(files, "OUT", 2, FileMode::output);
  sequentialWrite(files, 2, "ABC");
  // An empty text in between must neither end the file nor add a separator.
  sequentialWrite(files, 2, "");
  sequentialWrite(files, 2, "DEF");
  sequentialClose(files, 2);
  EXPECT_EQ(fs.contents("OUT"), "ABCDEF");
}

TEST_F(SequentialFiles, AnEmptyTextMakesNoRequest) {
  fs.addFile("OUT", "old");
  sequentialOpen(files, "OUT", 2, FileMode::output);
  const int callsBefore = fs.totalCalls();
  sequentialWrite(files, 2, "");
  // Not even the cut of the old content is brought forward by an empty write.
  EXPECT_EQ(fs.totalCalls(), callsBefore);
  EXPECT_EQ(fs.contents("OUT"), "old");
}

TEST_F(SequentialFiles, AnExistingFileKeepsItsContentUntilTheCloseThenHoldsOnlyWhatWasWritten) {
  fs.addFile("EMPTIED", std::string(1000, 'o'));
  fs.addFile("TWELVE", std::string(1000, 'o'));
  sequentialOpen(files, "EMPTIED", 2, FileMode::output);
  sequentialOpen(files, "TWELVE", 3, FileMode::output);
  sequentialWrite(files, 3, "ABCD1234.TIC");
  // Opening for output does not empty a file. Until the first block goes out or the file is
  // closed, the old bytes can still be read there.
  EXPECT_EQ(fs.contents("EMPTIED").size(), 1000u);
  EXPECT_EQ(fs.contents("TWELVE").size(), 1000u);
  sequentialClose(files, 2);
  sequentialClose(files, 3);
  EXPECT_EQ(fs.contents("EMPTIED"), "");
  EXPECT_EQ(fs.contents("TWELVE"), "ABCD1234.TIC");
}

TEST_F(SequentialFiles, TheFirstBlockIsWrittenWhenThe513thByteArrives) {
  fs.addFile("OUT", std::string(1000, 'o'));
  sequentialOpen(files, "OUT", 2, FileMode::output);
  sequentialWrite(files, 2, std::string(512, 'a'));
  // A full buffer is not yet written. The write waits until a further byte needs the room.
  EXPECT_EQ(fs.calls(Request::write), 0);
  EXPECT_EQ(fs.contents("OUT"), std::string(1000, 'o'));
  sequentialWrite(files, 2, "b");
  // The cut comes along with the first block, so none of the 1000 old bytes remain behind the 512
  // new ones.
  EXPECT_EQ(fs.calls(Request::truncate), 1);
  EXPECT_EQ(fs.contents("OUT"), std::string(512, 'a'));
  sequentialClose(files, 2);
  EXPECT_EQ(fs.contents("OUT"), std::string(512, 'a') + "b");
  // One opening cuts once. A second cut at the close would throw away the block already written.
  EXPECT_EQ(fs.calls(Request::truncate), 1);
  EXPECT_EQ(fs.calls(Request::write), 2);
}

TEST_F(SequentialFiles, ALongTextGoesOutInBlocksOf512) {
  std::string text;
  // The pattern repeats every 251 bytes, which does not divide 512, so the blocks differ and a
  // swapped or repeated one would show.
  for (int i = 0; i < 1300; ++i) text.push_back(static_cast<char>(i % 251));
  sequentialOpen(files, "OUT", 2, FileMode::output);
  sequentialWrite(files, 2, text);
  // Of 1300 bytes two blocks go out during the write, and the last 276 wait for the close, which
  // makes the third write request.
  EXPECT_EQ(fs.contents("OUT"), text.substr(0, 1024));
  sequentialClose(files, 2);
  EXPECT_EQ(fs.contents("OUT"), text);
  EXPECT_EQ(fs.calls(Request::write), 3);
}

TEST_F(SequentialFiles, ADiskFullWriteClosesTheFileAndStopsWith61) {
  fs.setDiskCapacity(100);
  sequentialOpen(files, "OUT", 2, FileMode::output);
  // 600 bytes overflow the buffer, so a block of 512 is written at once and 100 bytes of it find
  // room.
  EXPECT_EQ(stopOf([&] { sequentialWrite(files, 2, std::string(600, 'x')); }), 61);
  // A full disk closes the file as part of the stop, whereas other write failures leave it open.
  EXPECT_FALSE(files.isOpen(2));
  EXPECT_EQ(fs.openHandles(), 0);
  EXPECT_EQ(fs.contents("OUT"), std::string(100, 'x'));
  // The number is free again; nothing is left for closeAll to write.
  EXPECT_EQ(stopOf([&] { sequentialCloseAll(files); }), 0);
}

TEST_F(SequentialFiles, ADiskFullCloseClosesTheFileAndStopsWith61) {
  fs.setDiskCapacity(5);
  sequentialOpen(files, "OUT", 2, FileMode::output);
  sequentialWrite(files, 2, "ABCD1234.TIC");
  // The 12 bytes fit the buffer, so the full disk is first noticed here, after 5 of them.
  EXPECT_EQ(stopOf([&] { sequentialClose(files, 2); }), 61);
  EXPECT_FALSE(files.isOpen(2));
  EXPECT_EQ(fs.openHandles(), 0);
  EXPECT_EQ(fs.contents("OUT"), "ABCD1");
}

TEST_F(SequentialFiles, AFailedWriteLeavesTheBytesForTheCloseToWrite) {
  sequentialOpen(files, "OUT", 2, FileMode::output);
  sequentialWrite(files, 2, std::string(512, 'a'));
  fs.failCall(Request::write, 1, RequestStatus::failure(dos::kAccessDenied), false,
              dos::kLockViolation);
  // The full block has to go out before b can be taken. As that fails, b is not accepted and the
  // block stays in the buffer.
  EXPECT_EQ(stopOf([&] { sequentialWrite(files, 2, "b"); }), 70);
  EXPECT_TRUE(files.isOpen(2));
  sequentialCloseAll(files);
  // The close wrote the block that was kept. The b of the failed call is not there, so a caller
  // has to give it again if it should count.
  EXPECT_EQ(fs.contents("OUT"), std::string(512, 'a'));
}

TEST_F(SequentialFiles, AFailedCutIsTriedAgainBeforeAnyBlockIsWritten) {
  fs.addFile("OUT", std::string(1000, 'o'));
  sequentialOpen(files, "OUT", 2, FileMode::output);
  sequentialWrite(files, 2, std::string(512, 'a'));
  fs.failCall(Request::truncate, 1, RequestStatus::criticalError(critical::kWriteFault));
  EXPECT_EQ(stopOf([&] { sequentialWrite(files, 2, "b"); }), 75);
  // While the cut has not succeeded no block may be written, or old bytes could remain behind
  // shorter new content.
  EXPECT_EQ(fs.calls(Request::write), 0);
  // The cut is still owed and is made here, before the kept block is written.
  sequentialCloseAll(files);
  // No old byte survives behind the new ones.
  EXPECT_EQ(fs.contents("OUT"), std::string(512, 'a'));
}

TEST_F(SequentialFiles, FailuresOfTheCloseGiveTheirNumbersAndFreeTheNumber) {
  struct Case {
    const char* what;
    Request request;
    RequestStatus status;
    std::uint16_t extendedError;
    int expected;
  };
  const Case kCases[] = {
      {"write, plain", Request::write, RequestStatus::failure(dos::kAccessDenied), 0, 75},
      {"write, sharing", Request::write, RequestStatus::failure(dos::kAccessDenied),
       dos::kSharingViolation, 70},
      {"cut", Request::truncate, RequestStatus::failure(dos::kAccessDenied), 0, 75},
      {"move to the end", Request::seekToEnd, RequestStatus::failure(dos::kInvalidHandle), 0, 63},
      {"close", Request::close, RequestStatus::criticalError(critical::kWriteFault), 0, 75},
      {"close, lock", Request::close, RequestStatus::failure(dos::kAccessDenied),
       dos::kLockViolation, 70},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    sequentialOpen(files, "OUT", 2, FileMode::output);
    sequentialWrite(files, 2, "ABC");
    // Armed after the write, whose three bytes stay in the buffer, so the requests of the close
    // are the ones to meet it.
    fs.failCall(c.request, 1, c.status, false, c.extendedError);
    EXPECT_EQ(stopOf([&] { sequentialClose(files, 2); }), c.expected);
    // The number is freed even though the close failed. If it were not, the next round could not
    // open number 2 again.
    EXPECT_FALSE(files.isOpen(2));
    // A second close finds nothing open and must not report the failure again.
    EXPECT_EQ(stopOf([&] { sequentialClose(files, 2); }), 0);
  }
  EXPECT_EQ(fs.faultsFired(), static_cast<int>(std::size(kCases)));
}

TEST_F(SequentialFiles, AnInputCloseFailureFreesTheNumber) {
  fs.addFile("Q-1.TXT");
  sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
  fs.failCall(Request::close, 1, RequestStatus::criticalError(critical::kGeneralFailure));
  // The same critical error gives 68 while opening; a close counts as a transfer and gives 75.
  EXPECT_EQ(stopOf([&] { sequentialClose(files, 1); }), 75);
  EXPECT_FALSE(files.isOpen(1));
  sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
  sequentialClose(files, 1);
}

// Closing everything.

TEST_F(SequentialFiles, CloseAllWritesOutTheBufferedBytesOfEveryOutputFile) {
  fs.addFile("Q-1.TXT", "line\r\n");
  sequentialOpen(files, "Tiksweep.$$$", 2, FileMode::output);
  sequentialOpen(files, "Q-1.TXT", 1, FileMode::input);
  // The numbers lie far apart, so closing everything has to reach beyond the low ones.
  sequentialOpen(files, "OTHER", 200, FileMode::output);
  sequentialWrite(files, 2, "ABCD1234.TIC");
  sequentialWrite(files, 200, "XYZ");
  // The text is still in the buffer, so what the file holds afterwards was written by the closing.
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), "");
  sequentialCloseAll(files);
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), "ABCD1234.TIC");
  EXPECT_EQ(fs.contents("OTHER"), "XYZ");
  EXPECT_EQ(fs.openHandles(), 0);
  for (int number : {1, 2, 200}) EXPECT_FALSE(files.isOpen(number));
}

TEST_F(SequentialFiles, CloseAllClosesEveryFileThenStopsWithTheFirstFailure) {
  sequentialOpen(files, "A", 1, FileMode::output);
  sequentialOpen(files, "B", 2, FileMode::output);
  sequentialOpen(files, "C", 3, FileMode::output);
  for (int number = 1; number <= 3; ++number) sequentialWrite(files, number, "data");
  // Two faults for one closing: the first stops a write with 70, the second would stop a move to
  // the end with 63. The earlier one must be reported, and neither may keep the remaining files
  // from being closed.
  fs.failCall(Request::write, 1, RequestStatus::failure(dos::kAccessDenied), false,
              dos::kSharingViolation);
  fs.failCall(Request::seekToEnd, 2, RequestStatus::failure(dos::kInvalidHandle));
  EXPECT_EQ(stopOf([&] { sequentialCloseAll(files); }), 70);
  EXPECT_EQ(fs.openHandles(), 0);
  // The failed write was the only one for A, so its four bytes are lost, while B and C receive
  // theirs.
  EXPECT_EQ(fs.contents("A"), "");
  EXPECT_EQ(fs.contents("B"), "data");
  EXPECT_EQ(fs.contents("C"), "data");
  for (int number = 1; number <= 3; ++number) EXPECT_FALSE(files.isOpen(number));
}

TEST_F(SequentialFiles, FailuresNameTheCallersPlace) {
  testing::expectStopAt(53, [&](SourceLocation where) {
    // The place is passed on as the last argument, which the other tests leave out. The stop must
    // carry this caller's place and not one inside the file functions.
    sequentialOpen(files, "MISSING", 1, FileMode::input, where);
  });
}

}  // namespace
}  // namespace tiksweep
