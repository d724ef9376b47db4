// UTF-8, the form in which a terminal on this platform is given a code point.
#pragma once

#include <string>

namespace tiksweep {

// Appends code point (below U+10000, as every glyph the program shows) to out as UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

}  // namespace tiksweep
