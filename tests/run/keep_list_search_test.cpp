// The keep-list search finds the first equal slot in the order the slots were appended, in
// both of its forms.
#include "run/keep_list_search.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace tiksweep::testing {
namespace {

using Form = KeepListSearch::Form;

// Each text holds 12 bytes, which become the slot as they are.
std::vector<NameSlot> slotsOf(const std::vector<std::string>& texts) {
  std::vector<NameSlot> slots;
  for (const std::string& text : texts) slots.push_back(NameSlot::of(text));
  return slots;
}

NameSlot slot(const std::string& text) { return NameSlot::of(text); }

class KeepListSearchForm : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    if (GetParam() == Form::wide && !KeepListSearch::wideFormRuns())
      GTEST_SKIP() << "this processor has no AVX2: only the scalar form runs here";
  }

  KeepListSearch searchOf(const std::vector<std::string>& slots) const {
    KeepListSearch search(GetParam());
    search.append(slotsOf(slots));
    return search;
  }
};

const std::string kZeroSlot(12, '\0');

// Slot numbers that a scan could get wrong: the first, either side of a round of heads, the
// last; a slot that agrees in its first 8 bytes only, or in its last 4 only, is not equal; a
// slot of twelve zero bytes is found only where it was put, not in the heads that fill up the
// last round.
TEST_P(KeepListSearchForm, FindsTheFirstEqualSlotByNumber) {
  std::vector<std::string> slots;
  for (int k = 1; k <= 130; ++k) {
    std::string name = "N" + std::to_string(k) + ".TIC";
    slots.push_back(name + std::string(12 - name.size(), ' '));
  }
  slots[0] = "FIRST   .TIC";
  slots[63] = "EDGE    .TIC";  // slot 64
  slots[64] = "EDGE    .TIC";  // slot 65, the same name again
  slots[65] = "TWICE   .TIC";  // slot 66
  slots[99] = "HEADONLY.TIX";  // slot 100: the head of HEADONLY.TIC
  slots[100] = "TAILONLY.TIC";  // slot 101: the last 4 bytes of HEADONLY.TIC
  slots[110] = "TWICE   .TIC";  // slot 111
  slots[129] = "LAST    .TIC";  // slot 130
  const KeepListSearch search = searchOf(slots);
  EXPECT_EQ(search.count(), 130);
  struct Case {
    std::string slot;
    int expected;
  };
  const Case cases[] = {
      {"FIRST   .TIC", 1},   {"EDGE    .TIC", 64},  {"TWICE   .TIC", 66},
      {"N67.TIC     ", 67},  {"LAST    .TIC", 130}, {"HEADONLY.TIC", 0},
      {"HEADONLY.TIX", 100}, {"TAILONLY.TIC", 101}, {"first   .TIC", 0},
      {"LAST    .TI ", 0},   {kZeroSlot, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(search.firstEqual(slot(c.slot)), c.expected) << c.slot;

  slots[4] = kZeroSlot;
  EXPECT_EQ(searchOf(slots).firstEqual(slot(kZeroSlot)), 5);
}

TEST_P(KeepListSearchForm, HoldingNoSlotFindsNone) {
  const KeepListSearch search(GetParam());
  EXPECT_EQ(search.count(), 0);
  EXPECT_EQ(search.firstEqual(slot("A.TIC       ")), 0);
  EXPECT_EQ(search.firstEqual(slot(kZeroSlot)), 0);
}

// Slots appended after the first block come after it in the order, and so number on from it.
TEST_P(KeepListSearchForm, SlotsAppendedLaterComeAfterTheLoadedOnes) {
  KeepListSearch search(GetParam());
  std::vector<std::string> loaded(63, "LOADED  .TIC");
  loaded.push_back("BOTH    .TIC");
  search.append(slotsOf(loaded));
  const std::vector<NameSlot> later = slotsOf({"NEW1    .TIC", "BOTH    .TIC", "NEW2    .TIC"});
  search.append(std::span(later).first(1));
  search.append(std::span(later).subspan(1));
  EXPECT_EQ(search.count(), 67);
  EXPECT_EQ(search.firstEqual(slot("NEW1    .TIC")), 65);
  EXPECT_EQ(search.firstEqual(slot("NEW2    .TIC")), 67);
  EXPECT_EQ(search.firstEqual(slot("BOTH    .TIC")), 64);
  EXPECT_EQ(search.firstEqual(slot("LOADED  .TIC")), 1);
}

// Random keep lists of 0 to 5,461 slots, built around a sought slot: every other slot differs
// from it in at least one byte the generator chose, many in a single byte of the first 8, a few
// in a single byte of the last 4; many other slots come twice; the sought slot is put in none,
// one or several places. The answer is the first place it was put; both forms must give it.
TEST(KeepListSearch, BothFormsFindTheFirstPlaceOfTheSoughtSlotInRandomLists) {
  std::mt19937 random(20261222);
  auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const bool wide = KeepListSearch::wideFormRuns();
  const int sizes[] = {0, 1, 2, 63, 64, 65, 127, 128, 129, 5460, 5461};
  for (int round = 0; round < 600; ++round) {
    const int count = round < 11 * 4 ? sizes[round / 4] : 1 + below(5461);
    // Few letters, so that slots share bytes; now and then the sought slot is twelve zero
    // bytes, which the heads that fill up the last round look like.
    std::string sought(12, '\0');
    if (below(8) != 0)
      for (char& c : sought) c = "AB.T"[below(4)];
    std::vector<std::string> slots;
    for (int k = 0; k < count; ++k) {
      const int kind = below(200);
      if (k > 0 && kind < 50) {
        slots.push_back(slots[below(k)]);  // a duplicate of another slot
        continue;
      }
      std::string slot = kind < 150 ? std::string(12, "AB.T\0"[below(5)]) : sought;
      // A slot that differs in its last 4 bytes alone makes a whole round be looked at.
      const int position = kind == 199 ? 8 + below(4) : kind < 150 ? below(12) : below(8);
      slot[position] = static_cast<char>(sought[position] ^ (1 + below(255)));
      slots.push_back(slot);
    }
    int expected = 0;
    const int placed = count == 0 ? 0 : below(4);
    for (int p = 0; p < placed; ++p) {
      const int k = p == 0 && below(3) == 0 ? (below(2) == 0 ? 0 : count - 1) : below(count);
      slots[k] = sought;
      if (expected == 0 || k + 1 < expected) expected = k + 1;
    }
    // The list comes in two appends, as a loaded list with slots appended later.
    const std::vector<NameSlot> block = slotsOf(slots);
    const std::size_t split = count == 0 ? 0 : static_cast<std::size_t>(below(count + 1));
    KeepListSearch scalar(Form::scalar);
    scalar.append(std::span(block).first(split));
    scalar.append(std::span(block).subspan(split));
    ASSERT_EQ(scalar.firstEqual(slot(sought)), expected) << "round " << round << ", count " << count;
    if (!wide) continue;
    KeepListSearch wideSearch(Form::wide);
    wideSearch.append(std::span(block).first(split));
    wideSearch.append(std::span(block).subspan(split));
    ASSERT_EQ(wideSearch.firstEqual(slot(sought)), expected)
        << "round " << round << ", count " << count;
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, KeepListSearchForm, ::testing::Values(Form::scalar, Form::wide),
                         [](const ::testing::TestParamInfo<Form>& info) {
                           return info.param == Form::wide ? "wide" : "scalar";
                         });

}  // namespace
}  // namespace tiksweep::testing
