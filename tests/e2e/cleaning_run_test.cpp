// Whole runs of the built program on real directories, standard output redirected: the stream
// report byte for byte, the exit status, the keep-list bytes and which files remain. The
// fixtures hold names that every platform takes and lists alike; what needs POSIX (links, runs
// as another user) is in cleaning_run_posix_test.cpp.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/native_platform.h"
#include "support/expected_report.h"
#include "support/name_slots.h"
#include "support/program_run.h"
#include "support/run_outcome.h"

namespace tiksweep::testing {
namespace {

const std::string kCrLf = "\r\n";

std::set<std::string> ticFilesLeft(const ScratchDir& dir) {
  std::set<std::string> left;
  for (const auto& entry : dir.entries())
    if (entry.size() > 4 && entry.substr(entry.size() - 4) == ".TIC") left.insert(entry);
  return left;
}

// The banner's text is expected whole elsewhere; whatever the copyright line's wording, it is
// 63 printable characters, 17 of them leading spaces.
TEST(CleaningRun, TheCopyrightLineHasItsShape) {
  ScratchDir empty;
  const std::string out = runBinary(empty.path()).output;
  const std::size_t start = out.find(kCrLf) + 2;
  const std::size_t end = out.find(kCrLf, start);
  ASSERT_NE(end, std::string::npos) << out;
  const std::string line2 = out.substr(start, end - start);
  EXPECT_EQ(line2.size(), 63u) << line2;
  EXPECT_EQ(line2.find_first_not_of(' '), 17u);
  for (const char c : line2) EXPECT_TRUE(c >= 0x20 && c < 0x7F);
}

TEST(CleaningRun, TheRoadOfOneRunByteForByte) {
  ScratchDir dir;
  dir.write("Q-0001.OUT", "FILE ABCD1234.TIC\r\nNOTE nothing here\r\n");
  dir.write("Q-0002.OUT", "FILE KEEP.TIC\r\n");
  dir.write("ABCD1234.TIC", "a");
  dir.write("KEEP.TIC", "b");
  dir.write("ORPHAN.TIC", "c");

  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  ASSERT_EQ(result.exitStatus, 0) << result.output;

  std::string expected = streamBanner() + "Number of Queue Records =  2 " + kCrLf;
  std::string keepList;
  for (const auto& queue : inDirectoryOrder(dir, {"Q-0001.OUT", "Q-0002.OUT"})) {
    expected += "Processing Queue Record " + padded(queue) + kCrLf;
    const std::string kept = queue == "Q-0001.OUT" ? "ABCD1234.TIC" : "KEEP.TIC";
    expected += "Keeping TIC File " + kept + kCrLf;
    keepList += padded(kept);
  }
  expected += "DELETING TIC File " + padded("ORPHAN.TIC") + kCrLf + streamTotals(3, 1, 2);
  EXPECT_EQ(result.output, expected);
  EXPECT_EQ(dir.read("Tiksweep.$$$"), keepList);
  EXPECT_EQ(ticFilesLeft(dir), (std::set<std::string>{"ABCD1234.TIC", "KEEP.TIC"}));
  EXPECT_EQ(result.output.find('\x1b'), std::string::npos);
}

TEST(CleaningRun, EmptyQueueTouchesNoTicFile) {
  ScratchDir dir;
  dir.write("A.TIC", "x");
  dir.write("Tiksweep.$$$", std::string(48, 'Z'));  // an earlier run's list is emptied
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, streamBanner() + "The Queue is Empty" + kCrLf);
  EXPECT_EQ(dir.read("Tiksweep.$$$"), "");
  EXPECT_TRUE(dir.exists("A.TIC"));
}

TEST(CleaningRun, QueueWithoutTicFilesShowsNoTotals) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output, streamBanner() + "Number of Queue Records =  1 " + kCrLf +
                               "Processing Queue Record " + padded("Q-1") + kCrLf +
                               "Keeping TIC File A.TIC" + kCrLf +
                               "There are no TIC files to process." + kCrLf);
  EXPECT_EQ(dir.read("Tiksweep.$$$"), padded("A.TIC"));
}

// Each case: queue file contents, TIC files on disk, the keep-list bytes and TIC files expected.
struct SweepCase {
  const char* title;
  std::string queue;
  std::set<std::string> tics;
  std::string keepList;
  std::set<std::string> left;
  int deleted;
  int kept;
  // Left as well where the file system ignores letter case: a line names them in another case.
  std::set<std::string> leftWhereCaseIsIgnored = {};
};

