// The net under the line rule: every name of a TIC file that a queue line holds, in whatever
// layout another program wrote it (a tab or two spaces before it, a path with spaces, quotes,
// lower case, several names joined by commas).
//
// A line is split into words at control bytes, spaces, DEL and " ' / : < > \ |; a word, and
// each part of it between the punctuation a DOS name cannot hold (* + , ; = ? [ ]), is a TIC
// word when it is 1 to 12 bytes long and ends in ".TIC" in any letter case. So "A+B.TIC" gives
// "A+B.TIC" and "B.TIC", and "X.TIC,Y.TIC" gives "X.TIC,Y.TIC", "X.TIC" and "Y.TIC". A word
// is given as its bytes stand; nothing is folded.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

namespace tiksweep {

namespace tic_words_detail {

inline bool splitsWords(unsigned char byte) {
  if (byte < 0x20 || byte == 0x7F) return true;
  switch (byte) {
    case ' ': case '"': case '\'': case '/': case ':': case '<': case '>': case '\\': case '|':
      return true;
    default:
      return false;
  }
}

inline bool splitsParts(unsigned char byte) {
  switch (byte) {
    case '*': case '+': case ',': case ';': case '=': case '?': case '[': case ']':
      return true;
    default:
      return false;
  }
}

inline bool isTicExtension(const char* dot) {
  return (dot[1] | 0x20) == 't' && (dot[2] | 0x20) == 'i' && (dot[3] | 0x20) == 'c';
}

}  // namespace tic_words_detail

inline constexpr std::size_t kMaxTicWordLength = 12;

// Calls take(word) for each TIC word of line, in the order they end; a word that is a whole
// word and a part of itself is given once.
template <class Take>
void forEachTicWord(std::string_view line, Take take) {
  using namespace tic_words_detail;
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  // Only a ".TIC" can end a TIC word, and most lines hold no dot at all.
  for (const char* dot = begin; end - dot >= 4; ++dot) {
    dot = static_cast<const char*>(std::memchr(dot, '.', static_cast<std::size_t>(end - dot - 3)));
    if (dot == nullptr) return;
    if (!isTicExtension(dot)) continue;
    const char* const wordEnd = dot + 4;
    const bool endsWord = wordEnd == end || splitsWords(static_cast<unsigned char>(*wordEnd));
    if (!endsWord && !splitsParts(static_cast<unsigned char>(*wordEnd))) continue;
    // Back from the dot to where the part starts, and on to where the word starts, no further
    // than a TIC word can reach.
    const char* const limit = wordEnd - kMaxTicWordLength > begin ? wordEnd - kMaxTicWordLength
                                                                   : begin;
    const char* partStart = dot;
    while (partStart > limit && !splitsWords(static_cast<unsigned char>(partStart[-1])) &&
           !splitsParts(static_cast<unsigned char>(partStart[-1])))
      --partStart;
    const bool partWhole = partStart == begin ||
                           splitsWords(static_cast<unsigned char>(partStart[-1])) ||
                           splitsParts(static_cast<unsigned char>(partStart[-1]));
    if (partWhole) take(std::string_view(partStart, static_cast<std::size_t>(wordEnd - partStart)));
    if (!endsWord) continue;
    const char* wordStart = partStart;
    while (wordStart > limit && !splitsWords(static_cast<unsigned char>(wordStart[-1])))
      --wordStart;
    const bool wordWhole = wordStart == begin || splitsWords(static_cast<unsigned char>(wordStart[-1]));
    if (wordWhole && wordStart != partStart)
      take(std::string_view(wordStart, static_cast<std::size_t>(wordEnd - wordStart)));
  }
}

}  // namespace tiksweep
