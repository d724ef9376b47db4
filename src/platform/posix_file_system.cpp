// Stub: every request fails with "file not found"; replaced by the real POSIX platform at merge.
#include "platform/posix_file_system.h"

namespace tiksweep {

namespace {
constexpr RequestStatus kNotFound = RequestStatus::failure(dos::kFileNotFound);
}

std::uint8_t PosixFileSystem::dosMajor() { return 3; }
std::uint16_t PosixFileSystem::extendedError() { return dos::kFileNotFound; }
RequestStatus PosixFileSystem::findFirst(std::string_view, std::uint8_t, FindBuffer&) {
  return kNotFound;
}
RequestStatus PosixFileSystem::findNext(FindBuffer&) { return kNotFound; }
RequestStatus PosixFileSystem::open(std::string_view, AccessMode, LinkPolicy,
                                    PlatformHandle& handle) {
  handle = kNoHandle;
  return kNotFound;
}
RequestStatus PosixFileSystem::create(std::string_view, PlatformHandle& handle) {
  handle = kNoHandle;
  return kNotFound;
}
RequestStatus PosixFileSystem::read(PlatformHandle, void*, std::size_t, std::size_t& got) {
  got = 0;
  return kNotFound;
}
RequestStatus PosixFileSystem::write(PlatformHandle, const void*, std::size_t,
                                     std::size_t& written) {
  written = 0;
  return kNotFound;
}
RequestStatus PosixFileSystem::truncate(PlatformHandle) { return kNotFound; }
RequestStatus PosixFileSystem::seekToEnd(PlatformHandle) { return kNotFound; }
RequestStatus PosixFileSystem::close(PlatformHandle) { return kNotFound; }
RequestStatus PosixFileSystem::identity(PlatformHandle, FileIdentity&) { return kNotFound; }
RequestStatus PosixFileSystem::remove(std::string_view) { return kNotFound; }
RequestStatus PosixFileSystem::attributes(std::string_view, std::uint8_t&) { return kNotFound; }

}  // namespace tiksweep
