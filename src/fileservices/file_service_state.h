// The file services' shared state: one instance shared by every file-service operation.
//
// It holds the error code that every operation clears when it starts and sets when something
// fails, the critical-error flag and the platform version of the running operation, the exit
// point the running operation registered, the critical-error handler in place and the one it
// replaced, and the scratch areas the operations share (name buffer, find buffer, extended
// FCB). Operations are never nested and never run at the same time, so one instance serves all.
//
// The critical-error handler is simulated: the platform reports a device-level failure as the
// request's own status, and guardedCall hands it to whichever handler is in place, as DOS
// would call the handler in its critical-error vector. Between operations that is the system's
// own handler, which lets the failure stand as the request's result.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/lead_bytes.h"

namespace tiksweep {

class FileServiceState;

// What a critical-error vector holds: the step a device-level failure with its critical-error
// code is handed to, in the middle of the request.
using CriticalHandler = void (*)(FileServiceState& state, std::uint16_t criticalCode);

// The system's own handler: the failure simply stays the request's result; nothing is recorded.
inline void systemCriticalHandler(FileServiceState&, std::uint16_t) {}

// Where the running operation resumes after a critical error: the step that gives its failure
// result. Empty outside an operation.
using ExitPoint = std::function<void()>;

inline constexpr std::size_t kNameBufferSize = 65;  // up to 64 characters and a NUL
inline constexpr std::size_t kExtendedFcbSize = 44;

class FileServiceState {
 public:
  explicit FileServiceState(FileSystem& fileSystem)
      : fileSystem(fileSystem), leadBytes(LeadBytes::of(fileSystem)) {}
  FileServiceState(const FileServiceState&) = delete;
  FileServiceState& operator=(const FileServiceState&) = delete;

  FileSystem& fileSystem;
  // How the file system's names are read byte by byte, asked once: the code page does not
  // change while the program runs.
  const LeadBytes leadBytes;

  ExitPoint exitPoint;
  std::uint16_t errorCode = 0;
  // The last request of the running (or last) operation that failed, with the system's own
  // words for it; a success when none failed. Beside errorCode, for a caller that tells a
  // person about the failure: one value, kept as long as the caller keeps it.
  RequestStatus failure;
  std::uint8_t criticalFlag = 0;  // 1 from the trap's run until guardedCall acts on it
  std::uint8_t dosMajor = 0;      // read anew by every serviceEnter
  CriticalHandler savedCriticalHandler = systemCriticalHandler;

  // The critical-error vector: the handler a device-level failure is handed to right now.
  CriticalHandler criticalHandler = systemCriticalHandler;

  // Overwritten by every operation that takes a name or pattern.
  std::array<char, kNameBufferSize> nameBuffer{};
  // Filled by the directory search.
  FindBuffer findBuffer;
  // The matching entries that the last fileCount or fileList passed over because no name slot
  // can carry their names, or the platform cannot reach them by those names; such entries are
  // never counted or listed.
  int unlistableMatches = 0;
  std::string firstUnlistableName;
  std::string firstUnlistableReason;  // as FindBuffer has it
  // Filled only by prepareExtendedFcb.
  std::array<std::uint8_t, kExtendedFcbSize> extendedFcb{};
};

}  // namespace tiksweep
