/*
 * Resets the shared extended FCB to a search for every name.
 */
#include "fileservices/extended_fcb.h"

#include <algorithm>

namespace tiksweep {
namespace {

constexpr std::uint8_t kExtendedFlag = 0xFF;
constexpr std::size_t kAttributeByte = 6;
constexpr std::size_t kFirstNameByte = 8;
constexpr std::size_t kNameAndExtensionBytes = 11;

}  // namespace

void prepareExtendedFcb(FileServiceState& state, std::uint8_t attribute) {
  auto& fcb = state.extendedFcb;
  // Clearing comes first, because the steps after it write only bytes 0, 6 and 8 to 18.
  fcb.fill(0);
  fcb[0] = kExtendedFlag;
  fcb[kAttributeByte] = attribute;
  std::fill_n(fcb.begin() + kFirstNameByte, kNameAndExtensionBytes, '?');
}

}  // namespace tiksweep
