#include "fileservices/name_buffer.h"

#include <algorithm>

namespace tiksweep {

bool toNameBuffer(FileServiceState& state, std::string_view text) {
  if (text.empty() || text.size() > kMaxNameLength) return false;
  std::copy(text.begin(), text.end(), state.nameBuffer.begin());
  state.nameBuffer[text.size()] = '\0';
  return true;
}

std::string_view nameBufferText(const FileServiceState& state) {
  const auto end = std::find(state.nameBuffer.begin(), state.nameBuffer.end(), '\0');
  return {state.nameBuffer.data(), static_cast<std::size_t>(end - state.nameBuffer.begin())};
}

std::string_view platformName(const FileServiceState& state) {
  std::string_view name = nameBufferText(state);
  const auto last = name.find_last_not_of(' ');
  return last == std::string_view::npos ? name.substr(0, 0) : name.substr(0, last + 1);
}

}  // namespace tiksweep
