// Stub: stands in for the POSIX file platform until its real implementation is merged. Every
// request fails with "file not found", so a run sees an empty directory.
#pragma once

#include "platform/file_system.h"

namespace tiksweep {

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() = default;

  std::uint8_t dosMajor() override;
  std::uint16_t extendedError() override;
  RequestStatus findFirst(std::string_view pattern, std::uint8_t attributes,
                          FindBuffer& found) override;
  RequestStatus findNext(FindBuffer& found) override;
  RequestStatus open(std::string_view name, AccessMode mode, LinkPolicy links,
                     PlatformHandle& handle) override;
  RequestStatus create(std::string_view name, PlatformHandle& handle) override;
  RequestStatus read(PlatformHandle handle, void* buffer, std::size_t size,
                     std::size_t& got) override;
  RequestStatus write(PlatformHandle handle, const void* buffer, std::size_t size,
                      std::size_t& written) override;
  RequestStatus truncate(PlatformHandle handle) override;
  RequestStatus seekToEnd(PlatformHandle handle) override;
  RequestStatus close(PlatformHandle handle) override;
  RequestStatus identity(PlatformHandle handle, FileIdentity& identity) override;
  RequestStatus remove(std::string_view name) override;
  RequestStatus attributes(std::string_view name, std::uint8_t& attributes) override;
};

}  // namespace tiksweep
