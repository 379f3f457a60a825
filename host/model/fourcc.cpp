/*
 * Packs text into 32-bit codes and back by shifting, so the result doesn't depend on the machine's
 * byte order.
 */
#include "host/model/fourcc.h"

#include "host/model/text.h"

namespace standin {

std::uint32_t fourCC(std::string_view text) {
  std::uint32_t code = 0;
  // "AB" gives 0x41422020. Characters after the fourth are ignored, so "BONES" and "BONE" share
  // one code.
  for (std::size_t i = 0; i < 4; ++i)
    code = (code << 8) | (i < text.size() ? static_cast<unsigned char>(text[i]) : ' ');
  return code;
}

std::string fourCCText(std::uint32_t code) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i)
    s[static_cast<std::size_t>(i)] = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
  return s;
}

bool isFourCCText(std::string_view text) {
  if (text.size() != 4)
    return false;
  for (const char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E)
      return false;
  return true;
}

std::string fourCCShown(std::uint32_t code) {
  return escapeBytes(fourCCText(code), Escape::NonPrintable);
}

} // namespace standin
