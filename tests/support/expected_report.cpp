/*
 * Builds the banner and totals as exact text, trailing blanks and CR LF included, for comparison
 * with a run's output.
 */
#include "support/expected_report.h"

namespace tiksweep::testing {

std::string streamBanner() { return kBannerTitleLine + "\r\n" + kBannerCopyrightLine + "\r\n\r\n"; }

std::string streamTotals(int ticCount, int deletedCount, int keptCount, int sparedCount) {
  std::string totals = "  Total Tics          =  " + std::to_string(ticCount) + "           \r\n" +
                       "  Number Deleted      =  " + std::to_string(deletedCount) + " \r\n" +
                       "  Number of Tics Kept =  " + std::to_string(keptCount) + " \r\n";
  // With nothing spared the line is left out altogether, not shown as zero.
  if (sparedCount > 0)
    totals += "  Number Spared       =  " + std::to_string(sparedCount) + " \r\n";
  return totals;
}

}  // namespace tiksweep::testing
