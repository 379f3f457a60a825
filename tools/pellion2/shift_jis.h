// The panel's labels as text.
#ifndef PELLION2_TOOLS_PELLION2_SHIFT_JIS_H
#define PELLION2_TOOLS_PELLION2_SHIFT_JIS_H

#include <string>

namespace tool {

// Shift-JIS (code page 932) bytes as UTF-8, each character by the plan's decoder; control
// bytes, and the bytes of a character the code page does not define, as \xNN.
std::string decodeShiftJis(const std::string &bytes);

} // namespace tool

#endif
