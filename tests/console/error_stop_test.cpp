/*
 * Pins down what a run shows and does when it stops on a run error: the exact report text first,
 * then the whole stop against a fake terminal. errorReport turns an error number and a location
 * into bytes, and errorStop sends that report through a Console, asks for a key if someone can
 * answer, and returns 1. The terminal records output and events, and AnsiScreen replays the output
 * so that rows, cursor and colours can be checked. Each test sets the terminal up before building
 * its Console.
 */
#include "console/error_stop.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "console/console.h"
#include "console/sequential_files.h"
#include "support/ansi_screen.h"
#include "support/fake_file_system.h"
#include "support/fake_terminal.h"

namespace tiksweep {
namespace {

using testing::AnsiScreen;
using testing::FakeTerminal;

TEST(ErrorReport, IsOneLineBetweenTwoLineEndsWithTheLocationInUpperCaseHex) {
  EXPECT_EQ(errorReport(RunError(53, Location{0x1A2B, 0x00FF})),
            "\r\nFile not found in module TIKSWEEP at address 1A2B:00FF\r\n");
  // Both halves of the address are padded to four digits, so 0 and 7 give 0000:0007.
  EXPECT_EQ(errorReport(RunError(5, Location{0, 7})),
            "\r\nIllegal function call in module TIKSWEEP at address 0000:0007\r\n");
  EXPECT_EQ(errorReport(RunError(61, Location{0xFFFF, 0xABCD})),
            "\r\nDisk full in module TIKSWEEP at address FFFF:ABCD\r\n");
}

TEST(ErrorReport, NumbersWithoutTextAreUnprintable) {
  // 6 and 8 are gaps between numbers that do have a text, so a lookup must match exactly and not
  // take a neighbour.
  for (const int number : {0, 1, 2, 6, 8, 77, 254, 255, 256})
    EXPECT_EQ(messageText(number), "Unprintable error") << number;
  EXPECT_EQ(errorReport(RunError(1, Location{0x0001, 0x0002})),
            "\r\nUnprintable error in module TIKSWEEP at address 0001:0002\r\n");
  EXPECT_EQ(messageText(7), "Out of memory");
  EXPECT_EQ(messageText(9), "Subscript out of range");
  EXPECT_EQ(messageText(70), "Permission denied");
  EXPECT_EQ(messageText(72), "Disk-media error");
  EXPECT_EQ(messageText(75), "Path/File access error");
  EXPECT_EQ(messageText(76), "Path not found");
}

TEST(ErrorReport, TheLocationIsTheCallersFileAndLine) {
  // Captured once, so that the line compared below is the very one the location was made from.
  const SourceLocation here = SourceLocation::current();
  const Location location = Location::of(here);
  EXPECT_EQ(location.offset, here.line());
  EXPECT_EQ(location.segment, sourceFileNumber("error_stop_test.cpp"))
      << "the segment depends on the file's name alone, not on where it was built";
}

TEST(ErrorReport, TheFileNumberIsTheSameWhateverPathAndSeparatorNameTheFile) {
  // FNV-1a of "queue_phase.cpp", folded to 16 bits, worked out apart from the program.
  constexpr std::uint16_t kQueuePhase = 0x6914;
  // Both separators count on every platform, even mixed in one path, and only the name after the
  // last one is hashed.
  for (const char* path : {"queue_phase.cpp", "/home/builder/tiksweep/src/run/queue_phase.cpp",
                           "C:\\build\\src\\run\\queue_phase.cpp", "D:/src\\run/queue_phase.cpp",
                           "src\\run\\queue_phase.cpp"})
    EXPECT_EQ(sourceFileNumber(path), kQueuePhase) << path;
  EXPECT_NE(sourceFileNumber("C:\\src\\run\\tic_sweep.cpp"), kQueuePhase);
}

// files is initialised from fileSystem, and members are built in declaration order, so fileSystem
// must stay above it.
class ErrorStop : public ::testing::Test {
 protected:
  testing::FakeFileSystem fileSystem;
  OpenFileTable files{fileSystem};
  FakeTerminal terminal;
};

TEST_F(ErrorStop, RedirectedOutputGetsTheReportBytesAndNoWait) {
  terminal.outputTty = false;
  Console console(terminal);
  consoleWrite(console, "The Queue is Empty", LineEnd::after);
  const RunError failure(70, Location{0x0102, 0x0304});
  EXPECT_EQ(errorStop(console, files, failure), 1);
  // The report brings its own leading line end, so an empty line separates it from text that had
  // already ended its line.
  EXPECT_EQ(terminal.output, "The Queue is Empty\r\n" + errorReport(failure));
  EXPECT_EQ(terminal.count("wait"), 0);
  EXPECT_EQ(terminal.count("pause"), 0);
  EXPECT_EQ(terminal.output.find('\x1b'), std::string::npos);
}

TEST_F(ErrorStop, RedirectedInputAtTheScreenShowsTheReportAndDoesNotWait) {
  terminal.inputTty = false;
  Console console(terminal);
  consoleSetColors(console, 15, 1);
  consoleClear(console);
  consoleWrite(console, "banner", LineEnd::after);
  EXPECT_EQ(errorStop(console, files, RunError(53, Location{0xBEEF, 0x0042})), 1);
  EXPECT_EQ(terminal.count("wait"), 0);
  AnsiScreen screen(80, 25);
  screen.feed(terminal.output);
  EXPECT_TRUE(screen.unexpected().empty());
  // The banner's line end puts the cursor on row 2, the report's leading one moves it to row 3,
  // and the trailing one leaves it on row 4.
  EXPECT_EQ(testing::rowText(screen.cells(), 3, 1, 54),
            "File not found in module TIKSWEEP at address BEEF:0042")
      << "after a line end the report leaves one empty line";
  EXPECT_EQ(screen.cursorRow(), 4);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.cursorVisible());
  EXPECT_EQ(terminal.count("restore"), 1);
  // cells() counts from 0, so this is row 3, column 1. Background 1 comes back as 4 because ANSI
  // colour numbers swap the red and blue bits.
  EXPECT_EQ(screen.cells()[2][0].background, 4) << "in the colours of the run";
}

TEST_F(ErrorStop, AtTheTerminalItWaitsForOneFreshKey) {
  // Keys typed ahead of the stop; they must not answer the prompt.
  terminal.typedKeys = 3;
  Console console(terminal);
  consoleSetColors(console, 15, 1);
  consoleClear(console);
  consoleMoveTo(console, 12, 21);
  consoleWrite(console, "Keeping TIC File ", LineEnd::none);
  EXPECT_EQ(errorStop(console, files, RunError(62, Location{0x00AA, 0x0010})), 1);

  // The prompt is on the screen before the pause; the typed keys are dropped before the wait.
  std::vector<std::string> order;
  // Runs of writes are folded into one entry, so the check holds however many pieces the output is
  // sent in.
  for (const std::string& event : terminal.events)
    if (event != "write" || order.empty() || order.back() != "write") order.push_back(event);
  EXPECT_EQ(order, (std::vector<std::string>{"enter", "write", "pause", "discard", "wait", "write",
                                             "restore"}));
  EXPECT_EQ(terminal.keysDiscarded, 3);

  AnsiScreen screen(80, 25);
  screen.feed(terminal.output);
  EXPECT_EQ(testing::rowText(screen.cells(), 12, 21, 37), "Keeping TIC File ");
  // The report's first line end only finishes row 12, where the cursor stood behind text. Its last
  // one and the prompt's own leave row 14 empty and put the prompt on row 15.
  EXPECT_EQ(testing::rowText(screen.cells(), 13, 1, 62),
            "Input past end of file in module TIKSWEEP at address 00AA:0010");
  EXPECT_EQ(testing::rowText(screen.cells(), 14), std::string(80, ' '));
  EXPECT_EQ(testing::rowText(screen.cells(), 15, 1, 32), "Hit any key to return to system ");
  EXPECT_EQ(screen.cursorRow(), 16);
  EXPECT_EQ(screen.cursorColumn(), 1);
  EXPECT_TRUE(screen.cursorVisible());
}

TEST_F(ErrorStop, AReportAtTheBottomScrollsTheAreaLikeAnyLineEnd) {
  terminal.inputTty = false;
  Console console(terminal);
  consoleSetColors(console, 15, 1);
  consoleClear(console);
  consoleWrite(console, "top line", LineEnd::none);
  consoleMoveTo(console, 25, 1);
  consoleWrite(console, "bottom", LineEnd::none);
  errorStop(console, files, RunError(5, Location{1, 2}));
  AnsiScreen screen(80, 25);
  screen.feed(terminal.output);
  // The console's own picture of the screen must match what the bytes draw, or later output would
  // build on a wrong state.
  EXPECT_TRUE(testing::differences(screen.cells(), console.screen()).empty());
  EXPECT_EQ(testing::rowText(screen.cells(), 25, 1, 6), "bottom") << "the bottom row stays";
  // The report ends on row 23 with the cursor on row 24: its trailing line end scrolled the rows
  // above the bottom one.
  EXPECT_EQ(testing::rowText(screen.cells(), 23, 1, 21), "Illegal function call");
  EXPECT_EQ(screen.cursorRow(), 24);
}

TEST_F(ErrorStop, ATerminalWithoutTheScreenGetsThePlainReportAndStillWaits) {
  // Smaller than the 80 by 25 screen, so the output goes out as a plain stream.
  terminal.windowSize = {60, 20};
  Console console(terminal);
  consoleWrite(console, "The Queue is Empty", LineEnd::after);
  errorStop(console, files, RunError(25, Location{0x0C0D, 0x0E0F}));
  EXPECT_EQ(terminal.output, "The Queue is Empty\r\n" +
                                 errorReport(RunError(25, Location{0x0C0D, 0x0E0F})) +
                                 "\r\nHit any key to return to system\r\n");
  EXPECT_EQ(terminal.count("wait"), 1);
  EXPECT_EQ(terminal.count("restore"), 1);
}

// A run in the background of the terminal's shell does not own the keyboard: reading it would
// stop the process, and the key would belong to whatever runs in the foreground.
TEST_F(ErrorStop, InTheBackgroundItDoesNotWait) {
  terminal.foreground = false;
  Console console(terminal);
  errorStop(console, files, RunError(53, Location{1, 2}));
  // Comparing the whole output also rules out the prompt and any escape sequence.
  EXPECT_EQ(terminal.output, errorReport(RunError(53, Location{1, 2})));
  EXPECT_EQ(terminal.count("wait") + terminal.count("pause") + terminal.count("discard"), 0);
}

// A console nobody sees (a run of the Task Scheduler, a terminal this process does not hold)
// gets the same report, and the stop ends at once: a wait there would last for ever and keep
// the scheduler from starting the next run.
TEST_F(ErrorStop, WhereNobodyCanAnswerItDoesNotWait) {
  for (const Console::Route route : {Console::Route::screen, Console::Route::terminalStream}) {
    FakeTerminal unseen;
    unseen.answerable = false;
    // Keys are waiting, so a discard would show in keysDiscarded.
    unseen.typedKeys = 2;
    if (route == Console::Route::terminalStream) unseen.windowSize = {60, 20};
    Console console(unseen);
    // Without this check a wrong setup could test the same route twice and still pass.
    ASSERT_EQ(console.route(), route);
    EXPECT_EQ(errorStop(console, files, RunError(70, Location{0x0102, 0x0304})), 1);
    EXPECT_EQ(unseen.count("wait") + unseen.count("pause") + unseen.count("discard"), 0);
    EXPECT_EQ(unseen.output.find("Hit any key"), std::string::npos);
    EXPECT_EQ(unseen.keysDiscarded, 0) << "keys meant for someone else stay where they are";
    // Skipping the wait must not skip giving the terminal back.
    EXPECT_EQ(unseen.count("restore"), 1);
  }
}

}  // namespace
}  // namespace tiksweep
