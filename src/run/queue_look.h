// The look at the queue before the first deletion.
//
// The queue as it is then, against the queue that was scanned: a queue file that was not
// scanned, or one changed since it was, may name a TIC file that the keep list does not hold,
// so it is read as the queue phase reads one, its new names appended to the keep-list file and
// to the loaded keep list (and so to the sweep's search), its words to the net. A queue file
// listed at the start that no read has seen whole is read again once it has settled. Reading
// takes time in which the mailer may change the queue again, so the look is repeated, each
// time for changes not seen yet, until one finds nothing that protects a listed TIC file
// nothing protected before, no file gone at its status or its opening, and no file of the
// start still unread whole: what the mailer does after that is as much out of sight as after
// a look that found nothing.
//
// Stops the run with 67 when the third look still needs another, with 64 when a queue file's
// name cannot be kept, and with 9 for more queue files than a list holds.
#pragma once

#include "run/run_state.h"

namespace tiksweep {

void readChangedQueue(RunContext& run);

}  // namespace tiksweep
