// The one way a failing step ends the run.
//
// Every step that cannot fail quietly (console operations, sequential files, the text steps,
// the sizing of name lists) throws RunError carrying the error number and the place in the
// run's code that called the step. Exactly one place catches it and performs the error stop;
// nothing else ends the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/error_numbers.h"
#include "console/source_location.h"

namespace tiksweep {

// The place that called a failing step, shown in the report as SSSS:OOOO: the segment is a
// stable number of the calling source file (derived from its base name, so it does not change
// with the build directory), the offset is the calling line.
struct Location {
  std::uint16_t segment = 0;
  std::uint16_t offset = 0;

  static Location of(const SourceLocation& where);
};

// A 16-bit number for a source file, the same in every build: FNV-1a over the base name.
std::uint16_t sourceFileNumber(std::string_view path);

// Beside the number and the place, a failure may say which file it concerns (the subject: a
// file name or a pattern) and, when the system refused a request, the system's own words for
// why (the reason); both are empty when there is nothing to say.
class RunError {
 public:
  RunError(int errorNumber, Location location) : errorNumber_(errorNumber), location_(location) {}
  RunError(int errorNumber, const SourceLocation& where, std::string_view subject = {},
           std::string_view reason = {})
      : errorNumber_(errorNumber), location_(Location::of(where)), subject_(subject),
        reason_(reason) {}

  int errorNumber() const { return errorNumber_; }
  Location location() const { return location_; }
  const std::string& subject() const { return subject_; }
  const std::string& reason() const { return reason_; }

 private:
  int errorNumber_;
  Location location_;
  std::string subject_;
  std::string reason_;
};

}  // namespace tiksweep
