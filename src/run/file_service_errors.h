// The run stops where the file services could not give it a result it can act on safely.
//
// The file services never stop the run themselves; they leave a code. Where acting on a partial
// result could delete a TIC file the queue names (a queue count cut short, a keep list not read
// back whole) or would report a failure as an ordinary end (a directory that cannot be read
// shown as an empty queue), the run ends through the error stop with that code.
#pragma once

#include <cstdint>

#include "console/run_error.h"
#include "console/source_location.h"
#include "fileservices/file_services.h"

namespace tiksweep {

// subject names the file or pattern the failed operation was given.
inline void stopOnFileError(const FileServiceState& services, std::string_view subject,
                            SourceLocation where = SourceLocation::current()) {
  if (const std::int16_t code = getFileError(services); code != 0)
    throw RunError(code, where, subject, std::string(services.failure.words()));
}

// As stopOnFileError, after a listing into slots from firstSlot on: a listing that wrote no
// slot because nothing matched (the directory lost its last match since the count) leaves "not
// found", which is no failure; once a slot is written, "not found" is a search that broke off.
inline void stopOnListingError(const FileServiceState& services, std::string_view subject,
                               const NameSlot& firstSlot,
                               SourceLocation where = SourceLocation::current()) {
  const std::int16_t code = getFileError(services);
  if (code == 0) return;
  if (code == error_number::kFileNotFound && firstSlot.unwritten()) return;
  throw RunError(code, where, subject, std::string(services.failure.words()));
}

}  // namespace tiksweep
