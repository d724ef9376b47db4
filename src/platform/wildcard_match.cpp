#include "platform/wildcard_match.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace tiksweep {
namespace {

unsigned char foldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

std::pair<std::string_view, std::string_view> splitAtLastDot(std::string_view text) {
  const auto dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

// pattern is in upper case already (see WildcardPattern); only the part's letters are folded.
bool partMatches(std::string_view pattern, std::string_view part) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= part.size()) return false;
    if (pattern[i] == '?') continue;
    if (static_cast<unsigned char>(pattern[i]) != foldAscii(static_cast<unsigned char>(part[i])))
      return false;
  }
  return part.size() == pattern.size();
}

std::string folded(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(foldAscii(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

bool wildcardMatches(std::string_view pattern, std::string_view name) {
  return WildcardPattern(pattern).matches(name);
}

WildcardPattern::WildcardPattern(std::string_view pattern) {
  const auto [name, extension] = splitAtLastDot(pattern);
  name_ = folded(name);
  extension_ = folded(extension);
}

bool WildcardPattern::matches(std::string_view name) const {
  const auto [nameName, nameExtension] = splitAtLastDot(name);
  return partMatches(extension_, nameExtension) && partMatches(name_, nameName);
}

bool fitsNameSlot(std::string_view name) {
  if (name.empty() || name.size() > 12 || name.back() == ' ') return false;
  if (name.size() < 8) {
    for (const char c : name)
      if (static_cast<unsigned char>(c) < 0x20) return false;
    return true;
  }
  // Eight bytes at a time, the first eight and the last eight (they overlap below 16): a byte
  // below 0x20 borrows into its top bit when 0x20 is taken from each byte, and only such a byte
  // or one above it can.
  auto hasControlByte = [](const char* eight) {
    std::uint64_t word;
    std::memcpy(&word, eight, sizeof word);
    return ((word - 0x2020202020202020ull) & ~word & 0x8080808080808080ull) != 0;
  };
  return !hasControlByte(name.data()) && !hasControlByte(name.data() + name.size() - 8);
}

}  // namespace tiksweep
