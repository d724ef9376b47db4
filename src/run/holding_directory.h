// The holding directory of a run that moves its orphans instead of deleting them: checked, and
// proven to take a move as every move of the run will make it, before the queue is touched, so
// that a run that cannot keep what it removes removes nothing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tiksweep {

class FileSystem;
class System;

// What a run needs of its holding directory, or why it cannot have it.
struct HoldingPlace {
  // The run's dated directory in the holding directory (DIR/2026-12-25), its full name.
  std::string dated;
  // The line that tells the operator why the run is refused; empty when it may start.
  std::string refusal;
};

// The scratch file the proof moves: named like neither a TIC file nor a queue file, so that
// no run (this one, or another beside it) can take it for one, and told apart by the process.
std::string trialFileName(System& system);

// Checks the holding directory (a full name) against the queue directory, the current one: it
// must be a directory other than the queue directory, on the same device; makes the day's
// directory in it (named by the local date) when it is missing; and moves a scratch file of
// the queue directory there and removes it. A dry run only checks, and makes and moves nothing.
HoldingPlace prepareHolding(FileSystem& fileSystem, System& system, std::string_view holding,
                            bool dryRun);

}  // namespace tiksweep
