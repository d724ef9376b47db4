#include "support/expected_report.h"

namespace tiksweep::testing {

std::string streamBanner() { return kBannerTitleLine + "\r\n" + kBannerCopyrightLine + "\r\n\r\n"; }

std::string streamTotals(int ticCount, int deletedCount, int keptCount) {
  return "  Total Tics          =  " + std::to_string(ticCount) + "           \r\n" +
         "  Number Deleted      =  " + std::to_string(deletedCount) + " \r\n" +
         "  Number of Tics Kept =  " + std::to_string(keptCount) + " \r\n";
}

}  // namespace tiksweep::testing
