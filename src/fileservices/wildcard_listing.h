// Counting and listing the directory entries that match a wildcard pattern.
//
// The pattern is 1 to 64 characters and may lead with a directory path; its last component is
// matched by the 8.3 rule. Only regular files whose names fit a 12-byte name slot are found,
// in the directory's own order, so fileCount and fileList see the same entries in the same
// order when the directory does not change between them. Both run inside the service bracket:
// they clear the error code, record one when something fails, and never stop the program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fileservices/file_service_state.h"
#include "platform/name_slot.h"

namespace tiksweep {

// The search attribute: read-only, hidden, system and archive files; never a directory or the
// volume label.
inline constexpr std::uint8_t findAttributes = 0x27;

// The largest count fileCount gives: more matches than that are counted as this many, never
// wrapped into a small or negative number.
inline constexpr std::int16_t kMaxFileCount = 32767;

// After either operation, state.unlistableMatches tells how many matching regular files it
// passed over because no name slot can carry their names, or the platform cannot reach them by
// those names (on Windows, names that Windows itself cannot address).
//
// The number of matching entries, at most 32,767. 0 when none match (code 0) and after any
// failure: a bad pattern (64), a missing directory (76), another failure of the first find (its
// code), a find next that fails before the last entry (its code) or a critical error (the trap's
// code), even when entries had been counted.
std::int16_t fileCount(FileServiceState& state, std::string_view pattern);

// Writes the names of the matching entries into consecutive name slots from slots on, as the
// platform spells them, at most capacity of them (none when capacity is 0 or less). Slots
// after the last name written keep what they held. No match leaves code 53; a find next that
// fails before the last entry (its code) or a critical error keeps the slots written so far
// and writes no more. Gives true when capacity slots were written and another match followed
// them (the directory held more than the caller made room for); that is no failure and
// records nothing.
bool fileList(FileServiceState& state, std::string_view pattern, NameSlot* slots,
              std::int16_t capacity);

}  // namespace tiksweep
