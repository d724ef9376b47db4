/*
 * Turns names between a code page's bytes and wide characters, tells which names Windows can
 * address, and upper-cases names without leaving their code page. Both the conversion to bytes and
 * the upper-casing turn their result back into wide characters and compare, so a substituted
 * character is noticed. CodePageLetterCase works out its byte tables once, at construction;
 * upperCase then looks single bytes up and converts longer characters one at a time.
 */
#include "platform/windows_names.h"

#include <windows.h>

#include <cwchar>

#include "platform/ascii_case.h"

namespace tiksweep {
namespace {

constexpr std::wstring_view kForbidden = L"\\/:*?\"<>|";

// Only text is folded, so upper must be given in upper case already.
bool equalIgnoringAsciiCase(std::wstring_view text, std::wstring_view upper) {
  if (text.size() != upper.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (upperAscii(text[i]) != upper[i]) return false;
  return true;
}

// The superscript digits count as well, since Windows reserves those port names too; 0 does not,
// so COM0 is an ordinary name.
bool isDeviceDigit(wchar_t c) {
  return (c >= L'1' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

// Whether base, a name up to its first dot, names a device wherever it stands in a path.
bool isDeviceName(std::wstring_view base) {
  while (!base.empty() && base.back() == L' ') base.remove_suffix(1);
  // Trailing spaces are gone by now: "nul .txt" arrives as "nul " and is compared as "nul".
  for (const std::wstring_view device : {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"})
    if (equalIgnoringAsciiCase(base, device)) return true;
  // The length test comes first and keeps base[3] in range; it also lets COM10 pass as an ordinary
  // name.
  return base.size() == 4 && isDeviceDigit(base[3]) &&
         (equalIgnoringAsciiCase(base.substr(0, 3), L"COM") ||
          equalIgnoringAsciiCase(base.substr(0, 3), L"LPT"));
}

// Code pages that refuse the flags which make a conversion exact; their round trip below still
// catches every character they cannot carry.
bool takesExactFlags(unsigned codePage) { return codePage != CP_UTF8 && codePage != 54936; }

// The upper case of one character given in the code page's bytes, in as many bytes; false when
// it is its own upper case, or the code page cannot carry that exactly.
bool upperCaseCharacter(unsigned codePage, const char* bytes, int size, std::string& upper) {
  // Two units hold a surrogate pair; a character needing more makes the conversion fail and is
  // left alone.
  wchar_t wide[2];
  const int wideLength = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, size, wide, 2);
  if (wideLength <= 0) return false;
  wchar_t upperWide[2];
  const int upperLength = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide, wideLength,
                                        upperWide, 2, nullptr, nullptr, 0);
  if (upperLength != wideLength ||
      std::wmemcmp(upperWide, wide, static_cast<std::size_t>(wideLength)) == 0)
    return false;
  // In code page 437, 0x82 (é) becomes 0x90 (É), but 0x85 (à) stays: 437 has no À, and without the
  // flag a best fit could turn it into a plain A.
  const bool exact = takesExactFlags(codePage);
  char back[8];
  BOOL usedDefault = FALSE;
  const int backLength =
      WideCharToMultiByte(codePage, exact ? WC_NO_BEST_FIT_CHARS : 0, upperWide, upperLength, back,
                          sizeof back, nullptr, exact ? &usedDefault : nullptr);
  // An upper case of another byte length is refused, so a name never changes length and callers
  // can replace in place.
  if (backLength != size || usedDefault) return false;
  wchar_t again[2];
  if (MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, back, backLength, again, 2) != upperLength ||
      std::wmemcmp(again, upperWide, static_cast<std::size_t>(upperLength)) != 0)
    return false;
  upper.assign(back, static_cast<std::size_t>(backLength));
  return true;
}

}  // namespace

bool wideFromCodePage(unsigned codePage, std::string_view bytes, std::wstring& wide) {
  wide.clear();
  if (bytes.empty()) return true;
  // A zero byte would convert without error, yet end the name early wherever it is read as a
  // terminated string.
  if (bytes.find('\0') != std::string_view::npos) return false;
  const int size = static_cast<int>(bytes.size());
  const int length = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (length <= 0) return false;
  wide.resize(static_cast<std::size_t>(length));
  return MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(),
                             length) == length;
}

// On false, bytes still holds a readable approximation, with substitutes for what could not be
// carried, so the result must be checked before the name is used.
bool codePageFromWide(unsigned codePage, std::wstring_view wide, std::string& bytes) {
  bytes.clear();
  if (wide.empty()) return true;
  const int wideLength = static_cast<int>(wide.size());
  const bool exact = takesExactFlags(codePage);
  const DWORD flags = exact ? WC_NO_BEST_FIT_CHARS : 0;
  const char* const fallback = exact ? "?" : nullptr;
  const int length =
      WideCharToMultiByte(codePage, flags, wide.data(), wideLength, nullptr, 0, fallback, nullptr);
  if (length <= 0) {
    bytes.assign(wide.size(), '?');
    return false;
  }
  bytes.resize(static_cast<std::size_t>(length));
  BOOL usedDefault = FALSE;
  WideCharToMultiByte(codePage, flags, wide.data(), wideLength, bytes.data(), length, fallback,
                      exact ? &usedDefault : nullptr);
  if (usedDefault) return false;
  // In UTF-8 a lone surrogate is written as U+FFFD with no default reported; only this comparison
  // catches it. The spare unit lets a result one too long show up as a different length.
  std::wstring back(wide.size() + 1, L'\0');
  const int backLength = MultiByteToWideChar(codePage, 0, bytes.data(), length, back.data(),
                                             static_cast<int>(back.size()));
  return backLength == wideLength &&
         std::wmemcmp(back.data(), wide.data(), wide.size()) == 0;
}

// Takes a single component, not a path. An empty answer means the name can be addressed; the
// others are literals, so the view stays valid.
std::string_view whyWindowsCannotAddress(std::wstring_view name) {
  if (name.empty()) return "an empty name";
  if (name.back() == L'.' || name.back() == L' ') return "a name ending in a dot or a space";
  for (const wchar_t c : name)
    if (c < 0x20 || kForbidden.find(c) != std::wstring_view::npos)
      return "a character Windows does not allow in a name";
  // Without a dot, find gives npos and the whole name is tested. "nul.tar.gz" is refused for its
  // "nul", while "console.txt" passes.
  if (isDeviceName(name.substr(0, name.find(L'.')))) return "a name Windows keeps for a device";
  return {};
}

bool windowsCanAddress(std::wstring_view name) { return whyWindowsCannotAddress(name).empty(); }

CodePageLetterCase::CodePageLetterCase(unsigned codePage)
    : codePage_(codePage), utf8_(codePage == CP_UTF8) {
  std::string upper;
  for (unsigned byte = 0; byte < 256; ++byte) {
    single_[byte] = static_cast<unsigned char>(byte);
    // For UTF-8 every byte from 0x80 up is marked, stray ones included; characterLength sorts them
    // out.
    leads_[byte] = byte >= 0x80 && (utf8_ || IsDBCSLeadByteEx(codePage, static_cast<BYTE>(byte)));
    if (leads_[byte]) continue;
    const char one = static_cast<char>(byte);
    if (upperCaseCharacter(codePage, &one, 1, upper))
      single_[byte] = static_cast<unsigned char>(upper[0]);
  }
}

std::size_t CodePageLetterCase::characterLength(unsigned char lead) const {
  if (!leads_[lead]) return 1;
  if (!utf8_) return 2;
  // 0xC0 and 0xC1 could begin only overlong forms, and bytes above 0xF4 only values past U+10FFFF,
  // so they fall through to 1.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;  // a continuation byte or no UTF-8 at all: stays as it is
}

void CodePageLetterCase::upperCase(std::string& bytes) const {
  std::string upper;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    if (!leads_[lead]) {
      bytes[i] = static_cast<char>(single_[lead]);
      ++i;
      continue;
    }
    // Stepping by whole characters keeps a double-byte trail byte such as 0x61 from being
    // upper-cased as the letter a.
    const std::size_t length = characterLength(lead);
    // A character cut short at the end (a name cut to its slot) stays as it is.
    if (i + length > bytes.size()) return;
    if (length > 1 &&
        upperCaseCharacter(codePage_, bytes.data() + i, static_cast<int>(length), upper))
      bytes.replace(i, length, upper);
    i += length;
  }
}

}  // namespace tiksweep
