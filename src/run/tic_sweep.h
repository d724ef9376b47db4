// The TIC sweep: loads the keep list back from the keep-list file, lists the TIC files and
// deletes every one whose slot equals no keep-list slot.
//
// A keep list that could not be loaded whole never drives a deletion: the run stops with the
// file services' code before any TIC file is counted. With no kept name at all the keep list is
// empty and every listed TIC file is unmatched. Before the first unmatched TIC file is dealt
// with, the queue is looked at again (queue_look.h); an unmatched file changed less than the
// minimum age before the run started, or since, is spared as too new, and one that another
// program holds in use is left as it is; one whose name leads to no file of its own in the
// directory is passed over.
#pragma once

#include <string_view>

#include "run/run_state.h"

namespace tiksweep {

inline constexpr std::string_view kTicPattern = "*.TIC";

enum class SweepOutcome { noTicFiles, swept };

SweepOutcome ticSweep(RunContext& run);

}  // namespace tiksweep
