// The Windows file platform against the real file system (Wine's, when the tests run on Linux):
// what the listing finds and how it names it, sharing, the lock, the times, the handle table,
// and the move that keeps a file.
#include "platform/windows_file_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "support/scratch_dir.h"

namespace tiksweep {
namespace {

using testing::ScratchDir;

std::wstring wide(const std::string& text) {
  std::wstring result(text.size(), L'\0');
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         result.data(), static_cast<int>(result.size()));
  result.resize(static_cast<std::size_t>(std::max(length, 0)));
  return result;
}

// The Unix path Wine keeps a Windows path at; empty where the program runs on no Wine.
std::string unixPathOf(const std::wstring& path) {
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (unixName == nullptr) return {};
  char* unix = unixName(path.c_str());
  if (unix == nullptr) return {};
  std::string result = unix;
  HeapFree(GetProcessHeap(), 0, unix);
  return result;
}

// A handle of the test's own on a file, shared as asked; closed at the end of the scope.
class HeldFile {
 public:
  HeldFile(const std::wstring& path, DWORD access, DWORD share, DWORD disposition = OPEN_EXISTING)
      : handle_(CreateFileW(path.c_str(), access, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~HeldFile() {
    if (held()) CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  std::wstring path(const std::wstring& name) const { return wide(dir.path()) + L"\\" + name; }
  // Makes a file whose name is given in wide characters, which the narrow calls cannot reach.
  void writeWide(const std::wstring& name, const std::string& bytes = {}) const {
    HeldFile file(path(name), GENERIC_WRITE, 0, CREATE_ALWAYS);
    ASSERT_TRUE(file.held());
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  }
  std::vector<std::string> found(const std::string& pattern, int* unlistable = nullptr) {
    std::vector<std::string> names;
    FindBuffer buffer;
    RequestStatus status = fs.findFirst(dir.file(pattern), 0x27, buffer);
    for (; status.ok(); status = fs.findNext(buffer)) names.emplace_back(buffer.name());
    if (unlistable != nullptr) *unlistable = buffer.unlistableMatches;
    std::sort(names.begin(), names.end());
    return names;
  }
  PlatformHandle opened(const std::string& name, AccessMode mode) {
    PlatformHandle handle = kNoHandle;
    EXPECT_TRUE(fs.open(dir.file(name), mode, LinkPolicy::refuse, handle).ok()) << name;
    return handle;
  }

  ScratchDir dir;
  WindowsFileSystem fs;
};

TEST_F(WindowsFileSystemTest, ListsEveryKindOfFileUpperCasedAndNeverADirectory) {
  for (const char* name : {"abc.tic", "Mixed.Tic", "UP.TIC", "hidden.tic", "system.tic",
                           "readonly.tic", "q-1.out", "ATIC"})
    dir.write(name, name);
  SetFileAttributesW(path(L"hidden.tic").c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(path(L"system.tic").c_str(), FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesW(path(L"readonly.tic").c_str(), FILE_ATTRIBUTE_READONLY);
  dir.makeDirectory("dir.tic");
  EXPECT_EQ(found("*.TIC"), (std::vector<std::string>{"ABC.TIC", "HIDDEN.TIC", "MIXED.TIC",
                                                      "READONLY.TIC", "SYSTEM.TIC", "UP.TIC"}));
  EXPECT_EQ(found("Q-*.*"), (std::vector<std::string>{"Q-1.OUT"}));
  SetFileAttributesW(path(L"readonly.tic").c_str(), FILE_ATTRIBUTE_NORMAL);

  // The upper-cased name reaches the file as stored, for every request.
  EXPECT_TRUE(fs.ignoresLetterCase());
  const PlatformHandle handle = opened("ABC.TIC", AccessMode::readOnly);
  char bytes[16] = {};
  std::size_t got = 0;
  ASSERT_TRUE(fs.read(handle, bytes, sizeof bytes, got).ok());
  EXPECT_EQ(std::string(bytes, got), "abc.tic");
  ASSERT_TRUE(fs.close(handle).ok());
  EXPECT_TRUE(fs.remove(dir.file("MIXED.TIC")).ok());
  EXPECT_FALSE(dir.exists("Mixed.Tic"));
}

TEST_F(WindowsFileSystemTest, NeverMatchesAGeneratedShortName) {
  dir.write("abc.ticx");
  dir.write("longername.ticket");
  // The test has teeth only where the system gives these names a short alias ending in .TIC.
  wchar_t alias[MAX_PATH] = {};
  ASSERT_NE(GetShortPathNameW(path(L"abc.ticx").c_str(), alias, MAX_PATH), 0u);
  const std::wstring shortName = alias;
  ASSERT_EQ(shortName.substr(shortName.size() - 4), L".TIC") << "no .TIC alias to be fooled by";
  FindBuffer buffer;
  EXPECT_EQ(fs.findFirst(dir.file("*.TIC"), 0x27, buffer), RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(buffer.unlistableMatches, 0);
}

TEST_F(WindowsFileSystemTest, FindsNamesInTheOemCodePageAndNoOthers) {
  ASSERT_EQ(GetOEMCP(), 437u) << "the expected bytes below are code page 437's";
  writeWide(L"\u00C9T\u00C9.TIC", "accented");  // ÉTÉ: 0x90 in code page 437
  writeWide(L"caf\u00E9.tic", "lower accent");  // é: 0x82, listed as É, 0x90
  writeWide(L"\u4E2D.TIC");                      // no code page 437 byte carries it
  writeWide(L"\u263A.TIC");                      // a glyph of 0x01, which only a best fit gives
  writeWide(L"Q-\u4E2D.OUT");
  int unlistable = -1;
  EXPECT_EQ(found("*.TIC", &unlistable),
            (std::vector<std::string>{"CAF\x90.TIC", "\x90T\x90.TIC"}));
  EXPECT_EQ(unlistable, 2);
  EXPECT_EQ(found("Q-*.*", &unlistable), std::vector<std::string>{});
  EXPECT_EQ(unlistable, 1) << "a queue file the listing cannot name must not go unnoticed";
  FindBuffer buffer;
  EXPECT_EQ(fs.findFirst(dir.file("Q-*.*"), 0x27, buffer), RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(buffer.firstUnlistableName, "Q-?.OUT");
  EXPECT_EQ(buffer.firstUnlistableReason, "a character code page 437 cannot hold");

  // A found name, in code-page bytes, reaches its file.
  std::uint8_t attributes = 0xFF;
  EXPECT_TRUE(fs.attributes(dir.file("CAF\x90.TIC"), attributes).ok());
  EXPECT_TRUE(fs.remove(dir.file("\x90T\x90.TIC")).ok());
  EXPECT_EQ(GetFileAttributesW(path(L"\u00C9T\u00C9.TIC").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsFileSystemTest, UpperCasesNamesBeyondAsciiAsTheListingGivesThem) {
  ASSERT_EQ(GetOEMCP(), 437u) << "the bytes below are code page 437's";
  writeWide(L"\u00FCber.tic", "lower");  // über
  EXPECT_EQ(found("*.TIC"), (std::vector<std::string>{"\x9A" "BER.TIC"}));
  std::string kept = "\x81" "ber.tic";
  fs.upperCaseName(kept);
  EXPECT_EQ(kept, "\x9A" "BER.TIC") << "a kept name is spelt as the listing spells the file";
  const PlatformHandle handle = opened("\x9A" "BER.TIC", AccessMode::readOnly);
  char bytes[16] = {};
  std::size_t got = 0;
  ASSERT_TRUE(fs.read(handle, bytes, sizeof bytes, got).ok());
  EXPECT_EQ(std::string(bytes, got), "lower");
  ASSERT_TRUE(fs.close(handle).ok());
  EXPECT_TRUE(fs.remove(dir.file("\x9A" "BER.TIC")).ok());
  EXPECT_EQ(GetFileAttributesW(path(L"\u00FCber.tic").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(WindowsFileSystemTest, PassesOverAMatchingNameNoSlotCarries) {
  for (const char* name : {"A.TIC", "THIRTEENBYTE.TIC", "SPACE .TIC", "B.TIC.TIC"}) dir.write(name);
  int unlistable = -1;
  EXPECT_EQ(found("*.TIC", &unlistable), (std::vector<std::string>{"A.TIC", "B.TIC.TIC", "SPACE .TIC"}));
  EXPECT_EQ(unlistable, 1);
  // Named as the directory holds it; its length says why, as it does on Linux.
  dir.write("q-thirteen.bytes");
  FindBuffer buffer;
  EXPECT_EQ(fs.findFirst(dir.file("Q-*.*"), 0x27, buffer), RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(buffer.firstUnlistableName, "q-thirteen.bytes");
  EXPECT_EQ(buffer.firstUnlistableReason, "");
}

TEST_F(WindowsFileSystemTest, TellsAMissingFileFromAMissingDirectory) {
  dir.write("FILE");
  PlatformHandle handle = 12345;
  EXPECT_EQ(fs.open(dir.file("MISSING"), AccessMode::readOnly, LinkPolicy::follow, handle),
            RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(fs.extendedError(), dos::kFileNotFound);
  EXPECT_EQ(fs.open(dir.file("NODIR/FILE"), AccessMode::readOnly, LinkPolicy::follow, handle),
            RequestStatus::failure(dos::kPathNotFound));
  EXPECT_EQ(fs.remove(dir.file("MISSING")), RequestStatus::failure(dos::kFileNotFound));
  FindBuffer buffer;
  EXPECT_EQ(fs.findFirst(dir.file("NODIR/*.*"), 0x27, buffer),
            RequestStatus::failure(dos::kPathNotFound));
  EXPECT_EQ(fs.findFirst(dir.file("*.XYZ"), 0x27, buffer), RequestStatus::failure(dos::kFileNotFound));
  EXPECT_EQ(fs.findNext(buffer), RequestStatus::failure(dos::kNoMoreFiles));
  FileTimes times;
  const RequestStatus missing = fs.times(dir.file("MISSING"), times);
  EXPECT_EQ(missing, RequestStatus::failure(dos::kFileNotFound));
  // The system's own words for the failure, without its line end and period.
  const std::string text(missing.words());
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.find_last_of(".\r\n"), std::string::npos) << text;
}

TEST_F(WindowsFileSystemTest, AFileHeldWithoutSharingGivesTheSharingViolation) {
  dir.write("HELD", "x");
  {
    HeldFile other(path(L"HELD"), GENERIC_READ, 0);
    ASSERT_TRUE(other.held());
    PlatformHandle handle = kNoHandle;
    EXPECT_EQ(fs.open(dir.file("HELD"), AccessMode::readOnly, LinkPolicy::follow, handle),
              RequestStatus::failure(dos::kAccessDenied));
    EXPECT_EQ(fs.extendedError(), dos::kSharingViolation);
  }
  {
    // Held with reading and writing shared, but not deletion.
    HeldFile other(path(L"HELD"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(fs.remove(dir.file("HELD")), RequestStatus::failure(dos::kAccessDenied));
    EXPECT_EQ(fs.extendedError(), dos::kSharingViolation);
    EXPECT_TRUE(dir.exists("HELD"));
  }
  EXPECT_TRUE(fs.remove(dir.file("HELD")).ok());
}

TEST_F(WindowsFileSystemTest, ItsOwnOpenFilesRefuseAnotherProgramNothing) {
  dir.write("SHARED", "abc");
  const PlatformHandle handle = opened("SHARED", AccessMode::readWrite);
  // Another program may read, write and even delete the file while the run holds it.
  HeldFile other(path(L"SHARED"), GENERIC_READ | GENERIC_WRITE | DELETE,
                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_TRUE(other.held()) << GetLastError();
  ASSERT_TRUE(fs.close(handle).ok());
}

TEST_F(WindowsFileSystemTest, TheLockIsRefusedWhileAnotherHandleHoldsItAndBlocksNoData) {
  dir.write("Tiksweep.$$$", "ABCDEFGH.TIC");
  const PlatformHandle first = opened("Tiksweep.$$$", AccessMode::writeOnly);
  const PlatformHandle second = opened("Tiksweep.$$$", AccessMode::writeOnly);
  ASSERT_TRUE(fs.lock(first).ok());
  EXPECT_EQ(fs.lock(second), RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(fs.extendedError(), dos::kLockViolation);
  // The locked range is none of the file's bytes: the run's own reading and writing go on.
  const PlatformHandle reader = opened("Tiksweep.$$$", AccessMode::readOnly);
  char bytes[64];
  std::size_t got = 0;
  EXPECT_TRUE(fs.read(reader, bytes, sizeof bytes, got).ok());
  EXPECT_EQ(got, 12u);
  std::size_t written = 0;
  EXPECT_TRUE(fs.write(second, "B.TIC       ", 12, written).ok());
  EXPECT_EQ(written, 12u);
  ASSERT_TRUE(fs.close(first).ok());
  EXPECT_TRUE(fs.lock(second).ok()) << "closing the handle gives the lock up";
  ASSERT_TRUE(fs.close(second).ok());
  ASSERT_TRUE(fs.close(reader).ok());
}

TEST_F(WindowsFileSystemTest, TouchSetsTheLastWriteTimeToNowAndReadsTheTimesBack) {
  dir.write("LOCK");
  {
    // 2020-01-02 03:04:05.1234567 UTC, the same moment as 1577934245 s and 123456700 ns
    // after 1970.
    HeldFile file(path(L"LOCK"), FILE_WRITE_ATTRIBUTES, 0);
    ASSERT_TRUE(file.held());
    const ULONGLONG ticks = 132224078451234567ull;
    const FILETIME moment{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &moment));
  }
  FileTimes before;
  ASSERT_TRUE(fs.times(dir.file("LOCK"), before).ok());
  EXPECT_EQ(before.modified, (FileTime{1577934245, 123456700}));

  FILETIME start;
  GetSystemTimeAsFileTime(&start);
  const PlatformHandle handle = opened("LOCK", AccessMode::writeOnly);
  FileTimes touched;
  ASSERT_TRUE(fs.touch(handle, touched).ok());
  const std::int64_t startSeconds =
      static_cast<std::int64_t>(((static_cast<ULONGLONG>(start.dwHighDateTime) << 32) | start.dwLowDateTime) /
                                10'000'000ull) - 11'644'473'600;
  EXPECT_GE(touched.modified.seconds, startSeconds);
  EXPECT_LE(touched.modified.seconds, startSeconds + 5);
  EXPECT_GE(touched.modified.nanoseconds, 0);
  EXPECT_LT(touched.modified.nanoseconds, 1'000'000'000);
  FileTimes after;
  ASSERT_TRUE(fs.times(dir.file("lock"), after).ok());
  EXPECT_EQ(after.modified, touched.modified);
  ASSERT_TRUE(fs.close(handle).ok());
}

// A file whose data was written an hour ago but whose status changed just now (setting its
// time is such a change) shows both, each as it is.
TEST_F(WindowsFileSystemTest, GivesTheDataTimeAndTheStatusTimeEachAsTheyAre) {
  dir.write("F", "data");
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const ULONGLONG nowTicks =
      (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // Whole seconds, an hour back.
  const ULONGLONG ticks = (nowTicks / 10'000'000ull - 3600) * 10'000'000ull;
  {
    HeldFile file(path(L"F"), FILE_WRITE_ATTRIBUTES, 0);
    ASSERT_TRUE(file.held());
    const FILETIME hourAgo{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &hourAgo));
  }
  const std::int64_t nowSeconds =
      static_cast<std::int64_t>(nowTicks / 10'000'000ull) - 11'644'473'600;
  FileTimes times;
  ASSERT_TRUE(fs.times(dir.file("F"), times).ok());
  EXPECT_EQ(times.modified, (FileTime{nowSeconds - 3600, 0}));
  EXPECT_GE(times.changed.seconds, nowSeconds - 5) << "the status time is now's";
  EXPECT_LE(times.changed.seconds, nowSeconds + 5);
  NameTimes named;
  ASSERT_TRUE(fs.timesWithLink(dir.file("F"), named).ok());
  EXPECT_EQ(named, (NameTimes{times, false, {}})) << "a file that is no link has no link times";
  EXPECT_EQ(fs.timesWithLink(dir.file("MISSING"), named),
            RequestStatus::failure(dos::kFileNotFound));
}

// Where the system lets a link be made, it is given with its own times besides its target's.
TEST_F(WindowsFileSystemTest, GivesALinksOwnTimesBesidesThoseOfItsTarget) {
  dir.write("TARGET", "data");
  // Wine's CreateSymbolicLinkW may say it made the link and leave nothing there.
  const bool made = CreateSymbolicLinkW(path(L"LINK").c_str(), L"TARGET",
                                        SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
  const DWORD attributes = GetFileAttributesW(path(L"LINK").c_str());
  if (!made || attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    GTEST_SKIP() << "this system makes no symbolic link here";
  NameTimes named;
  ASSERT_TRUE(fs.timesWithLink(dir.file("LINK"), named).ok());
  EXPECT_TRUE(named.isLink);
  FileTimes target;
  ASSERT_TRUE(fs.times(dir.file("TARGET"), target).ok());
  EXPECT_EQ(named.file, target);
  EXPECT_NE(named.link.changed, FileTime{}) << "the link's own times are there";
}

TEST_F(WindowsFileSystemTest, HandsOutNumbersFrom5AndRefusesAClosedOneAndTheStandardStreams) {
  for (const char* name : {"A", "B", "C"}) dir.write(name, name);
  const PlatformHandle a = opened("A", AccessMode::readOnly);
  const PlatformHandle b = opened("B", AccessMode::readOnly);
  EXPECT_EQ(a, 5);
  EXPECT_EQ(b, 6);
  ASSERT_TRUE(fs.close(a).ok());
  EXPECT_EQ(opened("C", AccessMode::readOnly), 5) << "a freed number is handed out again";
  char byte = 0;
  std::size_t got = 99;
  EXPECT_EQ(fs.close(a + 2), RequestStatus::failure(dos::kInvalidHandle));
  for (PlatformHandle standard = 0; standard <= 4; ++standard)
    EXPECT_EQ(fs.read(standard, &byte, 1, got), RequestStatus::failure(dos::kInvalidHandle));
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fs.read(kNoHandle, &byte, 1, got), RequestStatus::failure(dos::kInvalidHandle));
  std::size_t written = 99;
  EXPECT_EQ(fs.write(b, "x", 1, written), RequestStatus::failure(dos::kAccessDenied));
}

TEST_F(WindowsFileSystemTest, WritesOnlyToAPlainFileWithOneName) {
  dir.write("ONE", "1");
  dir.makeDirectory("DIR");
  dir.write("TWO", "2");
  ASSERT_TRUE(CreateHardLinkW(path(L"TWO-ALSO").c_str(), path(L"TWO").c_str(), nullptr));
  for (const char* name : {"DIR", "TWO", "NUL"}) {
    PlatformHandle handle = 12345;
    EXPECT_EQ(fs.open(std::string(name) == "NUL" ? name : dir.file(name), AccessMode::writeOnly,
                      LinkPolicy::refuse, handle),
              RequestStatus::failure(dos::kAccessDenied))
        << name;
    EXPECT_EQ(handle, kNoHandle) << name;
  }
  // A device is refused for reading too: reading one could wait forever.
  PlatformHandle handle = kNoHandle;
  EXPECT_EQ(fs.open("NUL", AccessMode::readOnly, LinkPolicy::follow, handle),
            RequestStatus::failure(dos::kAccessDenied));
  // A second name only stops writing.
  const PlatformHandle reader = opened("TWO", AccessMode::readOnly);
  FileIdentity one, other;
  ASSERT_TRUE(fs.identity(reader, one).ok());
  const PlatformHandle alias = opened("TWO-ALSO", AccessMode::readOnly);
  ASSERT_TRUE(fs.identity(alias, other).ok());
  EXPECT_EQ(one, other);
  const PlatformHandle single = opened("ONE", AccessMode::writeOnly);
  ASSERT_TRUE(fs.identity(single, other).ok());
  EXPECT_NE(one, other);
}

TEST_F(WindowsFileSystemTest, CreatesOnlyANewFileAndCutsWithoutMovingThePosition) {
  PlatformHandle handle = kNoHandle;
  ASSERT_TRUE(fs.create(dir.file("NEW"), handle).ok());
  PlatformHandle again = kNoHandle;
  EXPECT_EQ(fs.create(dir.file("new"), again), RequestStatus::failure(dos::kFileExists));
  EXPECT_EQ(again, kNoHandle);
  std::size_t written = 0;
  ASSERT_TRUE(fs.write(handle, "abcdef", 6, written).ok());
  ASSERT_TRUE(fs.truncate(handle).ok());
  ASSERT_TRUE(fs.write(handle, "g", 1, written).ok());
  ASSERT_TRUE(fs.close(handle).ok());
  EXPECT_EQ(dir.read("NEW"), std::string(6, '\0') + "g");

  handle = opened("NEW", AccessMode::readWrite);
  ASSERT_TRUE(fs.seekToEnd(handle).ok());
  ASSERT_TRUE(fs.write(handle, "h", 1, written).ok());
  ASSERT_TRUE(fs.close(handle).ok());
  EXPECT_EQ(dir.read("NEW"), std::string(6, '\0') + "gh");
}

TEST_F(WindowsFileSystemTest, RemovesFilesButNeverADirectoryOrAReadOnlyFile) {
  dir.write("A.TIC");
  dir.write("RO.TIC");
  dir.makeDirectory("D.TIC");
  SetFileAttributesW(path(L"RO.TIC").c_str(), FILE_ATTRIBUTE_READONLY);
  std::uint8_t attributes = 0;
  ASSERT_TRUE(fs.attributes(dir.file("RO.TIC"), attributes).ok());
  EXPECT_EQ(attributes, kAttributeReadOnly);
  ASSERT_TRUE(fs.attributes(dir.file("D.TIC"), attributes).ok());
  EXPECT_EQ(attributes, kAttributeDirectory);
  EXPECT_TRUE(fs.remove(dir.file("a.tic")).ok());
  EXPECT_FALSE(dir.exists("A.TIC"));
  EXPECT_EQ(fs.remove(dir.file("D.TIC")), RequestStatus::failure(dos::kAccessDenied));
  EXPECT_TRUE(dir.exists("D.TIC"));
  EXPECT_EQ(fs.remove(dir.file("RO.TIC")), RequestStatus::failure(dos::kAccessDenied));
  EXPECT_TRUE(dir.exists("RO.TIC"));
  SetFileAttributesW(path(L"RO.TIC").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A removal goes through an opening of the entry itself: a file held without sharing its
// deletion is told at the opening, a read-only one at the removal; the file goes only with
// removeOpened.
TEST_F(WindowsFileSystemTest, RemovesThroughAnOpeningThatTellsAFileInUse) {
  dir.write("A.TIC", "a");
  dir.write("HELD.TIC", "held");
  dir.write("RO.TIC", "read-only");
  dir.makeDirectory("D.TIC");
  SetFileAttributesW(path(L"RO.TIC").c_str(), FILE_ATTRIBUTE_READONLY);

  RemovalTarget target;
  ASSERT_TRUE(fs.openForRemoval(dir.file("a.tic"), target).ok());
  EXPECT_FALSE(target.elsewhere);
  EXPECT_NE(target.handle, kNoHandle);
  EXPECT_TRUE(dir.exists("A.TIC")) << "nothing goes at the opening";
  ASSERT_TRUE(fs.removeOpened(target).ok());
  EXPECT_FALSE(dir.exists("A.TIC"));
  EXPECT_EQ(target.handle, kNoHandle);

  {
    HeldFile other(path(L"HELD.TIC"), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
    ASSERT_TRUE(other.held());
    EXPECT_EQ(fs.openForRemoval(dir.file("HELD.TIC"), target),
              RequestStatus::failure(dos::kAccessDenied));
    EXPECT_EQ(fs.extendedError(), dos::kSharingViolation);
    EXPECT_EQ(target.handle, kNoHandle);
  }
  EXPECT_EQ(dir.read("HELD.TIC"), "held");

  ASSERT_TRUE(fs.openForRemoval(dir.file("RO.TIC"), target).ok());
  EXPECT_EQ(fs.removeOpened(target), RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(target.handle, kNoHandle) << "the handle is given back whatever the outcome";
  EXPECT_EQ(dir.read("RO.TIC"), "read-only");
  SetFileAttributesW(path(L"RO.TIC").c_str(), FILE_ATTRIBUTE_NORMAL);

  // A directory is refused, as remove refuses it.
  EXPECT_EQ(fs.openForRemoval(dir.file("D.TIC"), target),
            RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(target.handle, kNoHandle);
  EXPECT_TRUE(dir.exists("D.TIC"));

  EXPECT_EQ(fs.openForRemoval(dir.file("GONE.TIC"), target),
            RequestStatus::failure(dos::kFileNotFound));
}

// The same directory reached by another drive is the same directory: the keep list and a TIC
// file named through it are their own files, not files a link leads to. Under Wine every
// directory is also on drive Z:, by its Unix path.
TEST_F(WindowsFileSystemTest, ANameThroughAnotherDriveToTheSameDirectoryIsTheFileItself) {
  const std::string unix = unixPathOf(wide(dir.path()));
  if (unix.empty()) GTEST_SKIP() << "no second drive to the same directory here";
  std::string other = "Z:" + unix;
  std::replace(other.begin(), other.end(), '/', '\\');
  dir.write("Tiksweep.$$$", "");
  dir.write("A.TIC", "a");
  PlatformHandle handle = kNoHandle;
  const RequestStatus opened =
      fs.open(other + "\\Tiksweep.$$$", AccessMode::writeOnly, LinkPolicy::refuse, handle);
  ASSERT_TRUE(opened.ok()) << other << ": " << opened.words();
  ASSERT_TRUE(fs.close(handle).ok());
  RemovalTarget target;
  const RequestStatus openedForRemoval = fs.openForRemoval(other + "\\A.TIC", target);
  ASSERT_TRUE(openedForRemoval.ok()) << openedForRemoval.words();
  EXPECT_FALSE(target.elsewhere);
  ASSERT_TRUE(fs.removeOpened(target).ok());
  EXPECT_FALSE(dir.exists("A.TIC"));
}

// A file named by its short alias is the file of its long name, not one reached elsewhere.
TEST_F(WindowsFileSystemTest, WritesToAFileNamedByItsShortAlias) {
  dir.write("longfilename.log", "");
  wchar_t alias[MAX_PATH];
  const DWORD length = GetShortPathNameW(path(L"longfilename.log").c_str(), alias, MAX_PATH);
  ASSERT_GT(length, 0u);
  const std::wstring shortPath(alias, length);
  ASSERT_NE(shortPath.substr(shortPath.find_last_of(L'\\') + 1), L"longfilename.log")
      << "the file system gave the file no alias of its own";
  std::string narrow(shortPath.begin(), shortPath.end());
  PlatformHandle handle = kNoHandle;
  const RequestStatus opened = fs.open(narrow, AccessMode::writeOnly, LinkPolicy::refuse, handle);
  ASSERT_TRUE(opened.ok()) << opened.words();
  ASSERT_TRUE(fs.close(handle).ok());
}

TEST_F(WindowsFileSystemTest, AppendsEveryWriteAtTheEndWhoeverWroteLast) {
  PlatformHandle first = kNoHandle;
  FilePlace place;
  ASSERT_TRUE(fs.openForAppend(dir.file("RUN.LOG"), first, place).ok());
  PlatformHandle second = kNoHandle;
  ASSERT_TRUE(fs.openForAppend(dir.file("RUN.LOG"), second, place).ok());
  std::size_t written = 0;
  for (const char* line : {"one\r\n", "two\r\n"}) {
    ASSERT_TRUE(fs.write(first, line, 5, written).ok());
    ASSERT_TRUE(fs.write(second, line, 5, written).ok());
  }
  ASSERT_TRUE(fs.close(first).ok());
  ASSERT_TRUE(fs.close(second).ok());
  EXPECT_EQ(dir.read("RUN.LOG"), "one\r\none\r\ntwo\r\ntwo\r\n");
}

// The log's opening: a file with a second name is refused, and what is opened is told by the
// handle's own final path, directory and name.
TEST_F(WindowsFileSystemTest, AppendsOnlyToAFileOfOneNameAndTellsWhereItLies) {
  dir.write("TWO", "two");
  ASSERT_TRUE(CreateHardLinkW(path(L"TWO.LOG").c_str(), path(L"TWO").c_str(), nullptr));
  PlatformHandle handle = 12345;
  FilePlace place{FileIdentity{7, 7}, "x"};
  const RequestStatus opened = fs.openForAppend(dir.file("TWO.LOG"), handle, place);
  EXPECT_EQ(opened, RequestStatus::failure(dos::kAccessDenied));
  EXPECT_EQ(opened.words(), "2 links");
  EXPECT_EQ(handle, kNoHandle);
  EXPECT_EQ(place.baseName, "");
  EXPECT_EQ(dir.read("TWO"), "two");

  FileIdentity directory;
  ASSERT_TRUE(fs.directoryIdentity(dir.path(), directory).ok());
  dir.write("OLD.LOG", "old\r\n");
  for (const char* name : {"OLD.LOG", "NEW.LOG"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(fs.openForAppend(dir.file(name), handle, place).ok());
    EXPECT_EQ(place.directory, directory);
    EXPECT_EQ(place.baseName, name);
    ASSERT_TRUE(fs.close(handle).ok());
  }
}

// The moment 2020-01-02 03:04:05.1234567 UTC in FILETIME ticks, and the same after 1970.
constexpr ULONGLONG kOldTicks = 132224078451234567ull;
constexpr FileTime kOldTime{1577934245, 123456700};

// Which file a path reaches and the time of its data, as the system tells them by a handle of
// the test's own.
struct FileRecord {
  DWORD volume = 0;
  ULONGLONG index = 0;
  ULONGLONG lastWrite = 0;
  friend bool operator==(const FileRecord&, const FileRecord&) = default;
};

FileRecord recordOf(const std::wstring& path) {
  HeldFile file(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  EXPECT_TRUE(file.held()) << GetLastError();
  BY_HANDLE_FILE_INFORMATION info{};
  EXPECT_TRUE(GetFileInformationByHandle(file.get(), &info)) << GetLastError();
  return {info.dwVolumeSerialNumber,
          (static_cast<ULONGLONG>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
          (static_cast<ULONGLONG>(info.ftLastWriteTime.dwHighDateTime) << 32) |
              info.ftLastWriteTime.dwLowDateTime};
}

void setLastWrite(const std::wstring& path, ULONGLONG ticks) {
  HeldFile file(path, FILE_WRITE_ATTRIBUTES, 0);
  ASSERT_TRUE(file.held());
  const FILETIME moment{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &moment));
}

// The two ways a move goes: through the handle openForRemoval checked, and by the name alone,
// for a target that a platform gave no handle.
enum class MoveWay { throughItsOpening, byItsName };

class WindowsMoveTest : public WindowsFileSystemTest,
                        public ::testing::WithParamInterface<MoveWay> {
 protected:
  RemovalTarget targetFor(const std::string& name) {
    RemovalTarget target;
    if (GetParam() == MoveWay::byItsName) return RemovalTarget{dir.file(name)};
    const RequestStatus opened = fs.openForRemoval(dir.file(name), target);
    EXPECT_TRUE(opened.ok()) << opened.words();
    EXPECT_NE(target.handle, kNoHandle);
    return target;
  }
  // The target's handle is its own after a move, whatever came of it.
  void giveBack(RemovalTarget& target) {
    if (GetParam() == MoveWay::byItsName) return;
    ASSERT_NE(target.handle, kNoHandle);
    EXPECT_TRUE(fs.close(target.handle).ok());
  }
  std::string inKept(const std::string& name) const {
    return dir.file("KEPT") + fs.directorySeparator() + name;
  }
};

INSTANTIATE_TEST_SUITE_P(BothWays, WindowsMoveTest,
                         ::testing::Values(MoveWay::throughItsOpening, MoveWay::byItsName),
                         [](const ::testing::TestParamInfo<MoveWay>& info) {
                           return info.param == MoveWay::byItsName ? "ByItsName"
                                                                   : "ThroughItsOpening";
                         });

// What is kept is the file that was checked, not a copy of it: the same file, its data, and
// the time its data was last written, which says how old it is. Wine reads the rename's new
// name up to its NUL and makes it full itself, so a wrong FileNameLength would pass here;
// real Windows goes by the length.
TEST_P(WindowsMoveTest, MovesTheFileItselfWithItsDataAndItsTime) {
  dir.write("A.TIC", "keep me");
  setLastWrite(path(L"A.TIC"), kOldTicks);
  dir.makeDirectory("KEPT");
  const FileRecord before = recordOf(path(L"A.TIC"));
  RemovalTarget target = targetFor("A.TIC");
  const RequestStatus moved = fs.moveOpened(target, inKept("A.TIC"));
  ASSERT_EQ(moved, RequestStatus::success()) << moved.words();
  EXPECT_FALSE(dir.exists("A.TIC"));
  EXPECT_EQ(recordOf(path(L"KEPT\\A.TIC")), before);
  FileTimes times;
  ASSERT_TRUE(fs.times(inKept("A.TIC"), times).ok());
  EXPECT_EQ(times.modified, kOldTime);
  if (GetParam() == MoveWay::throughItsOpening) {
    FileIdentity identity;
    ASSERT_TRUE(fs.identity(target.handle, identity).ok()) << "the opening holds the moved file";
    EXPECT_EQ(identity.inode, before.index);
  }
  // Read only once the opening is given back: it holds the file with deletion access, which
  // an opening that does not share deletion (the test's stream) is refused.
  giveBack(target);
  EXPECT_EQ(dir.read("KEPT/A.TIC"), "keep me");
}

// A move that cannot be made leaves the file at its name and whatever holds the destination
// as it was.
TEST_P(WindowsMoveTest, RefusesATakenNameAndAMissingDirectoryAndLeavesBothAsTheyWere) {
  dir.write("A.TIC", "mine");
  dir.makeDirectory("KEPT");
  dir.write("KEPT/TAKEN.TIC", "someone else's");
  dir.makeDirectory("KEPT/SUB.TIC");
  const FileRecord taken = recordOf(path(L"KEPT\\TAKEN.TIC"));
  const struct {
    std::string destination;
    RequestStatus expected;
  } cases[] = {
      {inKept("TAKEN.TIC"), RequestStatus::failure(dos::kFileExists)},
      {inKept("taken.tic"), RequestStatus::failure(dos::kFileExists)},
      {inKept("SUB.TIC"), RequestStatus::failure(dos::kFileExists)},
      {dir.file("MISSING") + fs.directorySeparator() + "A.TIC",
       RequestStatus::failure(dos::kPathNotFound)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    RemovalTarget target = targetFor("A.TIC");
    const RequestStatus moved = fs.moveOpened(target, c.destination);
    EXPECT_EQ(moved, c.expected);
    EXPECT_EQ(fs.extendedError(), c.expected.dosError);
    EXPECT_FALSE(moved.words().empty()) << "the system's words come with the refusal";
    giveBack(target);
    EXPECT_EQ(dir.read("A.TIC"), "mine");
  }
  EXPECT_EQ(dir.read("KEPT/TAKEN.TIC"), "someone else's");
  EXPECT_EQ(recordOf(path(L"KEPT\\TAKEN.TIC")), taken);
  std::uint8_t attributes = 0;
  ASSERT_TRUE(fs.attributes(inKept("SUB.TIC"), attributes).ok());
  EXPECT_EQ(attributes, kAttributeDirectory);
}

// A directory on another file system is never reached by a copy. Under Wine, drive Z: is the
// Unix root, and /dev/shm a tmpfs of its own beside the file system that holds the scratch
// directory; real Windows gives the same refusal for a directory on another volume, which a
// test machine need not have. Wine tells file systems apart by the Unix ones beneath its
// drives, not by drive letters: from drive C: into Z:\tmp, on the same Unix file system, it
// moves the file where real Windows would refuse two volumes.
TEST_P(WindowsMoveTest, RefusesADirectoryOnAnotherFileSystemAndCopiesNothing) {
  const std::string unix = unixPathOf(wide(dir.path()));
  if (unix.empty()) GTEST_SKIP() << "no directory known to lie on another file system here";
  ASSERT_FALSE(unix.starts_with("/dev/shm/")) << "the scratch directory lies on /dev/shm itself";
  const DWORD shm = GetFileAttributesW(L"Z:\\dev\\shm");
  if (shm == INVALID_FILE_ATTRIBUTES || (shm & FILE_ATTRIBUTE_DIRECTORY) == 0)
    GTEST_SKIP() << "no /dev/shm on this machine";
  const std::wstring elsewhere = L"Z:\\dev\\shm\\tiksweep-move-" +
                                 std::to_wstring(GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(static_cast<int>(GetParam()));
  ASSERT_TRUE(CreateDirectoryW(elsewhere.c_str(), nullptr)) << GetLastError();
  const std::wstring arrived = elsewhere + L"\\A.TIC";
  struct Cleanup {
    const std::wstring& directory;
    const std::wstring& file;
    ~Cleanup() {
      DeleteFileW(file.c_str());
      RemoveDirectoryW(directory.c_str());
    }
  } cleanup{elsewhere, arrived};

  dir.write("A.TIC", "mine");
  RemovalTarget target = targetFor("A.TIC");
  const RequestStatus moved = fs.moveOpened(target, std::string(arrived.begin(), arrived.end()));
  EXPECT_EQ(moved, RequestStatus::failure(dos::kNotSameDevice));
  EXPECT_FALSE(moved.words().empty());
  giveBack(target);
  EXPECT_EQ(dir.read("A.TIC"), "mine");
  EXPECT_EQ(GetFileAttributesW(arrived.c_str()), INVALID_FILE_ATTRIBUTES) << "nothing was copied";
}

TEST_F(WindowsFileSystemTest, MakesADirectoryOnlyUnderANameNobodyHasTaken) {
  dir.write("FILE");
  const RequestStatus made = fs.makeDirectory(dir.file("DAY"));
  ASSERT_TRUE(made.ok()) << made.words();
  std::uint8_t attributes = 0;
  ASSERT_TRUE(fs.attributes(dir.file("DAY"), attributes).ok());
  EXPECT_EQ(attributes, kAttributeDirectory);
  const struct {
    const char* name;
    RequestStatus expected;
  } cases[] = {
      {"DAY", RequestStatus::failure(dos::kFileExists)},
      {"day", RequestStatus::failure(dos::kFileExists)},
      {"FILE", RequestStatus::failure(dos::kFileExists)},
      {"MISSING\\DAY", RequestStatus::failure(dos::kPathNotFound)},
  };
  for (const auto& c : cases) {
    const RequestStatus made = fs.makeDirectory(dir.file(c.name));
    EXPECT_EQ(made, c.expected) << c.name;
    EXPECT_FALSE(made.words().empty()) << c.name;
  }
  EXPECT_EQ(dir.read("FILE"), "") << "the file under the name is left as it was";
  EXPECT_EQ(GetFileAttributesW(path(L"FILE").c_str()) & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

// A relative name is made full from the current directory, in the names' own code page, with
// nothing looked up: the name need not exist.
TEST_F(WindowsFileSystemTest, MakesARelativeNameFullFromTheCurrentDirectory) {
  ASSERT_EQ(GetOEMCP(), 437u) << "the bytes below are code page 437's";
  EXPECT_EQ(fs.directorySeparator(), '\\');
  wchar_t previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  ASSERT_TRUE(fs.changeDirectory(dir.path()).ok());
  std::string full;
  const RequestStatus made = fs.fullName("KEPT\\\x90T\x90.TIC", full);
  SetCurrentDirectoryW(previous);
  ASSERT_TRUE(made.ok()) << made.words();
  EXPECT_EQ(full, dir.path() + "\\KEPT\\\x90T\x90.TIC");
  ASSERT_TRUE(fs.fullName("C:\\QUEUE\\KEPT", full).ok());
  EXPECT_EQ(full, "C:\\QUEUE\\KEPT") << "a full name stays as it is";
}

TEST_F(WindowsFileSystemTest, ChangesTheCurrentDirectory) {
  wchar_t previous[MAX_PATH];
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  dir.makeDirectory("QUEUE");
  dir.write("QUEUE/Q-1.OUT", "FILE A.TIC\r\n");
  EXPECT_EQ(fs.changeDirectory(dir.file("MISSING")), RequestStatus::failure(dos::kPathNotFound));
  ASSERT_TRUE(fs.changeDirectory(dir.file("QUEUE")).ok());
  std::uint8_t attributes = 0xFF;
  EXPECT_TRUE(fs.attributes("Q-1.OUT", attributes).ok());
  SetCurrentDirectoryW(previous);
}

}  // namespace
}  // namespace tiksweep
