#include "console/output_open.h"

namespace tiksweep {

OutputOpen openOrCreateForOutput(FileSystem& fileSystem, std::string_view name,
                                 PlatformHandle& handle) {
  // Never through a link: a link planted under the file's name must not redirect the writes
  // (or the cut to length 0) onto some other file. Read access too, though nothing is read: an
  // SMB client may refuse to cut a file opened only for writing.
  OutputOpen result{fileSystem.open(name, AccessMode::readWrite, LinkPolicy::refuse, handle)};
  if (result.status != RequestStatus::failure(dos::kFileNotFound)) return result;
  result.status = fileSystem.create(name, handle);
  if (result.status.ok()) {
    result.created = true;
    return result;
  }
  if (result.status != RequestStatus::failure(dos::kFileExists)) {
    result.request = SequentialRequest::create;
    return result;
  }
  // Another process made it between the two requests: it is there now, so open that one.
  result.status = fileSystem.open(name, AccessMode::readWrite, LinkPolicy::refuse, handle);
  return result;
}

}  // namespace tiksweep
