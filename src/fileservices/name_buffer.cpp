/*
 * Keeps an operation's name in the shared buffer and reads it back for the platform's requests.
 */
#include "fileservices/name_buffer.h"

#include <algorithm>

#include "platform/name_slot.h"

namespace tiksweep {

bool toNameBuffer(FileServiceState& state, std::string_view text) {
  // At 64 characters the text leaves just the last of the 65 bytes for the NUL.
  if (text.empty() || text.size() > kMaxNameLength) return false;
  std::copy(text.begin(), text.end(), state.nameBuffer.begin());
  state.nameBuffer[text.size()] = '\0';
  return true;
}

std::string_view nameBufferText(const FileServiceState& state) {
  // The view points into the buffer, so the next toNameBuffer changes what it shows.
  const auto end = std::find(state.nameBuffer.begin(), state.nameBuffer.end(), '\0');
  return {state.nameBuffer.data(), static_cast<std::size_t>(end - state.nameBuffer.begin())};
}

std::string_view platformName(const FileServiceState& state) {
  return NameSlot::withoutFill(nameBufferText(state));
}

}  // namespace tiksweep
