/*
 * Tests the bracket around each file service operation. Entering clears the error state, notes the
 * DOS version and swaps the critical-error trap in for the system handler; leaving puts the old
 * handler back. Inside, requests go through guardedCall, and a critical error there records its
 * code and sends control to the operation's exit point, skipping the rest of the body. Ordinary
 * failures come back as a status for the body to handle.
 */
#include "fileservices/service_bracket.h"

#include <gtest/gtest.h>

#include "fileservices/error_state.h"
#include "support/fake_file_system.h"

namespace tiksweep {
namespace {

using testing::FakeFileSystem;
using testing::Request;

class ServiceBracketTest : public ::testing::Test {
 protected:
  // One guarded open of "A", then one more, as an operation; the exit point marks itself.
  void twoOpens() {
    serviceOperation(state, [this] { exitPointRan = true; }, [this] {
      PlatformHandle handle = kNoHandle;
      guardedCall(state, [&] { return fs.open("A", AccessMode::readOnly, LinkPolicy::follow, handle); });
      handlerDuringOperation = state.criticalHandler;
      // Reached only if the first call returned; the number of open requests therefore tells
      // whether the body was cut short.
      guardedCall(state, [&] { return fs.open("A", AccessMode::readOnly, LinkPolicy::follow, handle); });
      bodyFinished = true;
    });
  }

  FakeFileSystem fs;
  FileServiceState state{fs};
  bool exitPointRan = false;
  bool bodyFinished = false;
  // Stays null when the body is cut off at its first request.
  CriticalHandler handlerDuringOperation = nullptr;
};

TEST_F(ServiceBracketTest, EnterClearsTheStateAndPutsTheTrapInPlaceUntilLeave) {
  fs.setDosMajor(5);
  state.errorCode = 53;
  // Stale code and flag, as an earlier operation might leave them; entering must clear both.
  state.criticalFlag = 1;
  serviceEnter(state, [] {});
  EXPECT_EQ(state.errorCode, 0);
  EXPECT_EQ(state.criticalFlag, 0);
  EXPECT_EQ(state.dosMajor, 5);
  EXPECT_EQ(state.criticalHandler, criticalTrap);
  EXPECT_EQ(state.savedCriticalHandler, systemCriticalHandler);
  EXPECT_TRUE(state.exitPoint);
  // Recorded inside the bracket to show that leaving restores the handler but keeps the code for
  // the caller: condition 2 is still 53 afterwards.
  recordCondition(state, 2);
  serviceLeave(state);
  EXPECT_EQ(state.criticalHandler, systemCriticalHandler);
  EXPECT_FALSE(state.exitPoint);
  EXPECT_EQ(state.errorCode, 53);
}

TEST_F(ServiceBracketTest, ACriticalErrorSendsTheOperationToItsExitPointAndClosesTheBracket) {
  // The file exists, so nothing but the injected critical error can stop the first open.
  fs.addFile("A");
  fs.failCall(Request::open, 1, RequestStatus::criticalError(critical::kDriveNotReady));
  twoOpens();
  EXPECT_TRUE(exitPointRan);
  EXPECT_FALSE(bodyFinished);
  EXPECT_EQ(fs.calls(Request::open), 1);  // no request after the critical error
  EXPECT_EQ(state.errorCode, 71);
  EXPECT_EQ(state.criticalFlag, 0);
  EXPECT_EQ(state.criticalHandler, systemCriticalHandler);
}

TEST_F(ServiceBracketTest, AnOrdinaryFailureLetsTheOperationGoOn) {
  fs.failCall(Request::open, 1, RequestStatus::failure(dos::kFileNotFound));
  twoOpens();
  EXPECT_FALSE(exitPointRan);
  EXPECT_TRUE(bodyFinished);
  EXPECT_EQ(handlerDuringOperation, criticalTrap);
  EXPECT_EQ(fs.calls(Request::open), 2);
  // guardedCall does not record an ordinary failure; the code stays 0 unless the body records one
  // itself.
  EXPECT_EQ(state.errorCode, 0);
}

TEST_F(ServiceBracketTest, TheTrapRecordsSharingAndLockViolationsFromVersion3On) {
  struct Case {
    std::uint8_t major;
    std::uint16_t extended;
    std::uint16_t code;
  };
  // In version 3 the extended error takes precedence over the critical code: 71 for a drive not
  // ready turns into 86 or 85.
  const Case cases[] = {
      {3, 21, 71},                       // drive not ready: not a sharing or lock violation
      {3, dos::kSharingViolation, 86},
      {3, dos::kLockViolation, 85},
      {2, 21, 71},
      {2, dos::kSharingViolation, 71},   // before version 3 the extended error is not asked
  };
  for (const Case& c : cases) {
    fs.clearFaults();
    fs.addFile("A");
    fs.setDosMajor(c.major);
    fs.failCall(Request::open, 1, RequestStatus::criticalError(critical::kDriveNotReady), false,
                c.extended);
    // twoOpens only ever sets this mark, so it is reset for each case.
    exitPointRan = false;
    twoOpens();
    EXPECT_TRUE(exitPointRan);
    EXPECT_EQ(state.errorCode, c.code) << "version " << int(c.major) << ", extended " << c.extended;
  }
}

TEST_F(ServiceBracketTest, OutsideAnOperationACriticalErrorIsJustTheRequestsResult) {
  state.errorCode = 53;
  PlatformHandle handle = kNoHandle;
  fs.failCall(Request::open, 1, RequestStatus::criticalError(critical::kReadFault));
  const RequestStatus status = guardedCall(
      state, [&] { return fs.open("A", AccessMode::readOnly, LinkPolicy::follow, handle); });
  EXPECT_EQ(status, RequestStatus::criticalError(critical::kReadFault));
  // With no bracket entered the trap is not in place, so neither the earlier code nor the flag
  // changes.
  EXPECT_EQ(state.errorCode, 53);
  EXPECT_EQ(state.criticalFlag, 0);
}

TEST_F(ServiceBracketTest, WithoutAnExitPointTheTrappedRequestIsGivenBackFailed) {
  // With no exit point there is nowhere to jump: the code is still recorded, but control returns
  // to the caller, who has to look at the status.
  serviceEnter(state, nullptr);
  PlatformHandle handle = kNoHandle;
  fs.failCall(Request::open, 1, RequestStatus::criticalError(critical::kWriteProtected));
  const RequestStatus status = guardedCall(
      state, [&] { return fs.open("A", AccessMode::readOnly, LinkPolicy::follow, handle); });
  EXPECT_FALSE(status.ok());
  EXPECT_EQ(state.errorCode, 70);
  EXPECT_EQ(state.criticalFlag, 0);
  serviceLeave(state);
}

}  // namespace
}  // namespace tiksweep
