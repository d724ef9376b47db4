// The Windows terminal with standard output redirected: to a file, and to NUL, which
// GetFileType alone would take for a console.
#include "platform/windows_terminal.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "support/scratch_dir.h"

namespace tiksweep {
namespace {

using testing::ScratchDir;

// Standard output handed to handle for the scope, and given back after.
class StandardOutputAs {
 public:
  explicit StandardOutputAs(HANDLE handle) : previous_(GetStdHandle(STD_OUTPUT_HANDLE)) {
    SetStdHandle(STD_OUTPUT_HANDLE, handle);
  }
  ~StandardOutputAs() { SetStdHandle(STD_OUTPUT_HANDLE, previous_); }
  StandardOutputAs(const StandardOutputAs&) = delete;
  StandardOutputAs& operator=(const StandardOutputAs&) = delete;

 private:
  HANDLE previous_;
};

TEST(WindowsTerminal, AFileGetsTheStreamBytesAsTheyAre) {
  ScratchDir dir;
  const std::string path = dir.file("report.txt");
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::string bytes("Keeping TIC File \x90T\x90.TIC\r\nLF\nalone\x1A\0end", 44);
  {
    StandardOutputAs redirected(file);
    WindowsTerminal terminal;
    EXPECT_FALSE(terminal.outputIsTerminal());
    EXPECT_FALSE(terminal.canDrawScreen());
    EXPECT_EQ(terminal.size().columns, 0);
    terminal.enterRunMode("");  // nothing to do for a file
    EXPECT_TRUE(terminal.writeOutput(bytes));
    terminal.restoreMode();
  }
  CloseHandle(file);
  EXPECT_EQ(dir.read("report.txt"), bytes) << "no byte translated, none added";
}

TEST(WindowsTerminal, NulIsNoConsole) {
  const HANDLE nul = CreateFileA("NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(nul, INVALID_HANDLE_VALUE);
  ASSERT_EQ(GetFileType(nul), static_cast<DWORD>(FILE_TYPE_CHAR)) << "the case GetFileType gets wrong";
  {
    StandardOutputAs redirected(nul);
    WindowsTerminal terminal;
    EXPECT_FALSE(terminal.outputIsTerminal());
    EXPECT_TRUE(terminal.writeOutput("The Queue is Empty\r\n"));
  }
  CloseHandle(nul);
}

}  // namespace
}  // namespace tiksweep
