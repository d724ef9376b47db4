// The report a run must give, as the tests write their expectations: the text a stream carries
// and the screen a terminal must show, built from the report's lines independently of the
// program's own code that writes them.
#pragma once

#include <string>

#include "console/screen_model.h"

namespace tiksweep::testing {

// A number as the report shows it: a sign cell (space or minus), the digits, one space.
std::string integerText(int value);

// The three banner lines as a stream carries them, each ended by CR LF.
std::string streamBanner();

// The three totals lines as a stream carries them, each ended by CR LF.
std::string streamTotals(int ticCount, int deletedCount, int keptCount);

// The screen after the set-up and the banner: bright white on blue, rows 1 to 3 written.
ScreenModel bannerScreen(int columns = 80, int rows = 25);

// Each progress line at its row and column, as the run shows it.
void showQueueCount(ScreenModel& model, int queueCount);
void showQueueFile(ScreenModel& model, const std::string& name);
void showKeptName(ScreenModel& model, const std::string& keptName);
void showDeletion(ScreenModel& model, const std::string& ticName);
void showTotals(ScreenModel& model, int ticCount, int deletedCount, int keptCount);

}  // namespace tiksweep::testing
