// Names are 8-bit byte strings as Layout keeps them; for a picture they become Unicode text:
// Shift-JIS (code page 932) where the bytes are valid Shift-JIS, else Latin-1.
#ifndef PELLION2_TOOLS_PLAN_NAME_TEXT_H
#define PELLION2_TOOLS_PLAN_NAME_TEXT_H

#include <optional>
#include <string>
#include <string_view>

namespace plan {

// UTF-8 text of a name; control bytes are written as \xNN.
std::string decodeName(std::string_view bytes);
// The bytes as Shift-JIS (code page 932), by the system's own converter, as UTF-8; none when
// they are not valid in it. The one Shift-JIS decoder of the tools and the tests.
std::optional<std::string> fromShiftJis(std::string_view bytes);
// Each byte the character of that code point (Latin-1), as UTF-8.
std::string fromLatin1(std::string_view bytes);
// Text for XML character data and attribute values: & < > " ' escaped.
std::string xmlEscaped(std::string_view utf8);

} // namespace plan

#endif
