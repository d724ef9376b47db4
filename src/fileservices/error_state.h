// The file-service error code: the two tables that turn failures into codes, the steps that
// record a code, the refinements that ask the platform for detail before a code is chosen,
// and the queries and setter through which a caller reads or sets the code.
//
// Codes are error numbers of the program's message table; a number outside a table selects its
// last entry, 127, which has no message text. Nothing here allocates or fails.
#pragma once

#include <array>
#include <cstdint>

#include "fileservices/file_service_state.h"

namespace tiksweep {

// Condition numbers: a DOS error code is a condition number of its own; these are the file
// services' own conditions.
namespace condition {
inline constexpr std::uint16_t kNone = 0;
inline constexpr std::uint16_t kBadName = 19;            // empty or longer than 64 characters
inline constexpr std::uint16_t kAlreadyExists = 20;      // access denied, and the file exists
inline constexpr std::uint16_t kDirectoryFull = 22;      // access denied, and the file does not exist
inline constexpr std::uint16_t kShortRead = 23;          // fewer bytes read than asked
inline constexpr std::uint16_t kEmptyRead = 27;          // a read of 0 bytes asked
inline constexpr std::uint16_t kLockUnknown = 29;        // a lock request the platform does not know
inline constexpr std::uint16_t kLockViolation = 30;
inline constexpr std::uint16_t kSharingViolation = 31;
inline constexpr std::uint16_t kReadOnlyFile = 32;       // access denied to a read-only file
inline constexpr std::uint16_t kLast = 33;               // every number from 33 up
}  // namespace condition

inline constexpr std::uint16_t kCodeWithoutText = 127;

// Condition number to error code.
inline constexpr std::array<std::uint16_t, 34> conditionTable = {
    0,   127, 53,  76,  78,  75,  52,  127, 127, 127, 127, 127,
    127, 127, 127, 77,  75,  74,  53,  64,  58,  61,  67,  62,
    80,  81,  82,  83,  84,  73,  85,  86,  87,  127,
};

// Critical-error code to error code; every code from 13 up selects the last entry.
inline constexpr std::array<std::uint16_t, 14> criticalTable = {
    70, 68, 71, 57, 57, 57, 57, 72, 57, 27, 25, 57, 57, 127,
};

// errorCode = conditionTable entry for n (taken as unsigned 16-bit, above 33 as 33).
void recordCondition(FileServiceState& state, std::uint16_t n);
// errorCode = criticalTable entry for the low 8 bits of k (above 13 as 13).
void recordCriticalError(FileServiceState& state, std::uint16_t k);

struct ExtendedCondition {
  std::uint16_t number = 0;
  bool marked = false;  // a sharing (31) or lock (30) violation
  friend bool operator==(const ExtendedCondition&, const ExtendedCondition&) = default;
};

// The platform's extended error of its last failure: a sharing violation gives 31 marked, a lock
// violation 30 marked, anything else its extended error code unmarked.
ExtendedCondition extendedCondition(FileServiceState& state);

// Each turns the DOS error code e of a failed request into the condition number to record.
// refineCreate and refineExists look at the file named in the name buffer.
std::uint16_t refineSharing(FileServiceState& state, std::uint16_t e);
std::uint16_t refineCreate(FileServiceState& state, std::uint16_t e);
std::uint16_t refineExists(FileServiceState& state, std::uint16_t e);
std::uint16_t refineLock(FileServiceState& state, std::uint16_t e);

// For callers: none of these opens the service bracket or changes anything but errorCode.
std::int16_t fileErrorOccurred(const FileServiceState& state);  // -1 when a code is set, else 0
std::int16_t getFileError(const FileServiceState& state);
void setFileError(FileServiceState& state, const std::int16_t& cell);

}  // namespace tiksweep
