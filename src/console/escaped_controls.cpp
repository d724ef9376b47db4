#include "console/escaped_controls.h"

namespace tiksweep {

namespace {

void escape(std::string& out, unsigned char byte) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0x0F];
}

}  // namespace

std::string withControlsEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto byte = static_cast<unsigned char>(text[at]);
    // C2 80 to C2 9F: a C1 control in UTF-8, which a terminal in UTF-8 acts on (C2 9B is CSI).
    const bool c1 = byte == 0xC2 && at + 1 < text.size() &&
                    static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[at + 1]) <= 0x9F;
    if (c1) {
      escape(out, byte);
      escape(out, static_cast<unsigned char>(text[++at]));
      continue;
    }
    if (byte >= 0x20 && byte != 0x7F) {
      out += static_cast<char>(byte);
      continue;
    }
    escape(out, byte);
  }
  return out;
}

}  // namespace tiksweep
