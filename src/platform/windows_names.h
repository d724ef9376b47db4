// Names on Windows: which directory entries a Windows program can reach by their names, and
// letter case as Windows file systems compare names.
//
// A directory that Windows reaches over a network share or through Wine can hold names that
// only another system could make: "..\X.TIC", "SUB\X.TIC", "z:KEEP.TIC", "Q-X.", "CON.TIC".
// Handed to a Windows request, each is taken for something else (a path, a drive, a stream, a
// name without its dot, a device), so such an entry is never worked on.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace tiksweep {

// Whether name, the name of one directory entry, reaches that entry and nothing else when a
// Windows request is given it: 1 or more characters, none of \ / : * ? " < > | and none below
// U+0020, not ending in a dot or a space, and not the name of a device (CON, PRN, AUX, NUL,
// CONIN$, CONOUT$, COM1 to COM9 and LPT1 to LPT9, the digits 1 to 3 also as superscripts), in
// any letter case, alone or before a dot, with or without spaces before that dot.
bool windowsCanAddress(std::wstring_view name);
// Why windowsCanAddress refuses name, in words for the operator: "a name ending in a dot or a
// space", "a character Windows does not allow in a name" or "a name Windows keeps for a
// device"; empty when it does not refuse it.
std::string_view whyWindowsCannotAddress(std::wstring_view name);

// The wide form of bytes in a code page; false when they are no name the system can take: a
// NUL inside, which would cut the name short, or bytes the code page does not define.
bool wideFromCodePage(unsigned codePage, std::string_view bytes, std::wstring& wide);

// The bytes of wide in a code page, exactly: no character replaced by a default or by a "best
// fit" look-alike, and the bytes turn back into the very same wide text. False otherwise; then
// bytes hold a lossy form with '?' for every character the code page lacks, good for telling
// whether a name would match a pattern and for naming it in a message.
bool codePageFromWide(unsigned codePage, std::wstring_view wide, std::string& bytes);

// Upper case in the bytes of one code page, as Windows file systems compare names: each
// character is turned into its wide form, upper-cased by the invariant mapping and turned
// back. A character whose upper case the code page cannot carry in exactly as many bytes, or
// at all, stays as it is, as does a byte that is no character of the code page; no byte is
// added or taken away, so the result fits wherever the name did.
class CodePageLetterCase {
 public:
  explicit CodePageLetterCase(unsigned codePage);

  void upperCase(std::string& bytes) const;

 private:
  // The bytes the character that starts with lead takes, 1 for a byte that stands alone.
  std::size_t characterLength(unsigned char lead) const;

  unsigned codePage_;
  bool utf8_;
  // Each byte that is a character by itself, upper-cased: one look-up a byte where the code
  // page has no characters of more than one byte.
  std::array<unsigned char, 256> single_{};
  std::array<bool, 256> leads_{};  // bytes that start a character of more than one byte
};

}  // namespace tiksweep
