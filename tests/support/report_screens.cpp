/*
 * Builds the expected screens row by row, including the remains of longer lines that shorter ones
 * do not cover. Both screens of roadOfOneRun share their top eleven rows through
 * rowsAfterTheQueuePhase.
 */
#include "support/report_screens.h"

#include "support/expected_report.h"

namespace tiksweep::testing {

LiteralScreen emptyQueueScreen(int rows) {
  LiteralScreen screen;
  screen.rows = rows;
  screen.text = {kBannerTitleLine, kBannerCopyrightLine, "", "The Queue is Empty"};
  return screen;
}

std::vector<std::string> rowsAfterTheQueuePhase(const std::string& countRow,
                                                const std::string& processingRow,
                                                const std::vector<std::string>& fromRow12) {
  // These are eleven rows, so fromRow12 starts on row 12; a row added or removed here would shift
  // it.
  std::vector<std::string> rows = {
      kBannerTitleLine, kBannerCopyrightLine, "", "", "", "", "", countRow, "", processingRow, "",
  };
  rows.insert(rows.end(), fromRow12.begin(), fromRow12.end());
  return rows;
}

const WholeRun& roadOfOneRun() {
  static const WholeRun kRun = [] {
    WholeRun run;
    run.files = {
        {"Q-0001.OUT", "FILE ABCD1234.TIC\r\nFILE ABCD1234.TIC is the queued one\r\n"},
        {"Q-0002.OUT", "FILE KEEP.TIC\r\nFILE ABCDEFGH.TIC " + std::string(31, 'x') + "\r\n"},
        {"ABCD1234.TIC", "t"},
        {"KEEP.TIC", "t"},
        {"ORPHAN.TIC", "t"},
        {"OLD.TIC", "t"},
    };
    const std::string countRow = "                    Number of Queue Records =  2 ";
    const std::string processingRow = "                    Processing Queue Record Q-0002.OUT  ";
    // The kept name of 30 bytes began in column 38, after 20 spaces and a label of 17, so its "is
    // the queued one" starts in column 51 and outlives the deletion line, whose name ends in
    // column 48.
    run.atFirstDeletion.text = rowsAfterTheQueuePhase(
        countRow, processingRow,
        {
            "                    DELETING TIC File ORPHAN.TIC  is the queued one",
            "ABCDEFGH.TIC xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx",
        });
    // "DELETING" in blue on light grey.
    run.atFirstDeletion.runs = {{12, 21, 28, 4, 7}};
    // Four .TIC files exist and two of them have no FILE line, so two are deleted. The 4 kept
    // matches the FILE lines, of which ABCD1234.TIC has two.
    run.atEnd.text = rowsAfterTheQueuePhase(
        countRow, processingRow,
        {
            "                      Total Tics          =  4           queued one",
            "ABCDEFGH.TIC xxxxxxx  Number Deleted      =  2 ",
            "                      Number of Tics Kept =  4 ",
        });
    return run;
  }();
  return kRun;
}

}  // namespace tiksweep::testing
