// Stage 1 byte by byte, to the SIMD kernels' rules, the unescaping of strings that the
// On-Demand API asks of the implementation, and the slow path of reading a number.
#include "host/formats/json_portable.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <string_view>
#include <system_error>

namespace standin::json {
namespace {

using simdjson::error_code;

// The SIMD kernels find operators by their low four bits and the byte with 0x20 set, which
// takes form feed and SUB (0x0C, 0x1A) for ',' and ':' too; the walk then refuses them where
// it meets them.
bool isOperator(std::uint8_t c) {
  return c == '{' || c == '}' || c == '[' || c == ']' || c == ':' || c == ',' || c == 0x0C ||
         c == 0x1A;
}

bool isBlank(std::uint8_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// How many bytes the UTF-8 character at p takes, or 0 for bytes that are not one.
std::size_t utf8Length(const std::uint8_t *p, std::size_t left) {
  const auto at = [&](std::size_t i) { return i < left ? p[i] : 0u; };
  const auto continuation = [&](std::size_t i) { return (at(i) & 0xC0u) == 0x80u; };
  const unsigned c = p[0];
  if (c < 0x80)
    return 1;
  if (c >= 0xC2 && c <= 0xDF)
    return continuation(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
    return at(1) >= lo && at(1) <= hi && continuation(2) ? 3 : 0;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
    return at(1) >= lo && at(1) <= hi && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

bool validUtf8(const std::uint8_t *p, std::size_t len) {
  for (std::size_t i = 0; i < len;) {
    const std::size_t n = utf8Length(p + i, len - i);
    if (n == 0)
      return false;
    i += n;
  }
  return true;
}

bool hex4(const std::uint8_t *p, std::uint32_t &out) {
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t h = p[i];
    const std::uint32_t d = h >= '0' && h <= '9'   ? h - '0'
                            : h >= 'a' && h <= 'f' ? h - 'a' + 10u
                            : h >= 'A' && h <= 'F' ? h - 'A' + 10u
                                                   : 16u;
    if (d == 16)
      return false;
    out = out * 16 + d;
  }
  return true;
}

std::uint8_t *utf8(std::uint32_t code, std::uint8_t *dst) {
  if (code < 0x80) {
    *dst++ = static_cast<std::uint8_t>(code);
  } else if (code < 0x800) {
    *dst++ = static_cast<std::uint8_t>(0xC0 | code >> 6);
    *dst++ = static_cast<std::uint8_t>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *dst++ = static_cast<std::uint8_t>(0xE0 | code >> 12);
    *dst++ = static_cast<std::uint8_t>(0x80 | (code >> 6 & 0x3F));
    *dst++ = static_cast<std::uint8_t>(0x80 | (code & 0x3F));
  } else {
    *dst++ = static_cast<std::uint8_t>(0xF0 | code >> 18);
    *dst++ = static_cast<std::uint8_t>(0x80 | (code >> 12 & 0x3F));
    *dst++ = static_cast<std::uint8_t>(0x80 | (code >> 6 & 0x3F));
    *dst++ = static_cast<std::uint8_t>(0x80 | (code & 0x3F));
  }
  return dst;
}

class Stage1 final : public simdjson::internal::dom_parser_implementation {
public:
  // The DOM API is the library's alone.
  error_code parse(const std::uint8_t *, std::size_t, simdjson::dom::document &) noexcept final {
    return simdjson::UNSUPPORTED_ARCHITECTURE;
  }
  error_code stage2(simdjson::dom::document &) noexcept final {
    return simdjson::UNSUPPORTED_ARCHITECTURE;
  }
  error_code stage2_next(simdjson::dom::document &) noexcept final {
    return simdjson::UNSUPPORTED_ARCHITECTURE;
  }
  // A string's text from after its opening quote, unescaped into dst: the end of what it
  // wrote, or null for an escape JSON does not have (stage 1 has found the closing quote, and
  // checked control characters and UTF-8).
  std::uint8_t *parse_string(const std::uint8_t *src, std::uint8_t *dst) const noexcept final {
    for (;;) {
      const std::uint8_t c = *src;
      if (c == '"')
        return dst;
      if (c != '\\') {
        *dst++ = c;
        ++src;
        continue;
      }
      const std::uint8_t e = src[1];
      if (e != 'u') {
        const std::uint8_t byte = e == '"' || e == '\\' || e == '/' ? e
                                  : e == 'b'                        ? 0x08
                                  : e == 'f'                        ? 0x0C
                                  : e == 'n'                        ? 0x0A
                                  : e == 'r'                        ? 0x0D
                                  : e == 't'                        ? 0x09
                                                                    : 0;
        if (byte == 0)
          return nullptr;
        *dst++ = byte;
        src += 2;
        continue;
      }
      std::uint32_t code = 0;
      if (!hex4(src + 2, code))
        return nullptr;
      src += 6;
      if (code >= 0xD800 && code < 0xDC00) {
        // A high surrogate, which a low one must follow.
        std::uint32_t low = 0;
        if (src[0] != '\\' || src[1] != 'u' || !hex4(src + 2, low) || low < 0xDC00 || low > 0xDFFF)
          return nullptr;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        src += 6;
      } else if (code >= 0xDC00 && code <= 0xDFFF) {
        return nullptr;
      }
      dst = utf8(code, dst);
    }
  }

  error_code set_capacity(std::size_t capacity) noexcept final {
    if (capacity > simdjson::SIMDJSON_MAXSIZE_BYTES)
      return simdjson::CAPACITY;
    // Every byte may start a token, and three more entries close the index (as much room
    // as the library's kernels take).
    structural_indexes.reset(new (std::nothrow)
                                 std::uint32_t[SIMDJSON_ROUNDUP_N(capacity, 64) + 2 + 7]);
    if (!structural_indexes) {
      _capacity = 0;
      return simdjson::MEMALLOC;
    }
    _capacity = capacity;
    return simdjson::SUCCESS;
  }
  error_code set_max_depth(std::size_t depth) noexcept final {
    _max_depth = depth;
    return simdjson::SUCCESS;
  }

  // The index of every operator, and of the first byte of every other token, outside
  // strings: a string is from an unescaped quote to the next (a backslash escapes the byte
  // after it, inside a string or out), and a token starts at a byte that is neither blank nor
  // an operator where the byte before it was blank, an operator or an unescaped quote.
  error_code stage1(const std::uint8_t *buf, std::size_t len,
                    simdjson::stage1_mode mode) noexcept final {
    if (mode != simdjson::stage1_mode::regular)
      return simdjson::UNSUPPORTED_ARCHITECTURE;
    std::uint32_t *next = structural_indexes.get();
    bool inString = false, escaped = false, afterScalar = false, control = false;
    for (std::size_t i = 0; i < len; ++i) {
      const std::uint8_t c = buf[i];
      const bool quote = c == '"' && !escaped;
      escaped = c == '\\' && !escaped;
      if (inString) {
        if (quote)
          inString = false;
        else if (c < 0x20)
          control = true;
      } else if (quote) {
        if (!afterScalar)
          *next++ = static_cast<std::uint32_t>(i);
        inString = true;
      } else if (isOperator(c)) {
        *next++ = static_cast<std::uint32_t>(i);
      } else if (!isBlank(c) && !afterScalar) {
        *next++ = static_cast<std::uint32_t>(i);
      }
      afterScalar = !quote && !isOperator(c) && !isBlank(c);
    }
    n_structural_indexes = static_cast<std::uint32_t>(next - structural_indexes.get());
    // Past the last token the index repeats the end, as the On-Demand API expects.
    next[0] = static_cast<std::uint32_t>(len);
    next[1] = static_cast<std::uint32_t>(len);
    next[2] = 0;
    next_structural_index = 0;
    if (inString)
      return simdjson::UNCLOSED_STRING;
    if (control)
      return simdjson::UNESCAPED_CHARS;
    if (n_structural_indexes == 0)
      return simdjson::EMPTY;
    if (!validUtf8(buf, len))
      return simdjson::UTF8_ERROR;
    return simdjson::SUCCESS;
  }
};

class Portable final : public simdjson::implementation {
public:
  Portable() : simdjson::implementation("portable", "Portable C++, byte by byte", 0) {}

  error_code create_dom_parser_implementation(
      std::size_t capacity, std::size_t max_depth,
      std::unique_ptr<simdjson::internal::dom_parser_implementation> &dst) const noexcept final {
    dst.reset(new (std::nothrow) Stage1());
    if (!dst)
      return simdjson::MEMALLOC;
    if (const error_code e = dst->set_capacity(capacity))
      return e;
    return dst->set_max_depth(max_depth);
  }
  error_code minify(const std::uint8_t *, std::size_t, std::uint8_t *,
                    std::size_t &) const noexcept final {
    return simdjson::UNSUPPORTED_ARCHITECTURE;
  }
  bool validate_utf8(const char *buf, std::size_t len) const noexcept final {
    return validUtf8(reinterpret_cast<const std::uint8_t *>(buf), len);
  }
};

} // namespace

const simdjson::implementation &portableImplementation() {
  static const Portable implementation;
  return implementation;
}

double readNumber(const char *first) {
  const char *end = first;
  while ((*end >= '0' && *end <= '9') || *end == '-' || *end == '+' || *end == '.' || *end == 'e' ||
         *end == 'E')
    ++end;
  double value = 0;
  const auto r = std::from_chars(first, end, value);
  if (r.ec != std::errc::result_out_of_range)
    return value;
  // Out of range: past the largest double, or short of the smallest. The number's magnitude
  // is where its first digit other than zero stands, against the point, plus its exponent.
  const std::string_view text(first, static_cast<std::size_t>(end - first));
  const bool negative = text.front() == '-';
  const std::size_t e = text.find_first_of("eE");
  const std::string_view digits = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  long long exponent = 0;
  if (e != std::string_view::npos) {
    std::string_view power = text.substr(e + 1);
    const bool down = !power.empty() && power.front() == '-';
    if (!power.empty() && (power.front() == '-' || power.front() == '+'))
      power.remove_prefix(1);
    for (const char d : power)
      exponent = exponent < 100000 ? exponent * 10 + (d - '0') : exponent;
    if (down)
      exponent = -exponent;
  }
  const std::size_t point = std::min(digits.find('.'), digits.size());
  const std::size_t firstDigit = digits.find_first_not_of("0.");
  long long magnitude = exponent;
  if (firstDigit != std::string_view::npos)
    magnitude += firstDigit < point ? static_cast<long long>(point - firstDigit)
                                    : -static_cast<long long>(firstDigit - point) + 1;
  const double out = magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
  return negative ? -out : out;
}

} // namespace standin::json
