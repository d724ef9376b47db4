// Stub: stands in for the sequential files until their real implementation is merged, so that
// this branch links. Closing everything does nothing (nothing can be open); every other
// operation fails with 5 "Illegal function call".
#include "console/sequential_files.h"

#include "console/run_error.h"

namespace tiksweep {

void sequentialOpen(OpenFileTable&, std::string_view, int, FileMode, std::source_location where) {
  throw RunError(5, where);
}

void sequentialClose(OpenFileTable&, int, std::source_location where) { throw RunError(5, where); }

bool sequentialAtEnd(OpenFileTable&, int, std::source_location where) { throw RunError(5, where); }

std::string sequentialReadLine(OpenFileTable&, int, std::source_location where) {
  throw RunError(5, where);
}

void sequentialWrite(OpenFileTable&, int, std::string_view, std::source_location where) {
  throw RunError(5, where);
}

void sequentialCloseAll(OpenFileTable&, std::source_location) {}

std::int16_t textFind(std::string_view, std::string_view, int, std::source_location where) {
  throw RunError(5, where);
}

std::string textFrom(std::string_view, int, std::source_location where) {
  throw RunError(5, where);
}

}  // namespace tiksweep
