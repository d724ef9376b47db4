// Standard error for the texts the program writes before it has a terminal (the refusals of
// its command line, of its log and of its directory), written the way the terminal's
// writeError writes its own diagnostics.
#pragma once

#include <string_view>

namespace tiksweep {

// Writes text, whose lines end in "\n", to standard error. On Windows each line end goes out
// as CR LF, and a console is handed the text read in the OEM code page, the one a name in it
// is spelt in; elsewhere the bytes go out as they are. False when not all of it was written.
bool writeTextToStandardError(std::string_view text);

}  // namespace tiksweep
