// The queue phase: creates the keep-list file, counts and lists the queue files, and scans each
// one with the line rule, appending one 12-byte slot per kept name.
//
// Every slot written protects the TIC file of that name from the sweep, so the phase either
// scans every listed queue file completely or stops the run (RunError) before the sweep begins.
// A queue file that is gone by the time it is opened protects nothing and is passed over; one
// that appears after the listing is left to the look at the queue before the first deletion.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/source_location.h"
#include "platform/name_slot.h"
#include "run/run_state.h"

namespace tiksweep {

inline constexpr std::string_view kKeepListFileName = "Tiksweep.$$$";
inline constexpr std::string_view kQueuePattern = "Q-*.*";
inline constexpr int kQueueFile = 1;
inline constexpr int kKeepListFile = 2;

enum class QueueOutcome { emptyQueue, scanned };

// Creates the keep-list file, counts, lists and scans the queue files.
QueueOutcome queuePhase(RunContext& run);

// Reads the queue file a listing slot names to its end; for each line naming a TIC file shows
// the kept name, appends its slot to the keep-list file (and to loadedList, when given) and
// counts it. Each line the file gives is taken apart at its LFs first, and the line rule applied
// to each piece. Gives false, having read and shown nothing, when the file does not exist.
bool scanQueueFile(RunContext& run, const NameSlot& queueFile, NameList* loadedList = nullptr);

// The line rule: the kept name of a line, or nothing when the line names no TIC file. The name
// is the part of line it lies in, valid as long as line is.
std::optional<std::string_view> keptNameOf(std::string_view line);

// The part of a kept name that names the file in the queue directory: when its first field (up
// to its first space, or all of it) holds a path, the rest of that field after its last \, /
// or :; otherwise the kept name itself.
std::string_view slotNameOf(std::string_view keptName);

// The keep-list slot of a kept name: the first 12 bytes of its slot name, space-padded to 12,
// spelt as the listing would spell them (upper-cased where the file system ignores letter
// case, so the slot equals the listed name of the file it names); without a listing, the
// bytes as they are.
NameSlot keepListSlot(std::string_view keptName, const FileServiceState* listing = nullptr);

// Stops the run with 64 when the last count or listing passed over a queue file whose name no
// slot can carry.
void stopOnUnlistableQueueFile(const RunContext& run,
                               SourceLocation where = SourceLocation::current());

}  // namespace tiksweep