TEST(CleaningRun, SweepKeepsExactlyTheNamedFiles) {
  const SweepCase cases[] = {
      {"every TIC kept", "FILE A.TIC\rFILE B.TIC\r", {"A.TIC", "B.TIC"},
       padded("A.TIC") + padded("B.TIC"), {"A.TIC", "B.TIC"}, 0, 2},
      {"duplicates count twice", "FILE A.TIC\r\nFILE A.TIC\r\n", {"A.TIC", "B.TIC"},
       padded("A.TIC") + padded("A.TIC"), {"A.TIC"}, 1, 2},
      {"a long kept name is cut to 12 bytes in the file", "FILE LONGNAME.TIC and more\r\n",
       {"LONGNAME.TIC", "OTHER.TIC"}, "LONGNAME.TIC", {"LONGNAME.TIC"}, 1, 1},
      {"an empty kept name is 12 spaces", "FILE.TIC \r\n", {"A.TIC"}, std::string(12, ' '), {},
       1, 1},
      {"lower case in the line keeps only the file of that case", "FILE abc.tic\r\n",
       {"ABC.TIC"}, "", {}, 1, 0, {"ABC.TIC"}},
      {"case differs between line and disk", "FILE abc.tic .TIC\r\n", {"ABC.TIC"},
       "abc.tic .TIC", {}, 1, 1, {"ABC.TIC"}},
      {"no kept name: every TIC file goes", "NOTHING TO KEEP\r\n", {"A.TIC", "B.TIC"}, "", {}, 2,
       0},
      {"LF line ends end lines for the rule", "FILE A.TIC\nFILE B.TIC\nFILE C.TIC\n",
       {"A.TIC", "B.TIC", "C.TIC", "D.TIC"}, padded("A.TIC") + padded("B.TIC") + padded("C.TIC"),
       {"A.TIC", "B.TIC", "C.TIC"}, 1, 3},
      {"LF CR, CR LF and CR mixed", "FILE A.TIC\n\rFILE B.TIC\r\nFILE C.TIC\rFILE D.TIC\n",
       {"A.TIC", "B.TIC", "C.TIC", "D.TIC", "E.TIC"},
       padded("A.TIC") + padded("B.TIC") + padded("C.TIC") + padded("D.TIC"),
       {"A.TIC", "B.TIC", "C.TIC", "D.TIC"}, 1, 4},
      {"a name given with its path keeps the file of that name",
       "FILE C:\\OUTBOUND\\A.TIC\r\nFILE /var/spool/outbound/B.TIC 2:250/1\r\nFILE D:C.TIC\r\n",
       {"A.TIC", "B.TIC", "C.TIC", "OUTBOUND.TIC"}, padded("A.TIC") + padded("B.TIC") + padded("C.TIC"),
       {"A.TIC", "B.TIC", "C.TIC"}, 1, 3},
  };
  // Where the file system ignores letter case, the keep list holds its names in upper case.
  const bool foldsCase = makeNativeFileSystem()->ignoresLetterCase();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    ScratchDir dir;
    dir.write("Q-1.OUT", c.queue);
    dir.write("Tiksweep.$$$", std::string(120, 'Z'));
    for (const auto& tic : c.tics) dir.write(tic, "t");
    const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
    EXPECT_EQ(result.exitStatus, 0) << result.output;
    std::string keepList = c.keepList;
    if (foldsCase)
      for (char& byte : keepList)
        if (byte >= 'a' && byte <= 'z') byte = static_cast<char>(byte - 'a' + 'A');
    EXPECT_EQ(dir.read("Tiksweep.$$$"), keepList);
    std::set<std::string> left = c.left;
    int deleted = c.deleted;
    if (foldsCase) {
      left.insert(c.leftWhereCaseIsIgnored.begin(), c.leftWhereCaseIsIgnored.end());
      deleted -= static_cast<int>(c.leftWhereCaseIsIgnored.size());
    }
    EXPECT_EQ(ticFilesLeft(dir), left);
    const auto at = result.output.find("  Total Tics");
    ASSERT_NE(at, std::string::npos) << result.output;
    EXPECT_EQ(result.output.substr(at), streamTotals(static_cast<int>(c.tics.size()), deleted, c.kept));
  }
}

TEST(CleaningRun, AKeptNameIsShownWholeWithItsPath) {
  ScratchDir dir;
  dir.write("Q-1", "FILE C:\\OUTBOUND\\5A1B0001.TIC\r\n");
  dir.write("5A1B0001.TIC", "");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  EXPECT_NE(result.output.find("Keeping TIC File C:\\OUTBOUND\\5A1B0001.TIC" + kCrLf),
            std::string::npos)
      << result.output;
  EXPECT_EQ(dir.read("Tiksweep.$$$"), "5A1B0001.TIC");
  EXPECT_TRUE(dir.exists("5A1B0001.TIC"));
}

