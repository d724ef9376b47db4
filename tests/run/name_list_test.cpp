#include "run/name_list.h"

#include <gtest/gtest.h>

#include <string>

#include "console/run_error.h"

namespace tiksweep {
namespace {

// A list that grows a slot at a time keeps every slot it had, wherever its storage moves, up to
// the limit of 5,461 slots, and no further.
TEST(NameList, GrowsASlotAtATimeUpToTheLimit) {
  NameList list;
  list.size(2, "names");
  list.append(NameSlot::of("A.TIC"), "names");
  for (int i = 4; i <= kMaxListCount; ++i) list.append(NameSlot::of("N" + std::to_string(i)), "names");
  EXPECT_EQ(list.count(), kMaxListCount);
  EXPECT_EQ(list.slot(1).text(), std::string(12, '\0')) << "sized slots stay zero";
  EXPECT_EQ(list.slot(3).text(), "A.TIC       ");
  EXPECT_EQ(list.slot(4).text(), "N4          ");
  EXPECT_EQ(list.slot(kMaxListCount).text(), "N5461       ");
  try {
    list.append(NameSlot::of("ONE.MORE"), "kept names");
    ADD_FAILURE() << "a slot past the limit was taken";
  } catch (const RunError& stop) {
    EXPECT_EQ(stop.errorNumber(), 9);
    EXPECT_EQ(stop.reason(), "more than 5,461 kept names");
  }
  EXPECT_EQ(list.count(), kMaxListCount);
  NameList empty;
  empty.append(NameSlot::of("FIRST.TIC"), "names");
  EXPECT_EQ(empty.count(), 1);
  EXPECT_EQ(empty.slot(1).text(), "FIRST.TIC   ");
}

}  // namespace
}  // namespace tiksweep
