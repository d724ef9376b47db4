// Whole runs of the built tiksweep.exe on real directories, standard output redirected, where
// Windows differs: listed names come upper-cased, short aliases never match, names outside the
// OEM code page are never found, a file another program holds is left in use, a read-only
// file is not deleted, and an old file moved in a moment ago is new by the time of its move.
// The report bytes, the keep list, the files left and the exit status are checked.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/expected_report.h"
#include "support/name_slots.h"
#include "support/program_run.h"
#include "support/run_outcome.h"
#include "support/scratch_dir.h"

namespace tiksweep::testing {
namespace {

// Each test fills a fresh scratch directory, runs the program in it through runBinary, and
// compares what it printed with what is left on disk. runBinary returns only after the process has
// ended, so the files can be checked at once. Names that need characters beyond ASCII go through
// the wide helpers below, which call the W functions directly; plain names go through ScratchDir.
// The files are only moments old when the program starts, so the tests that expect a deletion pass
// kNoMinimumAge to switch off the age check. Expected text is spelled with CR LF, because output
// is compared byte for byte.
const std::string kCrLf = "\r\n";

// Widens the directory path one char at a time with no code page conversion, which is right only
// for an ASCII path. The name is appended as it stands, so it may itself hold a subdirectory and a
// backslash.
std::wstring widePath(const ScratchDir& dir, const std::wstring& name) {
  const std::string& narrow = dir.path();
  return std::wstring(narrow.begin(), narrow.end()) + L"\\" + name;
}

// Creates the file, or replaces one already there, and closes it before returning so that the
// program can open it. The ASSERT leaves only this helper: the calling test goes on after a
// failure here.
void writeWide(const ScratchDir& dir, const std::wstring& name, const std::string& bytes) {
  const HANDLE file = CreateFileW(widePath(dir, name).c_str(), GENERIC_WRITE, 0, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

// Returns an empty string for a file that cannot be opened, the same as for an empty file, so a
// caller has to look for some text to know the file was there. One read takes at most 65536 bytes;
// anything past that is not returned.
std::string readWide(const ScratchDir& dir, const std::wstring& name) {
  const HANDLE file = CreateFileW(widePath(dir, name).c_str(), GENERIC_READ, FILE_SHARE_READ,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return {};
  std::string bytes(65536, '\0');
  DWORD got = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr);
  CloseHandle(file);
  bytes.resize(got);
  return bytes;
}

// Whether every line of text ends in CR LF, as Windows programs read text.
bool linesEndInCrLf(const std::string& text) {
  // Catches an unfinished last line, which the loop below cannot see: in "a\r\nb" the only LF has
  // its CR, yet b has no line end.
  if (text.empty() || !text.ends_with("\r\n")) return false;
  // Looks at the char before each LF: in "a\nb\r\n" the first LF, at 1, follows 'a', so the text
  // fails. A CR with no LF after it goes unnoticed.
  for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
    if (at == 0 || text[at - 1] != '\r') return false;
  return true;
}

// True for a directory as well as a file. Any failure to get the attributes counts as not there.
bool existsWide(const ScratchDir& dir, const std::wstring& name) {
  return GetFileAttributesW(widePath(dir, name).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Sorting frees the comparison from the order in which the directory lists its files. The order is
// by char value: digits, then upper case, then lower case.
std::vector<std::string> sortedEntries(const ScratchDir& dir) {
  std::vector<std::string> names = dir.entries();
  std::sort(names.begin(), names.end());
  return names;
}

TEST(CleaningRunOnWindows, ListedNamesAreUpperCasedInTheReportAndTheFilesAreStillFound) {
  ScratchDir dir;
  // Only the first line names a TIC file. The SEND line must leave no trace: no Keeping line, no
  // slot in the keep list, nothing in the totals.
  dir.write("q-0001.out", "FILE 5A1B0001.TIC\r\nSEND NODELIST.Z42\r\n");
  dir.write("5a1b0001.tic", "kept");
  dir.write("orphan.tic", "orphan");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  // Names on the Processing and DELETING lines are padded to 12 characters, so Q-0001.OUT and
  // ORPHAN.TIC, 10 long, get two spaces. The Keeping line is not padded; its name here happens to
  // be 12 long.
  EXPECT_EQ(result.output, streamBanner() + "Number of Queue Records =  1 " + kCrLf +
                               "Processing Queue Record Q-0001.OUT  " + kCrLf +
                               "Keeping TIC File 5A1B0001.TIC" + kCrLf +
                               "DELETING TIC File ORPHAN.TIC  " + kCrLf + streamTotals(2, 1, 1));
  // The keep list is a run of 12-byte slots with no line ends. This name fills its slot exactly,
  // so nothing follows it.
  EXPECT_EQ(dir.read("Tiksweep.$$$"), "5A1B0001.TIC");
  // The files keep the names they were given.
  EXPECT_EQ(sortedEntries(dir), (std::vector<std::string>{"5a1b0001.tic", "Tiksweep.$$$", "q-0001.out"}));
  EXPECT_TRUE(result.errors.empty()) << result.errors;
}

TEST(CleaningRunOnWindows, AKeptNameProtectsItsFileInEitherCaseBeyondAsciiToo) {
  // The queue lines in code page 437, the system's OEM code page here: über, café, à.
  ScratchDir dir;
  // The literal is split after \x81 because a hex escape takes in every hex digit that follows,
  // and the b and e of "ber" are hex digits. \x82 and \x85 are stopped by the dot.
  dir.write("Q-1", "FILE \x81" "ber.TIC\r\nFILE caf\x82.TIC\r\nFILE \x85.TIC\r\n");
  writeWide(dir, L"\u00DCBER.TIC", "kept");    // ÜBER
  writeWide(dir, L"CAF\u00C9.tic", "kept");    // CAFÉ
  writeWide(dir, L"\u00E0.TIC", "kept");       // à, which code page 437 has no upper case for
  writeWide(dir, L"\u00C0.TIC", "not found");  // À, which code page 437 cannot name
  writeWide(dir, L"\u00D6RPHAN.TIC", "orphan");  // ÖRPHAN
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  EXPECT_NE(result.output.find("Keeping TIC File \x81" "ber.TIC" + kCrLf), std::string::npos)
      << "the screen shows the kept name as the line has it";
  // Four of the five TIC files are counted, since À is never found; one is deleted and three names
  // are kept.
  EXPECT_TRUE(result.output.ends_with("DELETING TIC File " + padded("\x99RPHAN.TIC") + kCrLf +
                                      streamTotals(4, 1, 3)))
      << result.output;
  // The slots hold the upper-cased names, unlike the Keeping line on the screen: 0x81 becomes 0x9A
  // and 0x82 becomes 0x90, while 0x85 stays as it is for want of an upper case.
  EXPECT_EQ(dir.read("Tiksweep.$$$"),
            padded("\x9A" "BER.TIC") + padded("CAF\x90.TIC") + padded("\x85.TIC"));
  // The first three survive because they are listed, the last because the program never sees it.
  for (const std::wstring name : {L"\u00DCBER.TIC", L"CAF\u00C9.tic", L"\u00E0.TIC", L"\u00C0.TIC"})
    EXPECT_TRUE(existsWide(dir, name)) << ::testing::PrintToString(name);
  EXPECT_FALSE(existsWide(dir, L"\u00D6RPHAN.TIC"));
}

TEST(CleaningRunOnWindows, AShortAliasEndingInTicNeverMakesATicFile) {
  ScratchDir dir;
  dir.write("Q-1", "FILE X.TIC\r\n");
  // On a volume that makes 8.3 names, both files get an alias with the extension TIC, and a
  // Windows search for *.TIC matches aliases too. Taking such a match would delete a file that is
  // not a TIC file.
  dir.write("abc.ticx", "not a TIC file");
  dir.write("longername.ticket", "nor this");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  // With no TIC file found, the closing message takes the place of the totals, even though a name
  // was kept.
  EXPECT_EQ(result.output, streamBanner() + "Number of Queue Records =  1 " + kCrLf +
                               "Processing Queue Record " + padded("Q-1") + kCrLf +
                               "Keeping TIC File X.TIC" + kCrLf +
                               "There are no TIC files to process." + kCrLf);
  EXPECT_TRUE(dir.exists("abc.ticx"));
  EXPECT_TRUE(dir.exists("longername.ticket"));
}

TEST(CleaningRunOnWindows, ATicFileTheOemCodePageCannotNameIsNeverFoundSoNeverDeleted) {
  ScratchDir dir;
  dir.write("Q-1", "FILE KEEP.TIC\r\n");
  dir.write("ORPHAN.TIC", "");
  writeWide(dir, L"\u4E2D.TIC", "no code page 437 byte carries the name");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  ASSERT_EQ(result.exitStatus, 0) << result.output;
  // The file that cannot be named is missing from the count: one found, one deleted. The last 1
  // stands for KEEP.TIC, which is listed although no such file exists, so that number follows the
  // listed names and not the files left.
  EXPECT_TRUE(result.output.ends_with("DELETING TIC File " + padded("ORPHAN.TIC") + kCrLf +
                                      streamTotals(1, 1, 1)))
      << result.output;
  EXPECT_TRUE(existsWide(dir, L"\u4E2D.TIC"));
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
}

TEST(CleaningRunOnWindows, AQueueFileTheOemCodePageCannotNameStopsTheRunBeforeAnyDeletion) {
  ScratchDir dir;
  // A.TIC is listed only in this queue file. If the run skipped the file and went on, A.TIC would
  // look like an orphan and be deleted.
  writeWide(dir, L"Q-\u4E2D.OUT", "FILE A.TIC\r\n");
  dir.write("Q-2.OUT", "FILE B.TIC\r\n");
  dir.write("A.TIC", "");
  dir.write("B.TIC", "");
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  expectErrorStop(result, "Bad file name");
  // The message shows ? in place of the character that the code page lacks.
  EXPECT_EQ(result.errors,
            "tiksweep: Q-?.OUT: Bad file name (error 64): a character code page 437 cannot hold\r\n");
  EXPECT_EQ(result.output.find("DELETING"), std::string::npos) << result.output;
  EXPECT_TRUE(dir.exists("A.TIC"));
  EXPECT_TRUE(dir.exists("B.TIC"));
}

// The mailer at work on a TIC file: left alone as in use, not a failed deletion.
TEST(CleaningRunOnWindows, AFileHeldByAnotherProgramWithoutSharingDeletionIsInUseAndLeft) {
  ScratchDir dir;
  dir.write("Q-1", "FILE KEEP.TIC\r\n");
  dir.write("HELD.TIC", "the mailer has it open");
  dir.write("ORPHAN.TIC", "");
  // Open as a program that shares reading and writing, but not deletion.
  const HANDLE held = CreateFileW(widePath(dir, L"HELD.TIC").c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const ProgramResult result =
      runBinary(dir.path(), {.arguments = {kNoMinimumAge, "--log=" + dir.file("run.log")}});
  // Closed only after the run, so the file is held throughout it, and before the first check on
  // the result, so a failing ASSERT cannot leave the handle open.
  CloseHandle(held);
  ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
  // "IN USE" is filled out to the width of "DELETING", which keeps the file names in one column.
  EXPECT_NE(result.output.find("IN USE   TIC File " + padded("HELD.TIC") + kCrLf), std::string::npos)
      << result.output;
  EXPECT_EQ(result.output.find("DELETING TIC File " + padded("HELD.TIC")), std::string::npos)
      << result.output;
  EXPECT_NE(result.output.find("DELETING TIC File " + padded("ORPHAN.TIC") + kCrLf),
            std::string::npos)
      << result.output;
  // Two found, one deleted, one name listed (KEEP.TIC), one in use. A file in use does not turn
  // the exit status to 1, as a failed deletion does.
  EXPECT_TRUE(result.output.ends_with(streamTotals(2, 1, 1, 1))) << result.output;
  EXPECT_TRUE(result.errors.empty()) << result.errors;
  const std::string logged = dir.read("run.log");
  EXPECT_NE(logged.find("] in-use HELD.TIC\r\n"), std::string::npos) << logged;
  // "left" here counts files, not listed names: 2 found less 1 deleted gives 1, the held file.
  EXPECT_NE(logged.find("end: 2 TIC files, 1 deleted, 0 too-new, 1 in-use, 0 failed, 1 left, "
                        "status 0\r\n"),
            std::string::npos)
      << logged;
  EXPECT_EQ(dir.read("HELD.TIC"), "the mailer has it open");
  EXPECT_FALSE(dir.exists("ORPHAN.TIC"));
}

// A TIC file whose data was written an hour ago and that was moved into the queue a moment
// ago arrived just now: its status time says so, and the default minimum age spares it.
TEST(CleaningRunOnWindows, AnOldFileMovedIntoTheQueueJustNowIsTooNew) {
  ScratchDir queue, staging;
  queue.write("Q-1", "FILE KEEP.TIC\r\n");
  staging.write("LATE.TIC", "old data");
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  // FILETIME counts in units of 100 ns, so an hour is 3600 × 10,000,000 = 36,000,000,000 ticks.
  // The two 32-bit halves are joined first because the subtraction may borrow from the high one.
  const ULONGLONG hourAgoTicks =
      ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime) -
      3600ull * 10'000'000ull;
  const FILETIME hourAgo{static_cast<DWORD>(hourAgoTicks), static_cast<DWORD>(hourAgoTicks >> 32)};
  const HANDLE file = CreateFileW(widePath(staging, L"LATE.TIC").c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  // Sets the access and write times and leaves the creation time alone. The result is kept and
  // checked after CloseHandle, as an open handle with no sharing would block the move.
  const bool timeSet = SetFileTime(file, nullptr, &hourAgo, &hourAgo);
  CloseHandle(file);
  ASSERT_TRUE(timeSet);
  ASSERT_TRUE(MoveFileW(widePath(staging, L"LATE.TIC").c_str(), widePath(queue, L"LATE.TIC").c_str()));
  // Run without kNoMinimumAge, so that the default age applies. Judged by its write time the file
  // would be an hour old; only the time of the move makes it new.
  const ProgramResult result = runBinary(queue.path());
  ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
  EXPECT_NE(result.output.find("TOO NEW  TIC File " + padded("LATE.TIC") + kCrLf), std::string::npos)
      << result.output;
  EXPECT_EQ(queue.read("LATE.TIC"), "old data");
}

TEST(CleaningRunOnWindows, AReadOnlyFileIsShownButNotDeletedNorCounted) {
  ScratchDir dir;
  dir.write("Q-1", "FILE KEEP.TIC\r\n");
  dir.write("RO.TIC", "read-only");
  // Windows refuses to delete a file with this attribute, which gives a deletion that fails
  // although no one holds the file.
  ASSERT_TRUE(SetFileAttributesW(widePath(dir, L"RO.TIC").c_str(), FILE_ATTRIBUTE_READONLY));
  const ProgramResult result = runBinary(dir.path(), {.arguments = {kNoMinimumAge}});
  // Cleared before the first check, so that a failing ASSERT does not leave behind a file that
  // cannot be removed.
  SetFileAttributesW(widePath(dir, L"RO.TIC").c_str(), FILE_ATTRIBUTE_NORMAL);
  ASSERT_EQ(result.exitStatus, 1) << result.output << "the sweep went on, but tells of the failure";
  // The DELETING line is expected even though the deletion fails; the totals below then show one
  // found and none deleted.
  EXPECT_NE(result.output.find("DELETING TIC File " + padded("RO.TIC") + kCrLf), std::string::npos);
  EXPECT_TRUE(result.output.ends_with(streamTotals(1, 0, 1))) << result.output;
  // rfind from position 0 tests for a prefix. The reason after the colon is left open.
  EXPECT_EQ(result.errors.rfind("tiksweep: cannot delete RO.TIC: ", 0), 0u) << result.errors;
  EXPECT_TRUE(linesEndInCrLf(result.errors)) << result.errors;
  EXPECT_EQ(dir.read("RO.TIC"), "read-only");
}

TEST(CleaningRunOnWindows, TheCommandLineIsTheSameAsOnLinux) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("ORPHAN.TIC", "");
  RunOptions version;
  version.arguments = {"--version"};
  const ProgramResult shown = runBinary(dir.path(), version);
  EXPECT_EQ(shown.exitStatus, 0);
  // Written as text by the C runtime, whose line end on Windows is CR LF.
  EXPECT_EQ(shown.output, std::string("tiksweep ") + TIKSWEEP_VERSION +
                              "\r\n"
                              "Copyright (c) 2026 by the Tiksweep Developers.\r\n"
                              "License MIT: <https://opensource.org/license/mit>.\r\n"
                              "This is free software: you are free to change and redistribute "
                              "it.\r\n"
                              "There is NO WARRANTY, to the extent permitted by law.\r\n");
  RunOptions stray;
  // The argument names an orphan that really exists, so the checks below show that it is neither
  // deleted nor taken for a directory to sweep. Status 2 marks a refused command line, as against
  // 1 for a failed deletion.
  stray.arguments = {"ORPHAN.TIC"};
  const ProgramResult refused = runBinary(dir.path(), stray);
  EXPECT_EQ(refused.exitStatus, 2);
  EXPECT_TRUE(refused.output.empty()) << refused.output;
  EXPECT_EQ(refused.errors,
            "tiksweep: unexpected argument 'ORPHAN.TIC': it takes options only (try 'tiksweep "
            "--help')\r\n");
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
  EXPECT_FALSE(dir.exists("Tiksweep.$$$"));
}

TEST(CleaningRunOnWindows, DirectoryAndLogNamesComeFromTheWideCommandLineUnchanged) {
  ScratchDir dir;
  ASSERT_TRUE(CreateDirectoryW(widePath(dir, L"q\u00E9 dir").c_str(), nullptr));
  writeWide(dir, L"q\u00E9 dir\\Q-1", "FILE KEEP.TIC\r\n");
  writeWide(dir, L"q\u00E9 dir\\KEEP.TIC", "kept");
  writeWide(dir, L"q\u00E9 dir\\ORPHAN.TIC", "orphan");
  RunOptions options;
  options.arguments = {kNoMinimumAge, "-C", "q\xC3\xA9 dir", "--log=l\xC3\xA9 x.log"};
  const ProgramResult result = runBinary(dir.path(), options);
  ASSERT_EQ(result.exitStatus, 0) << result.output << result.errors;
  EXPECT_TRUE(result.output.ends_with(streamTotals(2, 1, 1))) << result.output;
  EXPECT_TRUE(existsWide(dir, L"q\u00E9 dir\\KEEP.TIC"));
  EXPECT_FALSE(existsWide(dir, L"q\u00E9 dir\\ORPHAN.TIC"));
  // The log is named from where the program started, and by the name typed; its lines end in
  // CR LF, as a Windows editor reads them.
  const std::string log = readWide(dir, L"l\u00E9 x.log");
  EXPECT_NE(log.find(" deleted ORPHAN.TIC\r\n"), std::string::npos) << log;
  EXPECT_TRUE(linesEndInCrLf(log)) << log;
}

// Windows takes the keep list's name in any letter case, so a log named so would be the keep
// list itself, its slots and its lines in one file.
TEST(CleaningRunOnWindows, ALogNamedLikeTheKeepListInAnyCaseIsRefused) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("ORPHAN.TIC", "");
  for (const char* name : {"tiksweep.$$$", "TIKSWEEP.$$$"}) {
    SCOPED_TRACE(name);
    RunOptions options;
    options.arguments = {kNoMinimumAge, std::string("--log=") + name};
    const ProgramResult result = runBinary(dir.path(), options);
    EXPECT_EQ(result.exitStatus, 2);
    EXPECT_EQ(result.errors, std::string("tiksweep: cannot use the log '") + name +
                                 "': it would be the keep list of the queue directory\r\n");
    EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
    // Where the file system ignores case, this also catches a log created under either of the two
    // spellings.
    EXPECT_FALSE(dir.exists("Tiksweep.$$$"));
  }
}

TEST(CleaningRunOnWindows, AnArgumentTheConsolesCodePageCannotCarryIsRefused) {
  ScratchDir dir;
  dir.write("Q-1", "FILE A.TIC\r\n");
  dir.write("ORPHAN.TIC", "");
  RunOptions options;
  // The character reaches the program intact on the wide command line; it is the program that has
  // to refuse it. The ? in the message stands for this one character.
  options.arguments = {"-C", "\xE4\xB8\xAD"};  // a CJK character, in UTF-8
  const ProgramResult result = runBinary(dir.path(), options);
  EXPECT_EQ(result.exitStatus, 2);
  EXPECT_EQ(result.errors,
            "tiksweep: argument '?' holds characters the system's OEM code page cannot carry "
            "(try 'tiksweep --help')\r\n");
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
  EXPECT_FALSE(dir.exists("Tiksweep.$$$"));
}

TEST(CleaningRunOnWindows, SlashQuestionMarkIsHelpThatSpeaksOfWindows) {
  ScratchDir dir;
  dir.write("ORPHAN.TIC", "");
  RunOptions options;
  options.arguments = {"/?"};
  const ProgramResult help = runBinary(dir.path(), options);
  EXPECT_EQ(help.exitStatus, 0) << help.errors;
  EXPECT_EQ(help.output.rfind("Usage: tiksweep [-n] [-C DIR]", 0), 0u) << help.output;
  // Some of these pieces run across a line end, so rewrapping the help text breaks the test even
  // when the words stay the same.
  for (const char* told : {"tiksweep --help | -h | /?\r\n", "Letter\r\ncase is ignored",
                           "  schtasks /create /tn Tiksweep /sc hourly ^\r\n"
                           "    /tr \"cmd /c \\\"C:\\Tools\\tiksweep.exe -C D:\\DB\\OUTBOUND ^\r\n"
                           "    --min-age=60 --log=D:\\DB\\tiksweep.log ^<NUL ^>NUL\\\"\"\r\n",
                           "only when a person at a visible console can\r\nanswer it",
                           "%ERRORLEVEL%", "if errorlevel 1 echo"})
    EXPECT_NE(help.output.find(told), std::string::npos) << told;
  // Neither phrase may appear in the Windows help: letter case is ignored here, and the scheduling
  // example uses schtasks.
  EXPECT_EQ(help.output.find("case matters"), std::string::npos);
  EXPECT_EQ(help.output.find("cron"), std::string::npos);
  // After -- the text is an ordinary argument, and the program takes none, so it is refused with
  // status 2 instead of showing the help.
  options.arguments = {"--", "/?"};
  EXPECT_EQ(runBinary(dir.path(), options).exitStatus, 2) << "after --, /? is no option";
  options.arguments = {"--dry-run=1"};
  const ProgramResult valued = runBinary(dir.path(), options);
  EXPECT_EQ(valued.exitStatus, 2);
  EXPECT_EQ(valued.errors,
            "tiksweep: option '--dry-run' takes no value (try 'tiksweep --help')\r\n");
  EXPECT_TRUE(dir.exists("ORPHAN.TIC"));
}

}  // namespace
}  // namespace tiksweep::testing