TEST(CleaningRun, LongKeptNameIsShownWhole) {
  ScratchDir dir;
  const std::string name = "VERYLONGNAME.TIC-with-a-tail";
  dir.write("Q-1", "FILE " + name + "\r\n");
  dir.write("VERYLONGNAME.TIC", "");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  EXPECT_NE(result.output.find("Keeping TIC File " + name + kCrLf), std::string::npos);
  EXPECT_TRUE(dir.exists("VERYLONGNAME.TIC"));
}

// Error stops: exit status 1, the report, and nothing deleted.
TEST(CleaningRunErrors, MoreThanTheLimitStopsBeforeAnyDeletion) {
  struct Limit {
    const char* title;
    int queueFiles, ticFiles, linesPerQueueFile;
  } limits[] = {
      {"queue files", 5462, 1, 0},
      {"TIC files", 1, 5462, 1},
      {"kept names", 1, 1, 5462},
  };
  for (const auto& limit : limits) {
    SCOPED_TRACE(limit.title);
    ScratchDir dir;
    std::string lines;
    for (int l = 0; l < limit.linesPerQueueFile; ++l) lines += "FILE KEPT.TIC\r\n";
    for (int q = 0; q < limit.queueFiles; ++q) dir.write("Q-" + std::to_string(q), lines);
    for (int t = 0; t < limit.ticFiles; ++t) dir.write("T" + std::to_string(t) + ".TIC", "");
    const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
    expectErrorStop(result, "Subscript out of range");
    EXPECT_EQ(ticFilesLeft(dir).size(), static_cast<std::size_t>(limit.ticFiles));
    EXPECT_EQ(result.output.find("DELETING"), std::string::npos);
  }
}

TEST(CleaningRunErrors, AQueueFileWhoseNameCannotBeKeptStopsTheRunAfterTheCount) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("Q-0001.OUTBOUND", "FILE B.TIC\r\n");
  dir.write("A.TIC", "");
  dir.write("B.TIC", "");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  expectErrorStop(result, "Bad file name");
  EXPECT_EQ(result.output.rfind(streamBanner() + "\r\nBad file name", 0), 0u) << result.output;
  EXPECT_TRUE(dir.exists("B.TIC"));
}

// A status change cannot be dated back, so the real file system shows only that new files are
// spared (and shown as too new) and that a data time far ahead does not count; the fake
// platform shows the rest.
TEST(CleaningRun, TicFilesWrittenSinceTheStartAreSparedAndShownAsTooNew) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("A.TIC", "");
  dir.write("OLD.TIC", "");
  dir.write("FUTURE.TIC", "");
  dir.write("SKEWED.TIC", "");
  // As a file the mailer writes while the run is under way.
  auto moveAhead = [&](const std::string& name, std::chrono::hours ahead) {
    const std::filesystem::path path = dir.file(name);
    std::filesystem::last_write_time(path, std::filesystem::last_write_time(path) + ahead);
  };
  moveAhead("FUTURE.TIC", std::chrono::hours(1));
  // From a clock a year ahead: that time cannot be true, and the file's status time decides.
  moveAhead("SKEWED.TIC", std::chrono::hours(24 * 365));
  const std::vector<std::string> order =
      inDirectoryOrder(dir, {"OLD.TIC", "FUTURE.TIC", "SKEWED.TIC"});
  ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  EXPECT_EQ(result.exitStatus, 0);
  std::string sweep;
  for (const auto& name : order)
    sweep += (name == "FUTURE.TIC" ? "TOO NEW " : "DELETING") + std::string(" TIC File ") +
             padded(name) + kCrLf;
  EXPECT_NE(result.output.find(sweep + streamTotals(4, 2, 1)), std::string::npos) << result.output;
  EXPECT_EQ(ticFilesLeft(dir), (std::set<std::string>{"A.TIC", "FUTURE.TIC"}));

  // Everything here was written a moment ago, so the default minute keeps it all.
  dir.write("JUSTNOW.TIC", "");
  result = runBinary(dir.path());
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(result.output.find("DELETING"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("TOO NEW  TIC File " + padded("JUSTNOW.TIC")), std::string::npos);
  EXPECT_TRUE(dir.exists("JUSTNOW.TIC"));
}

}  // namespace
}  // namespace tiksweep::testing
