// The console operations through which the run shows its report.
//
// API contract (the implementation fills in the Console class):
// - Console is the screen subsystem's state: the screen model (W x H cells of character byte
//   and attribute, the cursor with its deferred-wrap column W + 1, the current colours), the
//   output route chosen once at construction (screen or stream), and the terminal it renders to.
// - Every operation that can fail throws RunError (error 5 for arguments out of range) with the
//   location of its caller.
// - Each operation has shown its effect on the terminal (or the stream) before it returns.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/source_location.h"

namespace tiksweep {

class Console;
class OpenFileTable;

void consoleSetColors(Console& console, std::int16_t foreground, std::int16_t background,
                      SourceLocation where = SourceLocation::current());
void consoleClear(Console& console, SourceLocation where = SourceLocation::current());
void consoleMoveTo(Console& console, std::int16_t row, std::int16_t column,
                   SourceLocation where = SourceLocation::current());
void consoleWrite(Console& console, std::string_view text, bool lineEnd,
                  SourceLocation where = SourceLocation::current());
void consoleWriteInteger(Console& console, std::int16_t value, bool lineEnd,
                         SourceLocation where = SourceLocation::current());

// One diagnostic line on standard error, "tiksweep: " and line, with the control bytes of the
// names in it escaped. While the full-screen report is drawn on the terminal standard error
// goes to, the line would break the screen: it is held back until the terminal is handed back.
void consoleDiagnostic(Console& console, std::string_view line);

// The normal end: closes every sequential file still open (which may itself fail and throw),
// leaves the screen's contents in place, restores the console's defaults, and gives the exit
// status 0 for the caller to return from main.
int endProgram(Console& console, OpenFileTable& files,
               SourceLocation where = SourceLocation::current());

}  // namespace tiksweep
