// The lead bytes of the code page a file system's names are written in, as one table read
// once: queue lines are searched byte by byte for separators, and a question to the platform
// for every byte would cost a call each.
//
// A lead byte and the byte after it are one character; that second byte is never a separator,
// though it may have the value of a backslash. The table is empty (any() is false) where no
// byte leads such a character, as on Linux, and a search then keeps to its byte-wise path.
#pragma once

#include <array>
#include <cstddef>

#include "platform/file_system.h"

namespace tiksweep {

class LeadBytes {
 public:
  LeadBytes() = default;  // no lead bytes

  static LeadBytes of(const FileSystem& fileSystem) {
    LeadBytes table;
    for (unsigned byte = 0; byte < 256; ++byte)
      if (fileSystem.isLeadByte(static_cast<unsigned char>(byte)))
        table.add(static_cast<unsigned char>(byte), static_cast<unsigned char>(byte));
    return table;
  }

  // Makes first to last lead bytes.
  void add(unsigned char first, unsigned char last) {
    for (unsigned byte = first; byte <= last; ++byte) leads_[byte] = true;
    any_ = any_ || first <= last;
  }

  bool any() const { return any_; }
  bool isLead(unsigned char byte) const { return leads_[byte]; }

  // How many bytes the character at text[at] takes: 2 for a lead byte with a byte after it,
  // else 1.
  std::size_t characterLength(const char* text, std::size_t at, std::size_t size) const {
    return isLead(static_cast<unsigned char>(text[at])) && at + 1 < size ? 2 : 1;
  }

 private:
  std::array<bool, 256> leads_{};
  bool any_ = false;
};

}  // namespace tiksweep
