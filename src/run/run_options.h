// What the command line may change about a run, with the values a run takes when it is not
// told otherwise.
#pragma once

#include <string>

namespace tiksweep {

// Long enough for a mailer to have written the queue line naming a TIC file it has just
// written.
inline constexpr int kDefaultMinimumAgeSeconds = 60;

struct RunOptions {
  // A TIC file whose data or status changed less than this many seconds before the run
  // started is never deleted.
  int minimumAgeSeconds = kDefaultMinimumAgeSeconds;
  // The whole run, but nothing is deleted: each TIC file that would be is shown as orphaned.
  bool dryRun = false;
  // Where each TIC file that would be deleted is moved instead, so that the operator can take
  // it back: the full name of the run's dated directory in the holding directory, proven to
  // take a move before the run began. Empty: the files are deleted.
  std::string holdingDirectory;
};

// What the sweep does with an orphan, which decides its words on the screen and in the log.
enum class SweepMode { deleting, moving, dryRun };

inline SweepMode sweepMode(const RunOptions& options) {
  if (options.dryRun) return SweepMode::dryRun;
  return options.holdingDirectory.empty() ? SweepMode::deleting : SweepMode::moving;
}

}  // namespace tiksweep
