// Shift-JIS (code page 932) to UTF-8 for the panel's labels, without the system's converters.
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/pellion2/tool.h"

namespace tool {

namespace {

void appendUtf8(std::string &out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The kanji of the panel's labels, by their two Shift-JIS bytes.
struct Kanji {
  std::uint16_t sjis;
  std::uint16_t unicode;
};
constexpr Kanji kKanji[] = {
    {0x8F88, 0x51E6}, // 処
    {0x979D, 0x7406}, // 理
    {0x96BC, 0x540D}, // 名
    {0x914F, 0x524D}, // 前
    {0x8DED, 0x524A}, // 削
    {0x8F9C, 0x9664}, // 除
    {0x8F49, 0x7D42}, // 終
    {0x9582, 0x6D6E}, // 浮
    {0x93AE, 0x52D5}, // 動
    {0x96B3, 0x7121}, // 無
    {0x8CF8, 0x52B9}, // 効
    {0x89BB, 0x5316}, // 化
    {0x8A65, 0x5404}, // 各
    {0x90E6, 0x5148}, // 先
    {0x925B, 0x7AEF}, // 端
    {0x9275, 0x7F6E}, // 置
    {0x8DEC, 0x4F5C}, // 作
    {0x90AC, 0x6210}, // 成
    {0x93FC, 0x5165}, // 入
    {0x9065, 0x89AA}, // 親
    {0x8DC5, 0x6700}, // 最
    {0x934B, 0x9069}, // 適
};

// The character of a double-byte code, or 0 when this decoder does not know it.
std::uint32_t doubleByte(unsigned lead, unsigned trail) {
  for (const Kanji &k : kKanji)
    if (k.sjis == ((lead << 8) | trail))
      return k.unicode;
  // Shift-JIS to a JIS X 0208 row and cell (both from 1).
  unsigned row = (lead <= 0x9F ? lead - 0x81 : lead - 0xC1) * 2 + 1;
  unsigned cell = 0;
  if (trail >= 0x9F) {
    row += 1;
    cell = trail - 0x9F + 1;
  } else {
    cell = trail - 0x40 + 1 - (trail > 0x7F ? 1 : 0);
  }
  if (row == 1 && cell == 28)
    return 0x30FC; // the long-vowel mark
  if (row == 4 && cell >= 1 && cell <= 83)
    return 0x3041 + (cell - 1); // hiragana
  if (row == 5 && cell >= 1 && cell <= 86)
    return 0x30A1 + (cell - 1); // katakana
  return 0;
}

std::string hexByte(unsigned b) {
  char text[8];
  std::snprintf(text, sizeof text, "\\x%02X", b);
  return text;
}

} // namespace

std::string decodeShiftJis(const std::string &bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x20 || b == 0x7F) {
      out += hexByte(b);
    } else if (b < 0x80) {
      out += static_cast<char>(b);
    } else if (b >= 0xA1 && b <= 0xDF) {
      appendUtf8(out, 0xFF61 + (b - 0xA1u)); // half-width katakana
    } else if (((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xEF)) && i + 1 < bytes.size()) {
      const auto t = static_cast<unsigned char>(bytes[i + 1]);
      const bool validTrail = (t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFC);
      const std::uint32_t cp = validTrail ? doubleByte(b, t) : 0;
      if (cp != 0) {
        appendUtf8(out, cp);
        ++i;
      } else if (validTrail) {
        out += hexByte(b) + hexByte(t);
        ++i;
      } else {
        out += hexByte(b);
      }
    } else {
      out += hexByte(b);
    }
  }
  return out;
}

} // namespace tool
