// The fixtures make their files a moment before the run, far younger than the minimum age a
// run keeps by default; a run that is to delete any of them is told to keep no minimum age.
#pragma once

#include "run/run_state.h"

namespace tiksweep::testing {

inline ::tiksweep::RunOptions noMinimumAge(::tiksweep::RunOptions options = {}) {
  options.minimumAgeSeconds = 0;
  return options;
}

}  // namespace tiksweep::testing
