// Names are 8-bit byte strings as Layout keeps them; for a picture they become Unicode text:
// Shift-JIS (code page 932) where the bytes are valid Shift-JIS, else Latin-1.
#ifndef PELLION2_TOOLS_PLAN_NAME_TEXT_H
#define PELLION2_TOOLS_PLAN_NAME_TEXT_H

#include <string>
#include <string_view>

namespace plan {

// UTF-8 text of a name; control bytes are written as \xNN.
std::string decodeName(std::string_view bytes);
// Each byte the character of that code point (Latin-1), as UTF-8.
std::string fromLatin1(std::string_view bytes);
// Text for XML character data and attribute values: & < > " ' escaped.
std::string xmlEscaped(std::string_view utf8);

} // namespace plan

#endif
