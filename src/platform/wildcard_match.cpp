#include "platform/wildcard_match.h"

#include <string>
#include <utility>

#include "platform/ascii_case.h"

namespace tiksweep {
namespace {

std::pair<std::string_view, std::string_view> splitAtLastDot(std::string_view text) {
  const auto dot = text.rfind('.');
  if (dot == std::string_view::npos) return {text, {}};
  return {text.substr(0, dot), text.substr(dot + 1)};
}

std::string folded(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(upperAscii(static_cast<unsigned char>(c)));
  return result;
}

}  // namespace

bool wildcardMatches(std::string_view pattern, std::string_view name) {
  return WildcardPattern(pattern).matches(name);
}

WildcardPattern::WildcardPattern(std::string_view pattern) {
  const auto [name, extension] = splitAtLastDot(pattern);
  for (auto [part, text] : {std::pair{&name_, name}, std::pair{&extension_, extension}}) {
    const auto star = text.find('*');
    part->star = star != std::string_view::npos;
    part->lead = folded(text.substr(0, star));
    part->plain = part->lead.find_first_of("?.") == std::string::npos;
  }
}

bool WildcardPattern::Part::leadMatches(const char* text) const {
  for (std::size_t i = 0; i < lead.size(); ++i)
    if (lead[i] != '?' && static_cast<unsigned char>(lead[i]) !=
                              upperAscii(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

bool WildcardPattern::Part::matches(const char* text, std::size_t length) const {
  if (length < lead.size() || (!star && length != lead.size())) return false;
  return leadMatches(text);
}

bool WildcardPattern::matches(std::string_view name) const {
  // Every entry of the directory comes through here, and most are turned away by a byte or
  // two. A pattern that takes any extension ("Q-*.*") or any name part ("*.TIC") is decided
  // by its other part alone, without looking for the last dot first, when the bytes it
  // compares cannot be a dot.
  if (extension_.matchesAll() && name_.star && name_.plain)
    return name.size() >= name_.lead.size() && name_.leadMatches(name.data());
  const std::size_t extensionLength = extension_.lead.size();
  if (name_.matchesAll() && !extension_.star && extension_.plain && extensionLength > 0)
    return name.size() > extensionLength && name[name.size() - extensionLength - 1] == '.' &&
           extension_.leadMatches(name.data() + name.size() - extensionLength);
  return matchesParts(name);
}

bool WildcardPattern::matchesParts(std::string_view name) const {
  const auto [nameName, nameExtension] = splitAtLastDot(name);
  return extension_.matches(nameExtension.data(), nameExtension.size()) &&
         name_.matches(nameName.data(), nameName.size());
}

}  // namespace tiksweep
