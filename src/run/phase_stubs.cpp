// Stub: stands in for the queue phase and the TIC sweep until they are merged, so that the run
// driver links and every run takes the empty-queue end.
#include "run/run_state.h"

namespace tiksweep {

QueueOutcome queuePhase(RunContext&) { return QueueOutcome::emptyQueue; }

SweepOutcome ticSweep(RunContext&) { return SweepOutcome::noTicFiles; }

}  // namespace tiksweep
