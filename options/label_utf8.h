// The panel's labels as the hosts that take UTF-8 texts (Layout 2023 on) must be given them:
// worked out at compile time from the Shift-JIS bytes of option_list.h, by the table of the
// Shift-JIS characters the labels hold. A label with a character the table lacks does not
// compile.
#ifndef PELLION2_OPTIONS_LABEL_UTF8_H
#define PELLION2_OPTIONS_LABEL_UTF8_H

#include <array>
#include <cstddef>
#include <cstdint>

#include "options/option_list.h"

namespace label_utf8 {

// A run of double-byte Shift-JIS codes standing for a run of code points.
struct CodeRun {
  std::uint16_t first, last; // Shift-JIS codes, lead byte high
  char32_t firstCodePoint;
};

// clang-format off
inline constexpr CodeRun kCodeRuns[] = {
    {0x815B, 0x815B, 0x30FC}, // the long vowel mark
    {0x829F, 0x82F1, 0x3041}, // hiragana
    {0x8340, 0x837E, 0x30A1}, // katakana up to mi
    {0x8380, 0x8396, 0x30E0}, // katakana from mu
    {0x89BB, 0x89BB, 0x5316}, // 化
    {0x8A65, 0x8A65, 0x5404}, // 各
    {0x8CF8, 0x8CF8, 0x52B9}, // 効
    {0x8DC5, 0x8DC5, 0x6700}, // 最
    {0x8DEC, 0x8DEC, 0x4F5C}, // 作
    {0x8DED, 0x8DED, 0x524A}, // 削
    {0x8F49, 0x8F49, 0x7D42}, // 終
    {0x8F88, 0x8F88, 0x51E6}, // 処
    {0x8F9C, 0x8F9C, 0x9664}, // 除
    {0x9065, 0x9065, 0x89AA}, // 親
    {0x90AC, 0x90AC, 0x6210}, // 成
    {0x90E6, 0x90E6, 0x5148}, // 先
    {0x914F, 0x914F, 0x524D}, // 前
    {0x925B, 0x925B, 0x7AEF}, // 端
    {0x9275, 0x9275, 0x7F6E}, // 置
    {0x934B, 0x934B, 0x9069}, // 適
    {0x93AE, 0x93AE, 0x52D5}, // 動
    {0x93FC, 0x93FC, 0x5165}, // 入
    {0x9582, 0x9582, 0x6D6E}, // 浮
    {0x96B3, 0x96B3, 0x7121}, // 無
    {0x96BC, 0x96BC, 0x540D}, // 名
    {0x979D, 0x979D, 0x7406}, // 理
};
// clang-format on

// Called where a label holds a character without a run: not a constant expression, so such
// a label stops the build.
inline char32_t characterOutsideTheTable() {
  return 0;
}

constexpr char32_t codePointOf(std::uint16_t code) {
  for (const CodeRun &run : kCodeRuns) {
    if (code >= run.first && code <= run.last) {
      return run.firstCodePoint + (code - run.first);
    }
  }
  return characterOutsideTheTable();
}

constexpr bool isLeadByte(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Room for a label of N bytes: at most three UTF-8 bytes for each two of Shift-JIS, and the
// null.
template <std::size_t N> using Text = std::array<char, N / 2 * 3 + N % 2 + 1>;

// The Shift-JIS text in UTF-8, null-terminated. ASCII stays as it is.
template <std::size_t N> constexpr Text<N> fromShiftJis(const char (&sjis)[N]) {
  Text<N> out{};
  std::size_t at = 0;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const auto c = static_cast<unsigned char>(sjis[i]);
    if (!isLeadByte(c)) {
      out[at++] = static_cast<char>(c);
      continue;
    }
    const auto code = static_cast<std::uint16_t>(c << 8 | static_cast<unsigned char>(sjis[++i]));
    const char32_t u = codePointOf(code);
    // Every code point of the table takes three bytes.
    out[at++] = static_cast<char>(0xE0 | (u >> 12));
    out[at++] = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out[at++] = static_cast<char>(0x80 | (u & 0x3F));
  }
  return out;
}

#define PELLION2_LABEL_UTF8(field, label) inline constexpr auto field = fromShiftJis(label);
// One constant per option, named by its field.
namespace labels {
PELLION2_OPTION_LIST(PELLION2_LABEL_UTF8)
}
#undef PELLION2_LABEL_UTF8

} // namespace label_utf8

#endif
