/*
 * Runs each file operation through serviceOperation with two steps: one that gives the failure
 * result when a critical error cuts the operation short, and the body itself. A body that takes a
 * name first copies it into the shared name buffer, then sends its request through guardedCall and
 * records a condition when the status is not ok. Deletion can also go in two stages, where
 * fileOpenForDelete fills a RemovalTarget that the caller then hands to fileDeleteOpened or
 * fileMoveOpened.
 */
#include "fileservices/handle_access.h"

#include "fileservices/error_state.h"
#include "fileservices/name_buffer.h"
#include "fileservices/service_bracket.h"

namespace tiksweep {
namespace {

constexpr std::int16_t kNoHandleCell = -1;
constexpr std::uint16_t kLastProtectedHandle = 4;

}  // namespace

void fileOpen(FileServiceState& state, std::string_view name, std::int16_t& handleCell) {
  serviceOperation(state, [&handleCell] { handleCell = kNoHandleCell; }, [&] {
    if (!toNameBuffer(state, name)) {
      recordCondition(state, condition::kBadName);
      handleCell = kNoHandleCell;
      return;
    }
    PlatformHandle handle = kNoHandle;
    const RequestStatus status = guardedCall(state, [&] {
      return state.fileSystem.open(platformName(state), AccessMode::readWrite, LinkPolicy::refuse,
                                   handle);
    });
    if (status.ok()) {
      // The platform never hands out a handle outside 5..32767.
      handleCell = static_cast<std::int16_t>(handle);
      return;
    }
    // Refined right after the failed open, because refineSharing asks for the platform's last
    // error: access denied can turn into condition 31, which is code 86.
    recordCondition(state, refineSharing(state, status.dosError));
    handleCell = kNoHandleCell;
  });
}

void fileRead(FileServiceState& state, const std::int16_t& handleCell, void* buffer,
              const std::int32_t& countCell) {
  serviceOperation(state, [] {}, [&] {
    const PlatformHandle handle = handleCell;
    // The cell is read as an unsigned low word: -1 asks for 65535 bytes, and 65536 gives 0, which
    // is refused below.
    const std::size_t count = static_cast<std::uint32_t>(countCell) & 0xFFFFu;
    if (count == 0) {
      recordCondition(state, condition::kEmptyRead);
      return;
    }
    std::size_t got = 0;
    const RequestStatus status =
        guardedCall(state, [&] { return state.fileSystem.read(handle, buffer, count, got); });
    if (!status.ok()) {
      recordCondition(state, status.dosError);
      return;
    }
    // A short count comes with a successful status, so it needs its own check; the bytes that did
    // arrive stay in buffer.
    if (got != count) recordCondition(state, condition::kShortRead);
  });
}

void fileClose(FileServiceState& state, const std::int16_t& handleCell) {
  serviceOperation(state, [] {}, [&] {
    // Compared as unsigned, so a cell of -1 becomes 65535, passes this check and is left for the
    // platform to refuse.
    if (static_cast<std::uint16_t>(handleCell) <= kLastProtectedHandle) {
      recordCondition(state, dos::kInvalidHandle);
      return;
    }
    const PlatformHandle handle = handleCell;
    const RequestStatus status =
        guardedCall(state, [&] { return state.fileSystem.close(handle); });
    if (!status.ok()) recordCondition(state, status.dosError);
  });
}

void fileTimes(FileServiceState& state, std::string_view name, NameTimes& times) {
  // Cleared before the body runs, since the bad-name path returns without touching times.
  times = {};
  serviceOperation(state, [&times] { times = {}; }, [&] {
    if (!toNameBuffer(state, name)) {
      recordCondition(state, condition::kBadName);
      return;
    }
    const RequestStatus status = guardedCall(
        state, [&] { return state.fileSystem.timesWithLink(platformName(state), times); });
    if (!status.ok()) {
      recordCondition(state, status.dosError);
      times = {};
    }
  });
}

void fileStatus(FileServiceState& state, std::string_view name, FileStatus& status) {
  status = {};
  serviceOperation(state, [&status] { status = {}; }, [&] {
    if (!toNameBuffer(state, name)) {
      recordCondition(state, condition::kBadName);
      return;
    }
    const RequestStatus result =
        guardedCall(state, [&] { return state.fileSystem.statusOf(platformName(state), status); });
    if (!result.ok()) {
      recordCondition(state, result.dosError);
      // Zeroed again in case the failed request had already written to it.
      status = {};
    }
  });
}

void fileDelete(FileServiceState& state, std::string_view name) {
  serviceOperation(state, [] {}, [&] {
    if (!toNameBuffer(state, name)) {
      recordCondition(state, condition::kBadName);
      return;
    }
    const RequestStatus status =
        guardedCall(state, [&] { return state.fileSystem.remove(platformName(state)); });
    // Access denied is not refined here: a directory and a protected file both leave 75.
    if (!status.ok()) recordCondition(state, status.dosError);
  });
}

void fileOpenForDelete(FileServiceState& state, std::string_view name, RemovalTarget& target) {
  target = {};
  serviceOperation(state, [&target] { target = {}; }, [&] {
    if (!toNameBuffer(state, name)) {
      recordCondition(state, condition::kBadName);
      return;
    }
    const RequestStatus status = guardedCall(
        state, [&] { return state.fileSystem.openForRemoval(platformName(state), target); });
    // The opening stays in target for the later deletion or move.
    if (status.ok()) return;
    // Here, unlike at the deletion, a sharing violation is told apart: the file is in use.
    recordCondition(state, refineSharing(state, status.dosError));
    target = {};
  });
}

void fileDeleteOpened(FileServiceState& state, RemovalTarget& target) {
  // No name is copied here: the request works on target alone, whatever the name buffer holds by
  // now.
  serviceOperation(state, [] {}, [&] {
    const RequestStatus status =
        guardedCall(state, [&] { return state.fileSystem.removeOpened(target); });
    // Access denied is not refined here: a directory and a protected file both leave 75.
    if (!status.ok()) recordCondition(state, status.dosError);
  });
}

namespace {

// Enough for a holding directory that a run a minute takes the same names into all day.
constexpr int kLastMoveSuffix = 9999;

}  // namespace

void fileMoveOpened(FileServiceState& state, RemovalTarget& target, std::string_view directory,
                    std::string& movedAs) {
  movedAs.clear();
  FileSystem& fileSystem = state.fileSystem;
  // Only a file at its new name or left at its old one is in this opening: nothing was
  // written through it, so giving it back loses nothing whatever close says.
  const auto giveBack = [&] {
    if (target.handle != kNoHandle) (void)fileSystem.close(target.handle);
    // Marks the opening as gone, so that a second giveBack closes nothing.
    target.handle = kNoHandle;
  };
  serviceOperation(state, [&] { movedAs.clear(); giveBack(); }, [&] {
    const std::string base = std::string(directory) + fileSystem.directorySeparator() +
                             target.name;
    RequestStatus status;
    // With a base of D/A the candidates are D/A, D/A.1, D/A.2 and so on to D/A.9999, at most 10000
    // tries. They go straight to the request, not through the name buffer, so its 64-character
    // limit does not apply.
    for (int suffix = 0; suffix <= kLastMoveSuffix; ++suffix) {
      const std::string candidate = suffix == 0 ? base : base + "." + std::to_string(suffix);
      status = guardedCall(state, [&] { return fileSystem.moveOpened(target, candidate); });
      if (status.ok()) {
        movedAs = candidate;
        break;
      }
      // Only a taken name leads on to the next suffix; any other failure ends the search with its
      // status kept.
      if (status.dosError != dos::kFileExists) break;
    }
    // The status comes from the move, so the result of this close cannot change what is recorded.
    // If every name was taken, it still holds the last refusal.
    giveBack();
    if (!status.ok()) recordCondition(state, status.dosError);
  });
}

}  // namespace tiksweep
