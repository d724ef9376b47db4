// The report a run must give on a stream, as the tests write their expectations: the lines
// written out here, independently of the program's own code that writes them. The screens are
// in report_screens.h.
#pragma once

#include <string>

namespace tiksweep::testing {

// The banner's two lines.
inline const std::string kBannerTitleLine =
    "                  Tiksweep - A DBridge Queue Tic File Cleaner";
inline const std::string kBannerCopyrightLine =
    "                 Copyright (c) 2026 by the Tiksweep Developers.";

// The three banner lines as a stream carries them, each ended by CR LF.
std::string streamBanner();

// The three totals lines as a stream carries them, each ended by CR LF; the counts are never
// negative, so each stands after a blank sign cell and before one space.
// The totals as the stream gives them; a fourth, "Number Spared", when files were spared.
std::string streamTotals(int ticCount, int deletedCount, int keptCount, int sparedCount = 0);

}  // namespace tiksweep::testing
