#include "platform/program_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace tiksweep {

// Through the C runtime's text stream, which gives the text its CR LF line ends as the rest of
// the Windows program's texts have them.
std::optional<std::string> writeProgramText(std::string_view text) {
  errno = 0;
  const std::string whole(text);
  if (std::fputs(whole.c_str(), stdout) >= 0 && std::fflush(stdout) == 0) return std::nullopt;
  if (errno == 0) return std::string("the output could not be written");
  return std::string(std::strerror(errno));
}

}  // namespace tiksweep
