#include "run/run_driver.h"

#include "console/console.h"
#include "console/console_state.h"
#include "console/error_stop.h"
#include "console/file_lock.h"
#include "console/run_error.h"
#include "console/sequential_files.h"
#include "fileservices/file_service_state.h"
#include "run/run_state.h"

namespace tiksweep {

namespace {

constexpr std::int16_t kReportForeground = 15;
constexpr std::int16_t kReportBackground = 1;
constexpr std::int16_t kTotalsColumn = 21;

int cleaningRun(RunContext& run) {
  Console& console = run.console;
  consoleSetColors(console, kReportForeground, kReportBackground);
  consoleClear(console);
  consoleWrite(console, kBannerTitle, true);
  consoleWrite(console, kBannerCopyright, true);
  consoleWrite(console, "", true);

  if (queuePhase(run) == QueueOutcome::emptyQueue) {
    consoleWrite(console, "The Queue is Empty", true);
    return endProgram(console, run.files);
  }
  if (ticSweep(run) == SweepOutcome::noTicFiles) {
    consoleWrite(console, "There are no TIC files to process.", true);
    return endProgram(console, run.files);
  }

  // The sweep may have left the colours of its last "DELETING".
  consoleSetColors(console, kReportForeground, kReportBackground);
  consoleMoveTo(console, 12, kTotalsColumn);
  consoleWrite(console, "  Total Tics          = ", false);
  consoleWriteInteger(console, run.state.ticCount, false);
  consoleWrite(console, "          ", true);
  consoleMoveTo(console, 13, kTotalsColumn);
  consoleWrite(console, "  Number Deleted      = ", false);
  consoleWriteInteger(console, run.state.deletedCount, true);
  consoleMoveTo(console, 14, kTotalsColumn);
  consoleWrite(console, "  Number of Tics Kept = ", false);
  consoleWriteInteger(console, run.state.keptCount, true);
  return endProgram(console, run.files);
}

}  // namespace

int runProgram(FileSystem& fileSystem, Terminal& terminal, const RunOptions& options) {
  // Built first, so it is given up last, after every file of the run is closed.
  FileLock lock(fileSystem);
  Console console(terminal);
  OpenFileTable files(fileSystem);
  FileServiceState services(fileSystem);
  RunState state;
  RunContext run{console, files, services, lock, state, options};
  try {
    return cleaningRun(run);
  } catch (const RunError& failure) {
    return errorStop(console, files, failure);
  }
}

}  // namespace tiksweep
