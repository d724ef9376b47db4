// Text for standard error and the log, which a person reads on a terminal: a file's name may
// hold bytes that would act on that terminal (ESC, a line end, a backspace, a C1 control in
// UTF-8). Each byte below 0x20, and 0x7F, becomes the four characters \xHH (two upper-case
// hexadecimal digits), and so do both bytes of C2 80 to C2 9F (\xC2\x9B for CSI); every other
// byte stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace tiksweep {

std::string withControlsEscaped(std::string_view text);

}  // namespace tiksweep
