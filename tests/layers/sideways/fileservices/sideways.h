// A sibling of the same height.
#include "console/console.h"
