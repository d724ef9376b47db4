// The 8.3 matching rule of the directory search, shared by the real platform and the fake.
//
// A name and a pattern are each split at their last dot into a name part and an extension
// (no dot: an empty extension), and the parts are matched separately: "*" matches the rest of
// its part (any characters, or none), "?" exactly one character, and a part without "*" must
// match the whole length. ASCII letters are compared without regard to case; no other byte is
// folded.
#pragma once

#include <string>
#include <string_view>

namespace tiksweep {

bool wildcardMatches(std::string_view pattern, std::string_view name);

// A pattern split into its two parts once, for a search that matches it against every entry of
// a directory.
class WildcardPattern {
 public:
  WildcardPattern() = default;
  explicit WildcardPattern(std::string_view pattern);
  bool matches(std::string_view name) const;

 private:
  // One part of a pattern: what comes before its first "*" (in upper case; a "?" in it stands
  // for any one character) and whether a "*" ends it.
  struct Part {
    std::string lead;
    bool star = false;
    // The lead holds neither "?" nor ".", so a name's bytes that equal it hold no dot either.
    bool plain = false;

    bool matches(const char* text, std::size_t length) const;
    bool leadMatches(const char* text) const;
    bool matchesAll() const { return star && lead.empty(); }
  };

  // The general way: the name split at its last dot, each part matched.
  [[gnu::noinline]] bool matchesParts(std::string_view name) const;

  Part name_;
  Part extension_;
};

}  // namespace tiksweep
