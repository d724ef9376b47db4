// When a file changed, as the run judges it: by its data time or its status time, whichever
// is later, leaving out a time no true clock can have given.
#pragma once

#include "platform/file_system.h"
#include "platform/name_slot.h"
#include "run/run_state.h"

namespace tiksweep {

// Whether the file slot names changed at or after moment. A time more than a day after the
// run's start cannot be true, so it does not count; the other time then decides. A file that
// is gone has not changed; one whose times cannot be read stops the run, since it might have.
bool changedAtOrAfter(RunContext& run, const NameSlot& slot, const FileTime& moment);

}  // namespace tiksweep
