// The ASCII letters' upper case, the one folding that every file system here applies to names
// (and the 8.3 match to patterns), in whatever character type the name is held.
#pragma once

namespace tiksweep {

template <class Character>
constexpr Character upperAscii(Character c) {
  return c >= Character('a') && c <= Character('z') ? Character(c - 'a' + 'A') : c;
}

}  // namespace tiksweep
