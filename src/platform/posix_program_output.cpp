/*
 * Writes text straight to standard output, returning the system's error words or nullopt on
 * success.
 */
#include "platform/program_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tiksweep {

std::optional<std::string> writeProgramText(std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::string(std::strerror(errno));
    }
    // A write may be short: if 3 of 10 bytes went, 7 remain.
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return std::nullopt;
}

}  // namespace tiksweep
