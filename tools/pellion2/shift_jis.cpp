// Shift-JIS (code page 932) to UTF-8 for the panel's labels, a character at a time, so that
// a byte the code page does not define shows as itself and the rest of the label still reads.
#include <cstdio>
#include <string>

#include "tools/pellion2/shift_jis.h"
#include "tools/plan/name_text.h"

namespace tool {

namespace {

std::string hexByte(unsigned b) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", b);
  return text;
}

bool isLeadByte(unsigned b) {
  return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isTrailByte(unsigned b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

} // namespace

std::string decodeShiftJis(const std::string &bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x20 || b == 0x7F) {
      out += hexByte(b);
      continue;
    }
    const bool pair = isLeadByte(b) && i + 1 < bytes.size() &&
                      isTrailByte(static_cast<unsigned char>(bytes[i + 1]));
    const std::string character = bytes.substr(i, pair ? 2 : 1);
    if (const auto text = plan::fromShiftJis(character))
      out += *text;
    else
      for (const char c : character)
        out += hexByte(static_cast<unsigned char>(c));
    i += character.size() - 1;
  }
  return out;
}

} // namespace tool
