// The extended file control block of the file services, prepared for a search of every name.
#pragma once

#include <cstdint>

#include "fileservices/file_service_state.h"

namespace tiksweep {

// Fills extendedFcb: every byte 0, then the extended-FCB flag 0xFF in byte 0, the attribute in
// byte 6 and "?" in each of the eleven name and extension bytes 8 to 18. The drive byte (7)
// stays 0: the current drive.
void prepareExtendedFcb(FileServiceState& state, std::uint8_t attribute);

}  // namespace tiksweep
