/*
 * Turns a RunError into two texts, a report for standard output and a diagnostic for standard
 * error, and runs the closing sequence of a failed run. errorStop shows the failure first, then
 * closes the files, gives up the lock and waits for a key if someone can answer. It restores the
 * console last, since nothing can be drawn after that.
 */
#include "console/error_stop.h"

#include <cstdint>

#include "console/console.h"
#include "console/held_lock.h"
#include "console/sequential_files.h"
#include "platform/terminal.h"

namespace tiksweep {

namespace {

constexpr std::string_view kModuleName = "TIKSWEEP";
constexpr std::string_view kKeyPrompt = "\r\nHit any key to return to system";

void appendHex4(std::string& out, std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  // Takes the highest four bits first and keeps leading zeros: 0x1F becomes 001F.
  for (int shift = 12; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0x0F];
}

}  // namespace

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

int errorStop(Console& console, OpenFileTable& files, const RunError& failure, HeldLock* lock) {
  console.writeRaw(errorReport(failure));
  // On the screen route this line may be held back, and then appears only when restore() runs,
  // after the key wait.
  consoleDiagnostic(console, diagnosticOf(failure));
  try {
    sequentialCloseAll(files);
  } catch (const RunError& closeFailure) {
    // Every file was still closed; the person at the terminal learns why data may be missing.
    console.writeRaw(errorReport(closeFailure));
    consoleDiagnostic(console, diagnosticOf(closeFailure));
  }
  // Also reached when closing failed, because the catch above lets the stop go on.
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
