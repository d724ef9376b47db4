#include "fileservices/service_bracket.h"

#include "fileservices/error_state.h"

namespace tiksweep {

void serviceEnter(FileServiceState& state, ExitPoint exitPoint) {
  state.exitPoint = std::move(exitPoint);
  state.savedCriticalHandler = state.criticalHandler;
  state.criticalHandler = criticalTrap;
  state.dosMajor = state.fileSystem.dosMajor();
  state.errorCode = 0;
  state.failure = RequestStatus::success();
  state.criticalFlag = 0;
}

void serviceLeave(FileServiceState& state) {
  state.criticalHandler = state.savedCriticalHandler;
  // The exit point belongs to the operation that is ending; nothing may resume there later.
  state.exitPoint = nullptr;
}

void criticalTrap(FileServiceState& state, std::uint16_t criticalCode) {
  if (state.dosMajor >= 3) {
    const ExtendedCondition extended = extendedCondition(state);
    if (extended.marked)
      recordCondition(state, extended.number);
    else
      recordCriticalError(state, criticalCode);
  } else {
    recordCriticalError(state, criticalCode);
  }
  state.criticalFlag = 1;
}

namespace detail {

void afterRequest(FileServiceState& state, const RequestStatus& status) {
  if (!status.ok()) state.failure = status;
  // Where DOS would call the handler in the middle of the request.
  if (status.critical) state.criticalHandler(state, status.criticalCode);
  if (state.criticalFlag == 0) return;
  state.criticalFlag = 0;
  if (state.exitPoint) throw ExitPointReached{};
}

}  // namespace detail
}  // namespace tiksweep
