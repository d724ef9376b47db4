// An include that climbs out of its subsystem.
#include "../run/counter.h"
