// A lock the run holds, as the error stop sees it: something to give up before the stop waits
// for a key, so that a person who takes their time keeps no other run out. The console knows
// nothing else of the lock; what it locks and how lives above the console.
#pragma once

namespace tiksweep {

class HeldLock {
 public:
  // Gives the lock up; giving up a lock not held does nothing. Never fails.
  virtual void release() = 0;

 protected:
  ~HeldLock() = default;
};

}  // namespace tiksweep
