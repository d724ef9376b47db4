// The TIC sweep: loads the keep list back from the keep-list file, lists the TIC files and
// deletes every one whose 12-byte slot equals no keep-list slot.
//
// A keep list that could not be loaded whole never drives a deletion: the run stops with the
// file services' code before any TIC file is counted. With no kept name at all the keep list is
// empty and every listed TIC file is unmatched.
#pragma once

#include <string_view>

#include "run/run_state.h"

namespace tiksweep {

inline constexpr std::string_view kTicPattern = "*.TIC";


}  // namespace tiksweep
