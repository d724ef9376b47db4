/*
 * Checks how errorNumberFor turns a failed file request into an error number. One table covers the
 * four kinds of request, each row pairing a status, an extended error and a DOS major version with
 * the number expected. The same status can give different numbers: with no handle left, opening
 * for input gives 53 and opening for output gives 67. The extended error changes the result in the
 * rows for access denied under version 3, and not under version 2.
 */
#include "console/sequential_error_numbers.h"

#include <gtest/gtest.h>

#include <string>

namespace tiksweep {
namespace {

using R = SequentialRequest;

// Used for the trace text alone. The switch has no default, so a compiler that warns about
// unhandled enumerators can point out a new one here.
const char* requestText(R request) {
  switch (request) {
    case R::openForInput: return "open for input";
    case R::openForOutput: return "open for output";
    case R::create: return "create";
    case R::transfer: return "transfer";
  }
  // Not reached by the four enumerators above, but the function must return something on this
  // path.
  return "?";
}

// extendedError and dosMajor are handed over together with the status, because the status alone
// does not settle the number: access denied can end as 67, 70 or 75.
struct MappingCase {
  R request;
  RequestStatus status;
  std::uint16_t extendedError;
  std::uint8_t dosMajor;
  int expected;
};

RequestStatus failure(std::uint16_t code) { return RequestStatus::failure(code); }
// A critical error is kept apart from an ordinary failure code. In the table it gives 68 while
// opening or creating and 75 during a transfer, even where the extended error is a sharing
// violation.
RequestStatus deviceFailure() {
  return RequestStatus::criticalError(critical::kGeneralFailure);
}

TEST(SequentialErrorNumbers, Table) {
  const MappingCase kCases[] = {
      // Opening for input.
      {R::openForInput, failure(dos::kFileNotFound), 2, 3, 53},
      {R::openForInput, failure(dos::kPathNotFound), 3, 3, 76},
      {R::openForInput, failure(dos::kNoHandleLeft), 4, 3, 53},
      {R::openForInput, failure(dos::kAccessDenied), 5, 3, 75},
      {R::openForInput, failure(dos::kAccessDenied), dos::kSharingViolation, 3, 70},
      {R::openForInput, failure(dos::kAccessDenied), dos::kLockViolation, 3, 70},
      {R::openForInput, failure(dos::kAccessDenied), dos::kSharingViolation, 2, 75},
      {R::openForInput, failure(dos::kInvalidName), 123, 3, 64},
      {R::openForInput, failure(dos::kInvalidAccessCode), 12, 3, 53},
      {R::openForInput, deviceFailure(), 31, 3, 68},
      // Opening for output (an existing file).
      {R::openForOutput, failure(dos::kPathNotFound), 3, 3, 76},
      {R::openForOutput, failure(dos::kNoHandleLeft), 4, 3, 67},
      {R::openForOutput, failure(dos::kAccessDenied), 5, 3, 75},
      {R::openForOutput, failure(dos::kAccessDenied), dos::kLockViolation, 3, 70},
      {R::openForOutput, failure(dos::kAccessDenied), dos::kSharingViolation, 2, 75},
      {R::openForOutput, failure(dos::kInvalidName), 123, 3, 64},
      {R::openForOutput, failure(dos::kInvalidHandle), 6, 3, 67},
      {R::openForOutput, deviceFailure(), 31, 3, 68},
      // Creating the file the output open did not find.
      {R::create, failure(dos::kFileNotFound), 2, 3, 53},
      {R::create, failure(dos::kPathNotFound), 3, 3, 76},
      {R::create, failure(dos::kAccessDenied), 5, 3, 75},
      {R::create, failure(dos::kAccessDenied), dos::kCannotMakeEntry, 3, 67},
      {R::create, failure(dos::kAccessDenied), dos::kSharingViolation, 3, 70},
      {R::create, failure(dos::kAccessDenied), 5, 2, 67},
      {R::create, failure(dos::kNoHandleLeft), 4, 3, 67},
      {R::create, failure(dos::kFileExists), 80, 3, 67},
      {R::create, failure(dos::kInvalidName), 123, 3, 64},
      {R::create, deviceFailure(), 31, 3, 68},
      // Reads, writes, the cut and the close.
      {R::transfer, failure(dos::kAccessDenied), 5, 3, 75},
      {R::transfer, failure(dos::kAccessDenied), dos::kSharingViolation, 3, 70},
      {R::transfer, failure(dos::kAccessDenied), dos::kLockViolation, 3, 70},
      {R::transfer, failure(dos::kAccessDenied), dos::kLockViolation, 2, 75},
      {R::transfer, failure(dos::kInvalidHandle), 6, 3, 75},
      {R::transfer, RequestStatus::criticalError(critical::kReadFault), 30, 3, 75},
      {R::transfer, RequestStatus::criticalError(critical::kWriteFault), dos::kSharingViolation,
       3, 75},
  };
  for (const MappingCase& c : kCases) {
    // A single loop runs the whole table, so a failed check would show the same source line for
    // each row. The trace adds the values that identify the row.
    SCOPED_TRACE(std::string(requestText(c.request)) + ": dos error " +
                 std::to_string(c.status.dosError) + (c.status.critical ? " critical" : "") +
                 ", extended " + std::to_string(c.extendedError) + ", version " +
                 std::to_string(c.dosMajor));
    EXPECT_EQ(errorNumberFor(c.request, PlatformFailure{c.status, c.extendedError, c.dosMajor}),
              c.expected);
  }
}

}  // namespace
}  // namespace tiksweep
