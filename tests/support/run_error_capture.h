// Catching the stop a step makes, for tests of the steps that end the run.
#pragma once

#include <functional>

#include "console/source_location.h"

namespace tiksweep::testing {

// The error number a step stopped the run with; 0 when it returned.
int stopOf(const std::function<void()>& step);

// Expects step, handed a place in the test, to stop with errorNumber and to name that place
// (the caller's place, not one inside the step).
void expectStopAt(int errorNumber, const std::function<void(SourceLocation)>& step);

}  // namespace tiksweep::testing
