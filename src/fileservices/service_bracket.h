// The service bracket every file-service operation runs inside, and the guarded request.
//
// An operation opens the bracket with its exit point (serviceEnter), makes each platform request
// through guardedCall, and closes the bracket (serviceLeave) on every path. Inside the bracket
// criticalTrap is the critical-error handler: a device-level failure during a request records a
// code, and guardedCall then sends the operation to its exit point instead of returning. So
// after a critical error an operation makes no further request, gives its failure result and
// still closes the bracket.
//
// The exit point is carried out by an exception that guardedCall throws and serviceOperation
// catches around the operation's body; it never leaves the file services. serviceLeave runs
// from a destructor, so it runs on every path out of the body.
#pragma once

#include <cstdint>
#include <utility>

#include "fileservices/file_service_state.h"

namespace tiksweep {

// Registers the exit point, saves the handler in place and puts criticalTrap there, reads the
// platform version, clears errorCode and criticalFlag.
void serviceEnter(FileServiceState& state, ExitPoint exitPoint);
// Puts the saved handler back and drops the exit point; errorCode keeps its value.
void serviceLeave(FileServiceState& state);

// The file services' critical-error handler: records the sharing or lock violation the platform
// reports (version 3 or later), else the criticalTable code, and raises criticalFlag. Never
// shows anything; the failed request is ignored.
void criticalTrap(FileServiceState& state, std::uint16_t criticalCode);

namespace detail {
// Thrown by guardedCall to leave the operation's body for its exit point.
struct ExitPointReached {};
// Hands a critical status to the handler in place; throws ExitPointReached when the handler
// raised the flag and an exit point is registered.
void afterRequest(FileServiceState& state, const RequestStatus& status);
}  // namespace detail

// Makes one platform request and gives its status, unless a critical error occurred during it:
// then the operation continues at its exit point, whatever the request returned. Without an
// exit point registered the request is given back failed, with its own status.
template <class Request>
RequestStatus guardedCall(FileServiceState& state, Request&& request) {
  const RequestStatus status = std::forward<Request>(request)();
  // A listing makes one request per match: one that went well, with no critical error raised
  // meanwhile, leaves nothing to do.
  if (!status.ok() || state.criticalFlag != 0) detail::afterRequest(state, status);
  return status;
}

// Runs body as one operation: serviceEnter with exitPoint, body, and on a critical error the
// exit point in place of the rest of body; serviceLeave on every path.
template <class Body>
void serviceOperation(FileServiceState& state, ExitPoint exitPoint, Body&& body) {
  struct Closer {
    FileServiceState& state;
    ~Closer() { serviceLeave(state); }
  };
  serviceEnter(state, std::move(exitPoint));
  const Closer closer{state};
  try {
    std::forward<Body>(body)();
  } catch (const detail::ExitPointReached&) {
    state.exitPoint();
  }
}

}  // namespace tiksweep
