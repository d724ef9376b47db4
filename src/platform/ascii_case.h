// The ASCII letters' upper case, the one folding that every file system here applies to names
// (and the 8.3 match to patterns), in whatever character type the name is held.
#pragma once

#include <cstddef>
#include <string>

namespace tiksweep {

template <class Character>
constexpr Character upperAscii(Character c) {
  return c >= Character('a') && c <= Character('z') ? Character(c - 'a' + 'A') : c;
}

// Turns the case of every ASCII letter of name from position first on, the spelling by which a
// directory that ignores letter case still finds the same entry; gives whether there was one.
inline bool turnAsciiCase(std::string& name, std::size_t first = 0) {
  bool anyLetter = false;
  for (std::size_t i = first; i < name.size(); ++i) {
    char& c = name[i];
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 'a' + 'A');
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    } else {
      continue;
    }
    anyLetter = true;
  }
  return anyLetter;
}

}  // namespace tiksweep
