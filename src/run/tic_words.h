// The net under the line rule: every name of a TIC file that a queue line holds, in whatever
// layout another program wrote it (a tab or two spaces before it, a path with spaces, quotes,
// lower case, several names joined by commas).
//
// A line is split into words at control bytes, spaces, DEL and " ' / : < > \ |; a word, and
// each part of it between the punctuation a DOS name cannot hold (* + , ; = ? [ ]), is a TIC
// word when it is 1 to 12 bytes long and ends in ".TIC" in any letter case. So "A+B.TIC" gives
// "A+B.TIC" and "B.TIC", and "X.TIC,Y.TIC" gives "X.TIC,Y.TIC", "X.TIC" and "Y.TIC". A word
// is given as its bytes stand; nothing is folded.
//
// Where names are written in a code page with characters of two bytes, a lead byte and the
// byte after it are one character and never split anything: the second byte of a character
// may have the value of a backslash or of any other separator. A line holding no lead byte
// of such a code page gives the same words either way.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "platform/lead_bytes.h"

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

inline constexpr std::size_t kMaxTicWordLength = 12;

template <class Take>
void forEachTicWordOfBytes(std::string_view line, Take take) {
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

// The same a character at a time: which byte starts a character is known only from the
// line's start, so the line is walked forward once, each separator closing the part (and the
// word) that lies before it.
template <class Take>
void forEachTicWordOfCharacters(std::string_view line, const LeadBytes& leadBytes, Take take) {
  const char* const text = line.data();
  const std::size_t size = line.size();
  std::size_t wordStart = 0;
  std::size_t partStart = 0;
  // Where the last dot that stood alone as a character lies; only such a dot can start the
  // extension.
  std::size_t dot = std::string_view::npos;
  const auto endsInExtension = [&](std::size_t start, std::size_t end) {
    return dot != std::string_view::npos && dot >= start && end - dot == 4 &&
           isTicExtension(text + dot) && end - start <= kMaxTicWordLength;
  };
  for (std::size_t at = 0; at <= size;) {
    const std::size_t length = at == size ? 1 : leadBytes.characterLength(text, at, size);
    const auto byte = static_cast<unsigned char>(at == size ? '\0' : text[at]);
    const bool single = length == 1;
    const bool splitsWord = at == size || (single && splitsWords(byte));
    if (splitsWord || (single && splitsParts(byte))) {
      if (endsInExtension(partStart, at))
        take(std::string_view(text + partStart, at - partStart));
      if (splitsWord && wordStart != partStart && endsInExtension(wordStart, at))
        take(std::string_view(text + wordStart, at - wordStart));
      partStart = at + 1;
      if (splitsWord) wordStart = at + 1;
    } else if (single && byte == '.') {
      dot = at;
    }
    at += length;
  }
}

}  // namespace tic_words_detail

// Calls take(word) for each TIC word of line, in the order they end; a word that is a whole
// word and a part of itself is given once. Bytes that leadBytes names start characters of two
// bytes.
template <class Take>
void forEachTicWord(std::string_view line, const LeadBytes& leadBytes, Take take) {
  if (leadBytes.any())
    tic_words_detail::forEachTicWordOfCharacters(line, leadBytes, take);
  else
    tic_words_detail::forEachTicWordOfBytes(line, take);
}

}  // namespace tiksweep
