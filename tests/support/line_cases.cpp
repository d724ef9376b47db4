/*
 * Keeps the shared input cases for line readers and can push a case behind a filler line, so that
 * a 512-byte boundary falls inside it. The expected lines move along with the bytes, so a moved
 * case is used just like a plain one.
 */
#include "support/line_cases.h"

namespace tiksweep::testing {

using namespace std::string_literals;

const std::vector<LineCase>& lineCases() {
  // The s suffix keeps the bytes after an embedded NUL, where a plain literal would be cut off. A
  // literal split after \x1A stops the hex escape from taking the following C and D as digits.
  static const std::vector<LineCase> kCases = {
      {"EmptyFile", "", {}},
      {"OnlyCtrlZ", "\x1A", {}},
      {"CtrlZEndsTheDataForGood", "AB\x1A" "CD\r\nEF", {"AB"}},
      {"CtrlZAfterLineEnd", "AB\r\n\x1A\r\nXY", {"AB"}},
      {"CtrlZRightAfterCr", "AB\r\x1A\n", {"AB"}},
      {"CrLfLines", "one\r\ntwo\r\n", {"one", "two"}},
      {"LastLineWithoutEnd", "one\r\nlast", {"one", "last"}},
      {"LastLineEndsInCr", "one\r", {"one"}},
      {"CrThenOtherByte", "a\rb\r\n", {"a", "b"}},
      {"TwoCrsGiveAnEmptyLine", "a\r\rb", {"a", "", "b"}},
      {"OnlyCrLf", "\r\n", {""}},
      {"CrLfLfStartsALine", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"LfIsPartOfTheLine", "a\nb\r\n", {"a\nb"}},
      {"CrAfterLfIsPartOfTheLine", "a\n\rb\r\n", {"a\n\rb"}},
      {"CrAfterRunOfLfs", "a\n\n\rb\r", {"a\n\n\rb"}},
      {"SecondCrAfterLfEndsTheLine", "a\n\r\rb", {"a\n\r", "b"}},
      {"LfOnlyFileIsOneLine", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"NulInsideIsDropped", "a\0b\r\n"s, {"ab"}},
      {"OnlyNul", "\0"s, {""}},
      {"LfNulCrEndsTheLine", "a\n\0\rb"s, {"a\n", "b"}},
      {"CrNulLfLfBeginsNextLine", "a\r\0\nb\r\n"s, {"a", "\nb"}},
      {"LineOf600Bytes", std::string(600, 'x') + "\r\nz", {std::string(600, 'x'), "z"}},
      {"AnyByteValue", "\xFF\x80\x7F\x01\r\n", {"\xFF\x80\x7F\x01"}},
  };
  return kCases;
}

// With offset 3 the filler is 512 - 3 - 2 = 507 bytes, CR LF brings it to 509, and the case's
// first three bytes fill the block. The subtraction is unsigned, so offset must not exceed 510.
LineCase acrossBlockBoundary(const LineCase& lineCase, std::size_t offset) {
  // The first line's CR LF closes it completely, so the case's bytes read as they do alone.
  const std::string first(512 - offset - 2, 'p');
  LineCase moved{lineCase.name + "_At" + std::to_string(offset), first + "\r\n" + lineCase.bytes,
                 {first}};
  moved.lines.insert(moved.lines.end(), lineCase.lines.begin(), lineCase.lines.end());
  return moved;
}

}  // namespace tiksweep::testing
