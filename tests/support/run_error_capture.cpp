/*
 * Runs a step and checks the RunError it throws; exceptions of other types pass through to the
 * test.
 */
#include "support/run_error_capture.h"

#include <gtest/gtest.h>

#include "console/run_error.h"

namespace tiksweep::testing {

int stopOf(const std::function<void()>& step) {
  try {
    step();
  } catch (const RunError& e) {
    return e.errorNumber();
  }
  return 0;
}

void expectStopAt(int errorNumber, const std::function<void(SourceLocation)>& step) {
  // Taken here and handed on, so a step that reports a place of its own fails the comparison
  // below.
  const auto where = SourceLocation::current();
  try {
    step(where);
    ADD_FAILURE() << "the step returned";
  } catch (const RunError& e) {
    EXPECT_EQ(e.errorNumber(), errorNumber);
    EXPECT_EQ(e.location().segment, Location::of(where).segment);
    EXPECT_EQ(e.location().offset, Location::of(where).offset);
  }
}

}  // namespace tiksweep::testing
