// Which names Windows can address, and upper case in the bytes of a code page.
#include "platform/windows_names.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tiksweep {
namespace {

TEST(WindowsNames, OnlyANameThatReachesItsOwnEntryIsAddressable) {
  for (const std::wstring name :
       {L"A.TIC", L"5A1B0001.TIC", L"Q-0001.OUT", L"Q-1", L"Tiksweep.$$$", L" LEAD.TIC",
        L"INNER .TIC", L"A..B", L"CONSOLE.TIC", L"NULL", L"COM10.TIC", L"COM0", L"LPT.TIC",
        L"XCON.TIC", L"AUXX", L"CON-1.TIC", L"\u00C9T\u00C9.TIC", L"+,;=[].TIC"})
    EXPECT_TRUE(windowsCanAddress(name)) << testing::PrintToString(name);
  for (const std::wstring name :
       {L"", L"..\\X.TIC", L"SUB\\X.TIC", L"SUB/X.TIC", L"z:KEEP.TIC", L"KEEP.TIC:STREAM",
        L"Q-X.", L"A.TIC.", L"A.TIC ", L"...", L"A\"B.TIC", L"A*B.TIC", L"A?B.TIC", L"A<B.TIC",
        L"A>B.TIC", L"A|B.TIC", L"A\u0001B.TIC", L"TAB\tX.TIC", L"\u001F", L"CON", L"con.tic",
        L"Con.Tic.Bak", L"CON .TIC", L"PRN.TIC", L"aux", L"NUL.TIC", L"COM1.TIC", L"com9",
        L"LPT1.X", L"lpt9.tic", L"COM\u00B9.TIC", L"LPT\u00B2", L"lpt\u00B3.tic", L"CONIN$",
        L"conout$.tic"})
    EXPECT_FALSE(windowsCanAddress(name)) << testing::PrintToString(name);
}

// The stop for a queue file so named tells the operator which of these it is.
TEST(WindowsNames, SaysWhyANameCannotBeAddressed) {
  struct Refusal {
    std::wstring name;
    std::string_view why;
  };
  const Refusal kRefusals[] = {
      {L"Q-X.", "a name ending in a dot or a space"},
      {L"A.TIC ", "a name ending in a dot or a space"},
      {L"...", "a name ending in a dot or a space"},
      {L"Q-z:X", "a character Windows does not allow in a name"},
      {L"Q-A|B.1", "a character Windows does not allow in a name"},
      {L"..\\X.TIC", "a character Windows does not allow in a name"},
      {L"SUB/X.TIC", "a character Windows does not allow in a name"},
      {L"A\u0001B.TIC", "a character Windows does not allow in a name"},
      {L"CON.TIC", "a name Windows keeps for a device"},
      {L"lpt\u00B3.tic", "a name Windows keeps for a device"},
      {L"", "an empty name"},
      {L"Q-1", ""},
  };
  for (const Refusal& c : kRefusals)
    EXPECT_EQ(whyWindowsCannotAddress(c.name), c.why) << testing::PrintToString(c.name);
}

struct Folding {
  std::string bytes;
  std::string upper;
};

void expectUpperCase(unsigned codePage, std::initializer_list<Folding> cases) {
  const CodePageLetterCase letterCase(codePage);
  for (const Folding& c : cases) {
    std::string bytes = c.bytes;
    letterCase.upperCase(bytes);
    EXPECT_EQ(bytes, c.upper) << "code page " << codePage << ": " << testing::PrintToString(c.bytes);
  }
}

TEST(WindowsNames, UpperCaseGoesBeyondAsciiWhereTheCodePageCarriesIt) {
  expectUpperCase(437, {
      {"abc.tic", "ABC.TIC"},
      {"5a1B0001.Tic", "5A1B0001.TIC"},
      {"\x81" "ber.tic", "\x9A" "BER.TIC"},  // über
      {"caf\x82.tic", "CAF\x90.TIC"},        // café
      {"\x84", "\x8E"},                      // ä
      {"\x85", "\x85"},                      // à: code page 437 has no À
      {"\x98", "\x98"},                      // ÿ: nor Ÿ
      {"\xE1", "\xE1"},                      // ß is its own upper case
      {"\xE5", "\xE4"},                      // σ, Σ
      {"\xE0", "\xE0"},                      // α: no Α
      {"\x9A\x90\x8E", "\x9A\x90\x8E"},      // already upper case
      {"Q-1 .$$$~!", "Q-1 .$$$~!"},
      {std::string("a\0b", 3), std::string("A\0B", 3)},
  });
  expectUpperCase(850, {
      {"\x85" ".tic", "\xB7" ".TIC"},  // à, À
      {"\x81\x82", "\x9A\x90"},
      {"\x98", "\x98"},  // ÿ: no Ÿ here either
  });
}

TEST(WindowsNames, UpperCaseKeepsCharactersOfSeveralBytesWhole) {
  expectUpperCase(CP_UTF8, {
      {"\xC3\xBC" "ber.tic", "\xC3\x9C" "BER.TIC"},  // über
      {"\xC3\xA0", "\xC3\x80"},                      // à, À
      {"x\xC3", "X\xC3"},                            // a character cut short stays as it is
      {"\x80z\xFF", "\x80Z\xFF"},                    // no UTF-8: stays as it is
  });
  // Shift JIS: the second byte of a double-byte character may look like an ASCII letter.
  expectUpperCase(932, {
      {"\x83" "b", "\x83" "b"},        // ッ
      {"\x82\x81" "a", "\x82\x60" "A"},  // full-width a, A
      {"\xB1" "a", "\xB1" "A"},         // a half-width katakana stands alone
  });
}

}  // namespace
}  // namespace tiksweep
