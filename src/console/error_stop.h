// The error stop: how the run ends when a step fails. It reports the failure on standard output
// as one line between two line ends, closes every open sequential file, waits for a key when a
// person sits at the terminal and can answer it (never for a scheduled run nobody watches, which
// would then keep its scheduler from starting the next one), and hands the terminal back.
//
// The report: CR LF, the message text, " in module TIKSWEEP at address ", the location as
// SSSS:OOOO in upper-case hexadecimal, CR LF. A number the message table has no text for is
// reported as "Unprintable error".
#pragma once

#include <string>
#include <string_view>

#include "console/run_error.h"

namespace tiksweep {

class Console;
class HeldLock;
class OpenFileTable;

inline constexpr int kErrorStopStatus = 1;

// The whole report line for failure, with its two line ends.
std::string errorReport(const RunError& failure);
// The diagnostic for standard error: the file involved, the message, the error number and the
// system's words, as far as they are known, e.g. "Q-0001.OUT: File not found (error 53): No such
// file or directory".
std::string diagnosticOf(const RunError& failure);

// Writes the report and its diagnostic (consoleDiagnostic), closes the open files (a failure to
// close is reported too, and the stop goes on), gives up the lock when one is given, waits for
// one key only when a person sits at the terminal, restores the console and gives the exit
// status kErrorStopStatus. Another run can start while this one waits for its key.
int errorStop(Console& console, OpenFileTable& files, const RunError& failure,
              HeldLock* lock = nullptr);

}  // namespace tiksweep
