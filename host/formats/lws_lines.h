// The pieces of a scene-file line that both the reader and the writer take apart.
#ifndef PELLION2_HOST_FORMATS_LWS_LINES_H
#define PELLION2_HOST_FORMATS_LWS_LINES_H

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "host/model/transform.h"

namespace standin::lws {

// A line as indentation, keyword and the rest after the blank that follows the keyword.
struct LineWords {
  std::string_view indent, keyword, rest;
};

// Of the eight bytes at p, those equal to c: the top bit of each such byte set, and no other
// bit (no carry crosses a byte). On a little-endian system the lowest set bit is the first.
inline std::uint64_t bytesEqual(const char *p, char c) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kLows = 0x7F7F7F7F7F7F7F7Fu;
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
  return ~(((x & kLows) + kLows) | x | kLows);
}

// The first blank (' ') at or after `from`, or the size: eight bytes at a time, since most
// keywords of a scene are longer than that ("BoneRestPosition").
inline std::size_t firstBlank(std::string_view line, std::size_t from) {
  std::size_t at = from;
  if constexpr (std::endian::native == std::endian::little)
    for (; at + 8 <= line.size(); at += 8)
      if (const std::uint64_t blanks = bytesEqual(line.data() + at, ' '); blanks != 0)
        return at + static_cast<std::size_t>(std::countr_zero(blanks) / 8);
  while (at < line.size() && line[at] != ' ')
    ++at;
  return at;
}

inline LineWords lineWords(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
    ++i;
  LineWords w;
  w.indent = line.substr(0, i);
  const std::size_t blank = firstBlank(line, i);
  w.keyword = line.substr(i, blank - i);
  w.rest = blank < line.size() ? line.substr(blank + 1) : std::string_view();
  return w;
}

// Whether the n bytes at a and b are the same: eight at a time (the last eight overlapping),
// without a call.
inline bool sameBytes(const char *a, const char *b, std::size_t n) {
  const auto load8 = [](const char *p) {
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  };
  const auto load4 = [](const char *p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (load8(a + i) != load8(b + i))
        return false;
    return load8(a + n - 8) == load8(b + n - 8);
  }
  if (n >= 4)
    return load4(a) == load4(b) && load4(a + n - 4) == load4(b + n - 4);
  for (std::size_t i = 0; i < n; ++i)
    if (a[i] != b[i])
      return false;
  return true;
}

// Whether the text begins with the prefix (string_view's starts_with takes a substr, which
// is not always inlined).
inline bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}
// The text past its first n bytes (n at most its size).
inline std::string_view after(std::string_view text, std::size_t n) {
  return {text.data() + n, text.size() - n};
}

// Whether the word is the literal: its length first, then its bytes compared in place (a
// literal's length is known, so no call is made).
template <std::size_t N> inline bool is(std::string_view word, const char (&literal)[N]) {
  return word.size() == N - 1 && std::memcmp(word.data(), literal, N - 1) == 0;
}

// The next blank-separated word of text, taken off its front; empty when none is left.
inline std::string_view nextWord(std::string_view &text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  std::size_t j = i;
  while (j < text.size() && text[j] != ' ' && text[j] != '\t')
    ++j;
  const std::string_view word = text.substr(i, j - i);
  text.remove_prefix(j);
  return word;
}

// The text without the blanks and tabs before its first other byte, or after its last.
inline std::string_view trimFront(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  return text.substr(i);
}
inline std::string_view trimmed(std::string_view text) {
  text = trimFront(text);
  std::size_t n = text.size();
  while (n > 0 && (text[n - 1] == ' ' || text[n - 1] == '\t'))
    --n;
  return text.substr(0, n);
}

// Version 4 and later: the ID after an item line's keyword, taken off the front of rest
// with the one blank after it.
inline std::string_view takeItemId(std::string_view &rest) {
  const std::string_view word = nextWord(rest);
  if (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t'))
    rest.remove_prefix(1);
  return word;
}

// A plain decimal ("-12.375") of at most 15 digits, worked out exactly as from_chars would:
// the digits and the power of ten are both exact doubles, so one division rounds once.
// False for any other form, which from_chars reads.
inline bool shortDecimal(std::string_view word, double &value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '9') {
    value = static_cast<double>(word[0] - '0'); // most words of a Key line
    return true;
  }
  std::size_t i = 0;
  const bool negative = !word.empty() && word[0] == '-';
  i += negative ? 1 : 0;
  std::uint64_t digits = 0;
  std::size_t count = 0, fraction = 0;
  bool point = false, before = false;
  for (; i < word.size(); ++i) {
    const char c = word[i];
    if (c >= '0' && c <= '9') {
      digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (++count > 15)
        return false;
      fraction += point ? 1 : 0;
      before = before || !point;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return false;
    }
  }
  if (!before || (point && fraction == 0))
    return false;
  const double v =
      fraction == 0 ? static_cast<double>(digits) : static_cast<double>(digits) / kPowers[fraction];
  value = negative ? -v : v;
  return true;
}

// A finite decimal number, the whole word; read without regard to locale. False, with the
// value untouched, for anything else. (No optional on this path: a number line holds many.)
inline bool readDecimal(std::string_view word, double &value) {
  if (!word.empty() && word.front() == '+')
    word.remove_prefix(1);
  if (shortDecimal(word, value))
    return true;
  double v = 0;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || !std::isfinite(v))
    return false;
  value = v;
  return true;
}

inline std::optional<double> decimal(std::string_view word) {
  double v = 0;
  if (!readDecimal(word, v))
    return std::nullopt;
  return v;
}

// Up to nine digits, which fit in 32 bits: most counts and flags of a scene. False for any
// other form, which from_chars reads.
inline bool shortWhole(std::string_view word, std::int64_t &value) {
  if (word.empty() || word.size() > 9)
    return false;
  std::int64_t v = 0;
  for (const char c : word) {
    if (c < '0' || c > '9')
      return false;
    v = v * 10 + (c - '0');
  }
  value = v;
  return true;
}

// A whole number that fits in 32 bits, the whole word: a lone digit (a scene's key counts
// and channel numbers) at once, any other word out of line. (Inlined, the longer path trips a
// false warning of uninitialized use where a caller's text is a temporary.)
std::optional<std::int64_t> wholeWord(std::string_view word);
inline std::optional<std::int64_t> whole(std::string_view word) {
  if (word.size() == 1 && word[0] >= '0' && word[0] <= '9')
    return word[0] - '0';
  return wholeWord(word);
}

// The motion channels 0 to 2 (x y z) and 3 to 5 (heading pitch bank) by number.
inline double &component(Vec3 &v, std::size_t k) {
  return k == 0 ? v.x : k == 1 ? v.y : v.z;
}
inline double component(const Vec3 &v, std::size_t k) {
  return k == 0 ? v.x : k == 1 ? v.y : v.z;
}
inline bool same(const Vec3 &a, const Vec3 &b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}

} // namespace standin::lws

#endif
