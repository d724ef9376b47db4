#include "console/error_stop.h"

#include <cstdint>
#include <utility>

#include "console/console.h"
#include "console/file_lock.h"
#include "console/sequential_files.h"
#include "platform/terminal.h"

namespace tiksweep {

namespace {

constexpr std::pair<int, std::string_view> kMessages[] = {
    {5, "Illegal function call"},
    {7, "Out of memory"},
    {9, "Subscript out of range"},
    {14, "Out of string space"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {54, "Bad file mode"},
    {55, "File already open"},
    {57, "Device I/O error"},
    {58, "File already exists"},
    {61, "Disk full"},
    {62, "Input past end of file"},
    {63, "Bad record number"},
    {64, "Bad file name"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {74, "Rename across disks"},
    {75, "Path/File access error"},
    {76, "Path not found"},
    {255, "Unprintable error"},
};
constexpr std::string_view kUnprintable = "Unprintable error";
constexpr std::string_view kModuleName = "TIKSWEEP";
constexpr std::string_view kKeyPrompt = "\r\nHit any key to return to system";

void appendHex4(std::string& out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0x0F];
}

}  // namespace

std::string_view messageText(int errorNumber) {
  for (const auto& [number, text] : kMessages)
    if (number == errorNumber) return text;
  return kUnprintable;
}

std::string errorReport(const RunError& failure) {
  std::string report = "\r\n";
  report += messageText(failure.errorNumber());
  report += " in ";
  report += "module ";
  report += kModuleName;
  report += " at address ";
  appendHex4(report, failure.location().segment);
  report += ':';
  appendHex4(report, failure.location().offset);
  report += "\r\n";
  return report;
}

std::string diagnosticOf(const RunError& failure) {
  std::string text;
  if (!failure.subject().empty()) text = failure.subject() + ": ";
  text += messageText(failure.errorNumber());
  text += " (error " + std::to_string(failure.errorNumber()) + ")";
  if (!failure.reason().empty()) text += ": " + failure.reason();
  return text;
}

int errorStop(Console& console, OpenFileTable& files, const RunError& failure, FileLock* lock) {
  console.writeRaw(errorReport(failure));
  consoleDiagnostic(console, diagnosticOf(failure));
  try {
    sequentialCloseAll(files);
  } catch (const RunError& closeFailure) {
    // Every file was still closed; the person at the terminal learns why data may be missing.
    console.writeRaw(errorReport(closeFailure));
    consoleDiagnostic(console, diagnosticOf(closeFailure));
  }
  if (lock != nullptr) lock->release();
  Terminal& terminal = console.terminal();
  if (console.personAtTerminal()) {
    console.writeRaw(kKeyPrompt);
    terminal.pause();
    // Only a key pressed after the prompt has been seen ends the wait.
    terminal.discardTypedKeys();
    terminal.waitForKey();
    console.writeRaw("\r\n");
  }
  console.restore();
  return kErrorStopStatus;
}

}  // namespace tiksweep
