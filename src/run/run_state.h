// The run's variables and the two phases the run driver calls.
//
// RunState lives from the start of the program to its end; its counters start at 0 and its
// lists empty. RunContext hands a phase the subsystems it works through.
#pragma once

#include <cstdint>

#include "run/name_list.h"

namespace tiksweep {

class Console;
class OpenFileTable;
class FileServiceState;

struct RunState {
  NameList directoryListing;
  NameList keepList;
  std::int16_t queueCount = 0;
  std::int16_t keptCount = 0;
  std::int16_t ticCount = 0;
  std::int16_t deletedCount = 0;
};

struct RunContext {
  Console& console;
  OpenFileTable& files;
  FileServiceState& services;
  RunState& state;
};

enum class QueueOutcome { emptyQueue, scanned };
enum class SweepOutcome { noTicFiles, swept };

// Creates the keep-list file, counts, lists and scans the queue files (see queue_phase.cpp).
QueueOutcome queuePhase(RunContext& run);
// Loads the keep list, lists the TIC files and deletes the unmatched ones (see tic_sweep.cpp).
SweepOutcome ticSweep(RunContext& run);

}  // namespace tiksweep
