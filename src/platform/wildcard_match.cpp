#include "platform/wildcard_match.h"

#include <utility>

namespace tiksweep {
namespace {

unsigned char foldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

std::pair<std::string_view, std::string_view> splitAtLastDot(std::string_view text) {
  const auto dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

bool partMatches(std::string_view pattern, std::string_view part) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '*') return true;
    if (i >= part.size()) return false;
    if (pattern[i] == '?') continue;
    if (foldAscii(static_cast<unsigned char>(pattern[i])) !=
        foldAscii(static_cast<unsigned char>(part[i])))
      return false;
  }
  return part.size() == pattern.size();
}

}  // namespace

bool wildcardMatches(std::string_view pattern, std::string_view name) {
  return WildcardPattern(pattern).matches(name);
}

WildcardPattern::WildcardPattern(std::string_view pattern) {
  const auto [name, extension] = splitAtLastDot(pattern);
  name_.assign(name);
  extension_.assign(extension);
}

bool WildcardPattern::matches(std::string_view name) const {
  const auto [nameName, nameExtension] = splitAtLastDot(name);
  return partMatches(extension_, nameExtension) && partMatches(name_, nameName);
}

bool fitsNameSlot(std::string_view name) {
  if (name.empty() || name.size() > 12 || name.back() == ' ') return false;
  for (const char c : name)
    if (static_cast<unsigned char>(c) < 0x20) return false;
  return true;
}

}  // namespace tiksweep
