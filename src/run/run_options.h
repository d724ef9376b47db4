// What the command line may change about a run, with the values a run takes when it is not
// told otherwise.
#pragma once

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
};

}  // namespace tiksweep
