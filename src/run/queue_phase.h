// The queue phase: creates the keep-list file, counts and lists the queue files, and scans each
// one with the line rule, appending one 12-byte slot per kept name.
//
// Every slot written protects the TIC file of that name from the sweep, so the phase either
// scans every listed queue file completely or stops the run (RunError) before the sweep begins.
// A queue file that is gone by the time it is opened protects nothing and is passed over; one
// that appears after the listing is left to the look at the queue before the first deletion.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/source_location.h"
#include "platform/lead_bytes.h"
#include "platform/name_slot.h"
#include "run/keep_list_name.h"
#include "run/run_state.h"

namespace tiksweep {

inline constexpr std::string_view kQueuePattern = "Q-*.*";
inline constexpr int kQueueFile = 1;
inline constexpr int kKeepListFile = 2;

enum class QueueOutcome { emptyQueue, scanned };

// Decides the keep list's name, creates the keep-list file, counts, lists and scans the queue
// files.
QueueOutcome queuePhase(RunContext& run);

// What one read of a queue file found out about the file.
struct QueueFileRead {
  bool present = false;  // false: it was gone by its opening; nothing was read or shown
  FileStatus status;     // just before the read
  // It stayed the same from just before the read to just after it (its identity, size and
  // times), and it had last changed at least the settling time before the read began: the read
  // saw all of it, not a state a writer was passing through.
  bool whole = false;
};

// Reads the queue file a listing slot names to its end, a read that began at readBegan (by the
// file system's clock). For each line naming a TIC file it shows the kept name, appends its
// slot to the keep-list file and counts it; every TIC word of every line goes to the net.
// Lines end at a CR or an LF.
//
// When newlyProtecting is given (the look at the queue, with the keep list loaded), a kept
// name the keep list holds already is passed over, and each one that is not is also appended
// to the loaded keep list and its search; every slot that protects a file which neither the
// keep list nor the net protected before is added to newlyProtecting.
QueueFileRead scanQueueFile(RunContext& run, const NameSlot& queueFile, const FileTime& readBegan,
                            std::vector<NameSlot>* newlyProtecting = nullptr);

// How long a queue file must have stood unchanged before a read of it counts as whole: half a
// second, or the minimum age when that is shorter.
std::int32_t settlingMilliseconds(const RunOptions& options);
// The moment the settling time before moment: a file whose status last changed at or before it
// has settled by then.
FileTime settledBy(const RunOptions& options, FileTime moment);

// Whether the listed TIC file slot names is protected: named by a keep-list slot, or by a
// TIC word of the queue.
bool isProtected(const RunState& state, const NameSlot& slot);

// The line rule: the kept name of a line, or nothing when the line names no TIC file. The name
// is the part of line it lies in, valid as long as line is.
std::optional<std::string_view> keptNameOf(std::string_view line);

// The part of a kept name that names the file in the queue directory: when its first field (up
// to its first space, or all of it) holds a path, the rest of that field after its last \, /
// or :; otherwise the kept name itself. A byte that is the second of a character (after one
// of leadBytes) is none of those.
std::string_view slotNameOf(std::string_view keptName, const LeadBytes& leadBytes);

// The keep-list slot of a kept name: the first 12 bytes of its slot name, space-padded to 12,
// spelt as a listing through services would spell them (upper-cased where the file system
// ignores letter case, so the slot equals the listed name of the file it names, and read with
// the lead bytes of its names); without services, the bytes as they are, none of them a lead
// byte.
NameSlot keepListSlot(std::string_view keptName, const FileServiceState* services = nullptr);

// Stops the run with 64 when the last count or listing passed over a queue file whose name no
// slot can carry.
void stopOnUnlistableQueueFile(const FileServiceState& services,
                               SourceLocation where = SourceLocation::current());

}  // namespace tiksweep
