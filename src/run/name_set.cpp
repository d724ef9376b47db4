#include "run/name_set.h"

#include <new>

#include "console/run_error.h"

namespace tiksweep {

bool NameSet::add(const NameSlot& slot, SourceLocation where) {
  try {
    return slots_.insert(slot).second;
  } catch (const std::bad_alloc&) {
    throw RunError(error_number::kOutOfMemory, where);
  }
}

}  // namespace tiksweep
