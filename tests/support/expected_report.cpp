#include "support/expected_report.h"

namespace tiksweep::testing {

std::string integerText(int value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

std::string streamBanner() { return kBannerTitleLine + "\r\n" + kBannerCopyrightLine + "\r\n\r\n"; }

std::string streamTotals(int ticCount, int deletedCount, int keptCount) {
  return "  Total Tics          = " + integerText(ticCount) + "          \r\n" +
         "  Number Deleted      = " + integerText(deletedCount) + "\r\n" +
         "  Number of Tics Kept = " + integerText(keptCount) + "\r\n";
}

}  // namespace tiksweep::testing
