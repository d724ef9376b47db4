/*
 * Checks the fixed slot of twelve bytes that holds a file name padded with spaces. carries tells
 * beforehand whether a name would survive the trip through a slot, while of takes any name and
 * cuts or pads it.
 */
#include "platform/name_slot.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "support/fake_file_system.h"

namespace tiksweep {
namespace {

using namespace std::string_literals;

TEST(NameSlot, CarriesOnlyNamesItGivesBackFaithfully) {
  // A trailing space is refused because it would be lost with the fill. Literals are split after
  // an escape such as \x01 because a following B would be read as another hex digit, and the s
  // suffix keeps a NUL inside the string.
  const std::pair<std::string, bool> cases[] = {
      {"ABCDEFGH.TIC", true},
      {".TIC", true},
      {"A", true},
      {"\x80\xFF\x7F.TIC", true},
      {"", false},
      {"ABCDEFGHI.TIC", false},
      {"A.TIC ", false},
      {"A B.TIC", true},
      {"A\tB.TIC", false},
      {"A\x1F", false},
      // Eight to twelve bytes are looked at eight at a time, the first eight and the last
      // eight: a control byte anywhere is seen, beside high bytes too.
      {"ABCDEFGH", true},
      {"\x01" "BCDEFGH", false},
      {"ABCDEFG\x1F", false},
      {"ABC\0EFGH"s, false},
      {"ABCDEFGH.TI\x01", false},
      {"ABCDEFGH\x1F.TI", false},
      {"ABCDEFG\x80\x1F" "TIC", false},
      {"\x80\x80\x80\x80\x80\x80\x80\x80\x80", true},
      {"ABCDEFGH.\xFF\xFF\x20", false},
      {"ABCDEFGH.\xFF\x20\xFF", true},
  };
  for (const auto& [name, carried] : cases)
    EXPECT_EQ(NameSlot::carries(name), carried) << ::testing::PrintToString(name);
}

TEST(NameSlot, HoldsTwelveBytesAndGivesItsNameWithoutTheFill) {
  EXPECT_EQ(NameSlot::of("A.TIC").text(), "A.TIC       ");
  EXPECT_EQ(NameSlot::of("A.TIC").name(), "A.TIC");
  EXPECT_EQ(NameSlot::of("ABCDEFGHIJKLMN").text(), "ABCDEFGHIJKL");
  EXPECT_EQ(NameSlot::of("A B").name(), "A B");
  EXPECT_EQ(NameSlot::of("").name(), "");
  EXPECT_EQ(NameSlot::withoutFill("Q-1.OUT   "), "Q-1.OUT");
  EXPECT_EQ(NameSlot::withoutFill("    "), "");

  EXPECT_TRUE(NameSlot().unwritten());
  EXPECT_EQ(NameSlot().text(), std::string(12, '\0'));
  EXPECT_FALSE(NameSlot::of("").unwritten()) << "twelve spaces are written";
  EXPECT_FALSE(NameSlot::of("\0"s).unwritten());
  // Only the twelfth byte differs from zero, so unwritten has to look at the whole slot.
  EXPECT_FALSE(NameSlot::of("\0\0\0\0\0\0\0\0\0\0\0A"s).unwritten());

  // The fill makes both the same twelve bytes. The pair that ends in C and X differs only in the
  // last byte.
  EXPECT_EQ(NameSlot::of("A.TIC"), NameSlot::of("A.TIC  "));
  EXPECT_FALSE(NameSlot::of("A.TIC") == NameSlot::of("a.tic"));
  EXPECT_FALSE(NameSlot::of("ABCDEFGH.TIC") == NameSlot::of("ABCDEFGH.TIX"));
}

TEST(NameSlot, IsSpeltAsTheListingSpellsIt) {
  testing::FakeFileSystem exact;
  EXPECT_EQ(NameSlot::of("5a1b.tic").asListedBy(exact).text(), "5a1b.tic    ");
  testing::FakeFileSystem folding;
  // A system that ignores letter case lists names in upper case, so the slot must be folded to
  // compare equal.
  folding.setIgnoresLetterCase(true);
  EXPECT_EQ(NameSlot::of("5a1b.tic").asListedBy(folding).text(), "5A1B.TIC    ");
}

}  // namespace
}  // namespace tiksweep
