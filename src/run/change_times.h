// When a file changed, as the run judges it: by its data time or its status time, whichever
// is later, leaving out a time no true clock can have given, and through a symbolic link by
// the link's times as well as its target's.
#pragma once

#include "platform/file_system.h"
#include "platform/name_slot.h"

namespace tiksweep {

class FileServiceState;

// Whether the file slot names changed at or after moment (a change in moment's very tick
// counts), asked through services. A time more than a day after runStart (the run's start)
// cannot be true, so it does not count; the other time then decides, and a file with neither
// time to believe counts as changed, since nothing tells that it did not. A name that is a
// symbolic link changed when the link or the file it leads to did, each judged so. A file that
// is gone has not changed; one whose times cannot be read stops the run, since it might have.
bool changedAtOrAfter(FileServiceState& services, const NameSlot& slot, const FileTime& moment,
                      const FileTime& runStart);

}  // namespace tiksweep
