// The place in the code that called a step, captured at the call site by a defaulted argument.
//
// std::source_location would do, but clang 14 (which builds the fuzz target) cannot provide it
// with this standard library; the compiler builtins below work with both compilers.
#pragma once

namespace tiksweep {

class SourceLocation {
 public:
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) {
    return SourceLocation(file, line);
  }
  constexpr const char* file_name() const { return file_; }
  constexpr unsigned line() const { return line_; }

 private:
  constexpr SourceLocation(const char* file, unsigned line) : file_(file), line_(line) {}
  const char* file_;
  unsigned line_;
};

}  // namespace tiksweep
