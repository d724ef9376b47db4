// An include of a higher layer by its own name: the error stop reaching for the lock itself.
#include "runfiles/file_lock.h"
