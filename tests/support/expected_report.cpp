#include "support/expected_report.h"

#include "run/run_driver.h"
#include "support/name_slots.h"

namespace tiksweep::testing {

std::string integerText(int value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value) + " ";
}

std::string streamBanner() {
  return std::string(kBannerTitle) + "\r\n" + std::string(kBannerCopyright) + "\r\n\r\n";
}

std::string streamTotals(int ticCount, int deletedCount, int keptCount) {
  return "  Total Tics          = " + integerText(ticCount) + "          \r\n" +
         "  Number Deleted      = " + integerText(deletedCount) + "\r\n" +
         "  Number of Tics Kept = " + integerText(keptCount) + "\r\n";
}

ScreenModel bannerScreen(int columns, int rows) {
  ScreenModel model(columns, rows);
  model.setColors(15, 1);
  model.clear();
  model.write(kBannerTitle, true);
  model.write(kBannerCopyright, true);
  model.write("", true);
  return model;
}

void showQueueCount(ScreenModel& model, int queueCount) {
  model.moveTo(8, 21);
  model.write("Number of Queue Records = ", false);
  model.write(integerText(queueCount), true);
}

void showQueueFile(ScreenModel& model, const std::string& name) {
  model.moveTo(10, 21);
  model.write("Processing Queue Record ", false);
  model.write(padded(name), true);
}

void showKeptName(ScreenModel& model, const std::string& keptName) {
  model.moveTo(12, 21);
  model.write("Keeping TIC File ", false);
  model.write(keptName, true);
}

void showDeletion(ScreenModel& model, const std::string& ticName) {
  model.moveTo(12, 21);
  model.setColors(1, 15);
  model.write("DELETING", false);
  model.setColors(15, 1);
  model.write(" TIC File ", false);
  model.write(padded(ticName), true);
}

void showTotals(ScreenModel& model, int ticCount, int deletedCount, int keptCount) {
  model.setColors(15, 1);
  model.moveTo(12, 21);
  model.write("  Total Tics          = ", false);
  model.write(integerText(ticCount), false);
  model.write("          ", true);
  model.moveTo(13, 21);
  model.write("  Number Deleted      = ", false);
  model.write(integerText(deletedCount), true);
  model.moveTo(14, 21);
  model.write("  Number of Tics Kept = ", false);
  model.write(integerText(keptCount), true);
}

}  // namespace tiksweep::testing
