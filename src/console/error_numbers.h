// The error numbers a run can stop with, and the message text of each: one table, each number
// written once, as a constant beside its text.
#pragma once

#include <string_view>

namespace tiksweep {

namespace error_number {
// Thrown when a colour or cursor position is out of range, before the console is changed.
inline constexpr int kIllegalFunctionCall = 5;
inline constexpr int kOutOfMemory = 7;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceFault = 25;
inline constexpr int kOutOfPaper = 27;
// FileLock::now throws this when no lock is held.
inline constexpr int kBadFileNameOrNumber = 52;
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;
// FileLock::take throws this when the object already holds a lock.
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;
inline constexpr int kFileAlreadyExists = 58;
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEndOfFile = 62;
inline constexpr int kBadRecordNumber = 63;
inline constexpr int kBadFileName = 64;
inline constexpr int kTooManyFiles = 67;
inline constexpr int kDeviceUnavailable = 68;
// When the lock request in FileLock::take ends in this number, the diagnostic says that another
// run holds the lock instead of giving the system's words.
inline constexpr int kPermissionDenied = 70;
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;
// FileLock::take uses this when the lock request fails with dos::kInvalidFunction and the failure
// is not a critical one.
inline constexpr int kAdvancedFeatureUnavailable = 73;
inline constexpr int kRenameAcrossDisks = 74;
inline constexpr int kPathFileAccessError = 75;
inline constexpr int kPathNotFound = 76;
// Has a row of its own, with the same text messageText falls back to for an unknown number.
inline constexpr int kUnprintableError = 255;
}  // namespace error_number

struct ErrorMessage {
  int number;
  std::string_view text;
};

// The first matching row wins, so a number must appear only once, while the order of the rows does
// not matter. A constant added above without a row here still compiles, but is reported as
// "Unprintable error".
inline constexpr ErrorMessage kErrorMessages[] = {
    {error_number::kIllegalFunctionCall, "Illegal function call"},
    {error_number::kOutOfMemory, "Out of memory"},
    {error_number::kSubscriptOutOfRange, "Subscript out of range"},
    {error_number::kOutOfStringSpace, "Out of string space"},
    {error_number::kDeviceFault, "Device fault"},
    {error_number::kOutOfPaper, "Out of paper"},
    {error_number::kBadFileNameOrNumber, "Bad file name or number"},
    {error_number::kFileNotFound, "File not found"},
    {error_number::kBadFileMode, "Bad file mode"},
    {error_number::kFileAlreadyOpen, "File already open"},
    {error_number::kDeviceIoError, "Device I/O error"},
    {error_number::kFileAlreadyExists, "File already exists"},
    {error_number::kDiskFull, "Disk full"},
    {error_number::kInputPastEndOfFile, "Input past end of file"},
    {error_number::kBadRecordNumber, "Bad record number"},
    {error_number::kBadFileName, "Bad file name"},
    {error_number::kTooManyFiles, "Too many files"},
    {error_number::kDeviceUnavailable, "Device unavailable"},
    {error_number::kPermissionDenied, "Permission denied"},
    {error_number::kDiskNotReady, "Disk not ready"},
    {error_number::kDiskMediaError, "Disk-media error"},
    {error_number::kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {error_number::kRenameAcrossDisks, "Rename across disks"},
    {error_number::kPathFileAccessError, "Path/File access error"},
    {error_number::kPathNotFound, "Path not found"},
    {error_number::kUnprintableError, "Unprintable error"},
};

// The message text of an error number; "Unprintable error" when the table has none.
constexpr std::string_view messageText(int errorNumber) {
  // A plain search from the first row: 53 gives "File not found", while 6 matches no row and falls
  // through to the default. The number is not lost then, since diagnosticOf prints it beside the
  // text, as in "Unprintable error (error 6)".
  for (const ErrorMessage& message : kErrorMessages)
    if (message.number == errorNumber) return message.text;
  return "Unprintable error";
}

}  // namespace tiksweep
