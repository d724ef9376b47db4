#include "runfiles/run_log.h"

#include <cstdio>
#include <utility>

#include "console/escaped_controls.h"

namespace tiksweep {

RunLog::RunLog(FileSystem& fileSystem, System& system) : fileSystem_(fileSystem), system_(system) {}

RunLog::~RunLog() { close(); }

void RunLog::close() {
  // Every line went out in a write of its own; the file keeps what was written, whatever the
  // close says, and there is nobody left to tell.
  if (isOpen()) (void)fileSystem_.close(handle_);
  handle_ = kNoHandle;
  place_ = {};
}

std::optional<std::string> RunLog::open(std::string_view name) {
  PlatformHandle handle = kNoHandle;
  FilePlace place;
  const RequestStatus status = fileSystem_.openForAppend(name, handle, place);
  if (!status.ok()) return status.wordsOr("not a file that can be written to");
  handle_ = handle;
  name_.assign(name);
  place_ = std::move(place);
  return std::nullopt;
}

std::string RunLog::stamp(const LocalDateTime& now, std::uint32_t processId) {
  // ISO 8601 with the offset from UTC, so that logs of machines in other zones, or from
  // either side of a change of summer time, sort and compare.
  const int offset = now.utcOffsetMinutes < 0 ? -now.utcOffsetMinutes : now.utcOffsetMinutes;
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d tiksweep[%u] ",
                now.year, now.month, now.day, now.hour, now.minute, now.second,
                now.utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60, processId);
  return text;
}

std::optional<std::string> RunLog::line(std::string_view text) {
  if (!isOpen()) return std::nullopt;
  std::string line = stamp(system_.localDateTime(), system_.processId());
  line += withControlsEscaped(text);
  line += system_.lineEnd();
  std::size_t written = 0;
  const RequestStatus status = fileSystem_.write(handle_, line.data(), line.size(), written);
  if (!status.ok()) return status.wordsOr("the write failed");
  if (written < line.size()) return std::string("the disk is full");
  return std::nullopt;
}

}  // namespace tiksweep
