/*
 * Checks FileTime arithmetic on pairs of seconds and nanoseconds, moving a time and measuring the
 * gap between two.
 */
#include <gtest/gtest.h>

#include "platform/file_system.h"

namespace tiksweep {
namespace {

TEST(FileTime, MovesByMillisecondsEitherWayAcrossSeconds) {
  const struct {
    FileTime from;
    std::int64_t milliseconds;
    FileTime to;
  } cases[] = {
      {{100, 0}, 500, {100, 500'000'000}},
      {{100, 700'000'000}, 500, {101, 200'000'000}},
      {{100, 200'000'000}, -500, {99, 700'000'000}},
      {{100, 0}, -1, {99, 999'000'000}},
      {{100, 5}, 2'500, {102, 500'000'005}},
      {{100'000, 999'999'999}, -86'400'000, {13'600, 999'999'999}},
  };
  for (const auto& c : cases) {
    // Nanoseconds stay from 0 to 999,999,999, so one millisecond before {100, 0} borrows a second
    // and gives {99, 999'000'000}.
    EXPECT_EQ(c.from.movedBy(c.milliseconds), c.to) << c.milliseconds;
    EXPECT_EQ(c.to.movedBy(-c.milliseconds), c.from) << c.milliseconds;
  }
}

TEST(FileTime, MillisecondsUntilALaterMomentRoundUp) {
  EXPECT_EQ((FileTime{100, 0}).millisecondsUntil({100, 500'000'000}), 500);
  // The gap is one millisecond and one nanosecond, which rounds up to 2.
  EXPECT_EQ((FileTime{100, 999'000'000}).millisecondsUntil({101, 1}), 2);
  EXPECT_EQ((FileTime{100, 0}).millisecondsUntil({100, 0}), 0);
  EXPECT_EQ((FileTime{101, 0}).millisecondsUntil({100, 0}), 0);
}

}  // namespace
}  // namespace tiksweep
