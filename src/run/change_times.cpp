#include "run/change_times.h"

#include <cstdint>

#include "console/run_error.h"
#include "fileservices/file_services.h"
#include "run/file_service_errors.h"

namespace tiksweep {
namespace {

// A file time further ahead of the run's start than this comes from a clock that was wrong.
constexpr std::int64_t kClockSkewSeconds = 86'400;

bool changedSince(const FileTimes& times, const FileTime& moment, const FileTime& runStart) {
  const FileTime latest{runStart.seconds + kClockSkewSeconds, runStart.nanoseconds};
  const bool modifiedTrue = times.modified <= latest;
  const bool changedTrue = times.changed <= latest;
  // Neither time can be believed (a driver that dates files a month late): the file's age is
  // unknown, and only a file known to be old may go.
  if (!modifiedTrue && !changedTrue) return true;
  return (modifiedTrue && times.modified >= moment) || (changedTrue && times.changed >= moment);
}

}  // namespace

bool changedAtOrAfter(FileServiceState& services, const NameSlot& slot, const FileTime& moment,
                      const FileTime& runStart) {
  NameTimes times;
  fileTimes(services, slot, times);
  if (getFileError(services) == error_number::kFileNotFound) return false;
  stopOnFileError(services, slot.name());
  return changedSince(times.file, moment, runStart) ||
         (times.isLink && changedSince(times.link, moment, runStart));
}

}  // namespace tiksweep
