// Where names are written in a code page with characters of two bytes (a Windows system whose
// OEM code page is 932, 936, 949 or 950), the second byte of a character may have the value of
// a backslash; it is part of the name, and the whole name must keep its file. Elsewhere that
// byte is a backslash and ends a path.
#include <string>

#include <gtest/gtest.h>

#include "run/run_driver.h"
#include "support/fake_file_system.h"
#include "support/fake_terminal.h"
#include "support/name_slots.h"
#include "support/no_minimum_age.h"

namespace tiksweep::testing {
namespace {

// In Shift-JIS, 0x95 0x5C is one character.
const std::string kSecondByteBackslash = "\x95\x5C";

TEST(DoubleByteNames, ASecondByteWithTheValueOfABackslashStaysInTheNameOnlyAfterALeadByte) {
  for (const bool shiftJis : {false, true}) {
    SCOPED_TRACE(shiftJis ? "Shift-JIS lead bytes" : "no lead bytes");
    FakeFileSystem fs;
    if (shiftJis) {
      fs.setLeadBytes(0x81, 0x9F);
      fs.setLeadBytes(0xE0, 0xFC);
    }
    FakeTerminal terminal;
    terminal.outputTty = terminal.inputTty = false;
    // The first line as the line rule reads it; the second one only the net reads whole.
    fs.addFile("Q-1", "FILE " + kSecondByteBackslash + "0.TIC\r\n" +
                          "SEND\t" + kSecondByteBackslash + "1.TIC\r\n");
    fs.addFile(kSecondByteBackslash + "0.TIC");
    fs.addFile(kSecondByteBackslash + "1.TIC");
    fs.addFile("0.TIC");
    fs.addFile("1.TIC");
    EXPECT_EQ(runProgram(fs, terminal, testing::noMinimumAge()), 0);
    EXPECT_EQ(fs.exists(kSecondByteBackslash + "0.TIC"), shiftJis);
    EXPECT_EQ(fs.exists(kSecondByteBackslash + "1.TIC"), shiftJis);
    EXPECT_EQ(fs.exists("0.TIC"), !shiftJis);
    EXPECT_EQ(fs.exists("1.TIC"), !shiftJis);
    EXPECT_NE(terminal.output.find("Keeping TIC File " + kSecondByteBackslash + "0.TIC\r\n"),
              std::string::npos);
    EXPECT_EQ(fs.contents("Tiksweep.$$$"),
              shiftJis ? padded(kSecondByteBackslash + "0.TIC") +
                             padded("SEND\t" + kSecondByteBackslash + "1.TIC")
                       : padded("0.TIC") + padded("1.TIC"));
  }
}

TEST(DoubleByteNames, ASeparatorAfterACharacterOfTwoBytesStillEndsThePath) {
  FakeFileSystem fs;
  fs.setLeadBytes(0x81, 0x9F);
  fs.setLeadBytes(0xE0, 0xFC);
  FakeTerminal terminal;
  terminal.outputTty = terminal.inputTty = false;
  fs.addFile("Q-1", "FILE C:\\" + kSecondByteBackslash + "\\A.TIC\r\n");
  fs.addFile("A.TIC");
  EXPECT_EQ(runProgram(fs, terminal, testing::noMinimumAge()), 0);
  EXPECT_TRUE(fs.exists("A.TIC"));
  EXPECT_EQ(fs.contents("Tiksweep.$$$"), padded("A.TIC"));
}

}  // namespace
}  // namespace tiksweep::testing
