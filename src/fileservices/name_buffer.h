// The name buffer: the one place where a name or pattern given to a file-service operation is
// kept for the platform, up to 64 characters followed by a NUL.
#pragma once

#include <cstddef>
#include <string_view>

#include "fileservices/file_service_state.h"

namespace tiksweep {

inline constexpr std::size_t kMaxNameLength = kNameBufferSize - 1;

// Copies text unchanged (spaces and letter case included) into the name buffer and puts a NUL
// after it. Fails, leaving the buffer as it was, when text is empty or longer than 64
// characters; the caller records condition 19 then.
bool toNameBuffer(FileServiceState& state, std::string_view text);

// The name buffer's text, up to its NUL.
std::string_view nameBufferText(const FileServiceState& state);

// The file name the platform is given for the name buffer's text: without its trailing spaces,
// which fill a name slot and are never part of a listed name.
std::string_view platformName(const FileServiceState& state);

}  // namespace tiksweep
