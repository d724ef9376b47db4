#include "run/holding_directory.h"

#include <cstdio>

#include "fileservices/file_service_state.h"
#include "fileservices/handle_access.h"
#include "platform/file_system.h"
#include "platform/system.h"

namespace tiksweep {
namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

// The refusal of a directory that cannot take the run's moves, and why.
std::string cannotMoveTo(std::string_view directory, std::string_view why) {
  return "cannot move to " + quoted(directory) + ": " + std::string(why);
}

constexpr std::string_view kOtherFileSystem =
    "it lies on another file system than the queue directory";

// A name given with a separator at its end ("held/") names the same directory; a day's
// directory joined to it would show the separator twice.
std::string withoutTrailingSeparators(std::string_view name, char separator) {
  std::string trimmed(name);
  while (trimmed.size() > 1 && (trimmed.back() == separator || trimmed.back() == '/') &&
         trimmed[trimmed.size() - 2] != ':')
    trimmed.pop_back();
  return trimmed;
}

std::string dayName(const LocalDateTime& now) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}

// Why a directory cannot hold the run's files, or nothing when it can: it must be a directory,
// and neither the queue directory nor one on another device.
std::optional<std::string> unfitDirectory(FileSystem& fileSystem, const std::string& directory,
                                          const FileIdentity& queue) {
  FileIdentity identity;
  if (const RequestStatus found = fileSystem.directoryIdentity(directory, identity); !found.ok())
    return cannotMoveTo(directory, found.wordsOr("it is no directory"));
  if (identity == queue) return cannotMoveTo(directory, "it is the queue directory");
  if (identity.device != queue.device) return cannotMoveTo(directory, kOtherFileSystem);
  return std::nullopt;
}

// The trial itself: what each move of the run will do, done once with a file of the run's own
// through the same opening for removal and the same move, a taken name included.
std::optional<std::string> tryMove(FileSystem& fileSystem, System& system,
                                   const std::string& dated) {
  const std::string trial = trialFileName(system);
  PlatformHandle handle = kNoHandle;
  if (const RequestStatus made = fileSystem.create(trial, handle); !made.ok())
    return "cannot try a move to " + quoted(dated) + ": cannot make the file " + quoted(trial) +
           " in the queue directory: " + made.wordsOr("it cannot be made");
  // Nothing was written to it: a close that fails loses nothing, and the removal below tells.
  (void)fileSystem.close(handle);
  FileServiceState services(fileSystem);
  RemovalTarget target;
  std::string movedAs;
  fileOpenForDelete(services, trial, target);
  RequestStatus moved = services.failure;
  if (moved.ok() && target.elsewhere) {
    moved = RequestStatus::failure(dos::kAccessDenied, "the file made for the trial leads elsewhere");
  } else if (moved.ok()) {
    fileMoveOpened(services, target, dated, movedAs);
    moved = services.failure;
  }
  // Each outcome leaves the scratch file at one of its two names: that one goes again.
  const std::string left = moved.ok() ? movedAs : trial;
  const RequestStatus removed = fileSystem.remove(left);
  if (!moved.ok()) {
    const std::string reason = moved.wordsOr("the move failed");
    if (moved.dosError == dos::kNotSameDevice) return cannotMoveTo(dated, kOtherFileSystem);
    if (moved.dosError == dos::kInvalidFunction)
      return cannotMoveTo(dated, "its file system cannot move a file without replacing one (" +
                                     reason + ")");
    return cannotMoveTo(dated, "a trial move failed: " + reason);
  }
  if (!removed.ok())
    return "cannot remove the trial file " + quoted(left) + ": " +
           removed.wordsOr("it cannot be removed");
  return std::nullopt;
}

}  // namespace

std::string trialFileName(System& system) {
  return "tiksweep-trial-move." + std::to_string(system.processId());
}

HoldingPlace prepareHolding(FileSystem& fileSystem, System& system, std::string_view holding,
                            bool dryRun) {
  HoldingPlace place;
  const std::string directory =
      withoutTrailingSeparators(holding, fileSystem.directorySeparator());
  place.dated = directory + fileSystem.directorySeparator() + dayName(system.localDateTime());
  FileIdentity queue;
  if (const RequestStatus found = fileSystem.directoryIdentity(".", queue); !found.ok()) {
    place.refusal = "cannot tell the queue directory: " + found.wordsOr("it cannot be looked up");
    return place;
  }
  if (auto unfit = unfitDirectory(fileSystem, directory, queue)) {
    place.refusal = std::move(*unfit);
    return place;
  }
  if (dryRun) return place;
  const RequestStatus made = fileSystem.makeDirectory(place.dated);
  if (!made.ok() && made.dosError != dos::kFileExists) {
    place.refusal =
        "cannot make the directory " + quoted(place.dated) + ": " + made.wordsOr("it cannot be made");
    return place;
  }
  // What took the day's name may be a file, a link to the queue directory, or a mount.
  if (auto unfit = unfitDirectory(fileSystem, place.dated, queue)) {
    place.refusal = std::move(*unfit);
    return place;
  }
  if (auto failed = tryMove(fileSystem, system, place.dated)) place.refusal = std::move(*failed);
  return place;
}

}  // namespace tiksweep
