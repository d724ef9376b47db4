// The failures a platform's error table gives, written the way its cases read (a DOS error, a
// device's critical error), and the one check that holds for every error of either platform.
// The POSIX and the Win32 table's tests share them; each is built for its own platform only.
#pragma once

#include <cstdint>

#include <gtest/gtest.h>

#include "platform/failed_request.h"
#include "platform/failure_table.h"

namespace tiksweep::testing {

// One case of a table: the platform's error at a request, and the failure it must become.
template <typename Error>
struct MappingCase {
  Error error;
  FailedRequest request;
  MappedFailure expected;
};

// A DOS error; its extended error is the code itself unless one is given (a sharing or lock
// violation is access denied with an extended error of its own).
inline MappedFailure dos(std::uint16_t code, std::uint16_t extended = 0) {
  return {RequestStatus::failure(code), extended != 0 ? extended : code};
}

// A critical error of the device; DOS numbers its extended error 19 past the device's code.
inline MappedFailure device(std::uint8_t code) {
  return {RequestStatus::criticalError(code), static_cast<std::uint16_t>(19 + code)};
}

// Every error from first up to (not including) end, at every request, maps to a failure, and
// a critical one only with a device code DOS has.
template <typename Error, typename Map>
void expectEveryMappingAFailure(Error first, Error end, Map map) {
  for (Error error = first; error < end; ++error)
    for (int request = 0; request <= static_cast<int>(FailedRequest::attributes); ++request) {
      const MappedFailure mapped = map(error, static_cast<FailedRequest>(request));
      EXPECT_FALSE(mapped.status.ok()) << error;
      if (mapped.status.critical) {
        EXPECT_LE(mapped.status.criticalCode, 12) << error;
      }
    }
}

}  // namespace tiksweep::testing
