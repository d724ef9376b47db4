// The program's whole life from start to end: screen set-up and banner, the queue phase, the
// TIC sweep, the totals, and the end. The one place where a failing step is caught and the run
// ends through the error stop.
#pragma once

#include "run/run_report.h"
#include "run/run_state.h"
#include "run/screen_report.h"
#include "runfiles/run_log.h"

namespace tiksweep {

class FileSystem;
class Terminal;

// Runs the cleaning run in the current directory of fileSystem, showing its report on
// terminal, and writing what it did to log when one is given. Gives the exit status: 0 when the
// run did all its work; 1 after an error stop, or when a deletion failed or the report or the
// log could not be written (each of which is said on standard error).
int runProgram(FileSystem& fileSystem, Terminal& terminal, const RunOptions& options = {},
               RunLog* log = nullptr);

}  // namespace tiksweep
