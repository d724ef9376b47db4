// The queue phase: creates the keep-list file, counts and lists the queue files, and scans each
// one with the line rule, appending one 12-byte slot per kept name.
//
// Every slot written protects the TIC file of that name from the sweep, so the phase either
// scans every listed queue file completely or stops the run (RunError) before the sweep begins.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "fileservices/name_slot.h"
#include "run/run_state.h"

namespace tiksweep {

inline constexpr std::string_view kKeepListFileName = "Tiksweep.$$$";
inline constexpr std::string_view kQueuePattern = "Q-*.*";
inline constexpr int kQueueFile = 1;
inline constexpr int kKeepListFile = 2;

// Reads the queue file named by a listing slot to its end; for each line naming a TIC file shows
// the kept name, appends its slot to the keep-list file and counts it.
void scanQueueFile(RunContext& run, std::string_view slot);

// The line rule: the kept name of a line, or nothing when the line names no TIC file. The name
// is the part of line it lies in, valid as long as line is.
std::optional<std::string_view> keptNameOf(std::string_view line);

// The keep-list slot of a kept name: its first 12 bytes, space-padded to 12, spelt as listing
// would spell them (upper-cased where the file system ignores letter case, so the slot equals
// the listed name of the file it names); without a listing, the bytes as they are.
NameSlot keepListSlot(std::string_view keptName, const FileServiceState* listing = nullptr);

}  // namespace tiksweep
