/*
 * Turns item IDs, numbers and byte strings into text and back, with no state beyond two constant
 * digit tables. The parsing functions return none for bad input, not a partial result. bytesToUtf8
 * and utf8ToBytes are a pair: what the first writes, the second restores byte for byte. isUtf8
 * accepts far more than utf8ToBytes, which takes nothing above U+00FF.
 */
#include "host/model/text.h"

#include <charconv>

namespace standin {

namespace {
constexpr char kDigits[] = "0123456789abcdef";
constexpr char kUpperDigits[] = "0123456789ABCDEF";
} // namespace

std::string hexId(std::uint32_t id) {
  std::string text(8, '0');
  // Digits are filled from the right, lowest four bits first: 0x2A gives "0000002a".
  for (int i = 7; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[id & 0xFu];
    id >>= 4;
  }
  return text;
}

std::optional<std::uint32_t> parseHexId(std::string_view text) {
  // Eight digits fill 32 bits exactly, so the value cannot overflow.
  if (text.empty() || text.size() > 8)
    return std::nullopt;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  // from_chars stops without an error at the first character that is no digit, so the end must be
  // checked too: "12g" reads 0x12 and is refused.
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return v;
}

std::string hexNumber(std::uint64_t value) {
  // 64 bits need at most 16 digits, so the conversion cannot run out of room.
  char buf[20];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
  return std::string(buf, r.ptr);
}

std::string bytesToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

std::optional<std::string> utf8ToBytes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += text[i];
      continue;
    }
    // Only the two-byte sequences of U+0080 to U+00FF stand for a byte.
    if ((b != 0xC2 && b != 0xC3) || i + 1 == text.size())
      return std::nullopt;
    const auto next = static_cast<unsigned char>(text[++i]);
    if ((next & 0xC0) != 0x80)
      return std::nullopt;
    // The reverse: 0xC3 0xA9 gives 0xC0 | 0x29 = 0xE9.
    out += static_cast<char>(((b & 0x03) << 6) | (next & 0x3F));
  }
  return out;
}

bool isUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int more = b < 0x80                 ? 0
                     : b >= 0xC2 && b <= 0xDF ? 1
                     : b >= 0xE0 && b <= 0xEF ? 2
                     : b >= 0xF0 && b <= 0xF4 ? 3
                                              : -1;
    if (more < 0 || text.size() - i < static_cast<std::size_t>(more) + 1)
      return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three further
    // bytes.
    std::uint32_t code = more == 0 ? b : b & (0x3Fu >> more);
    for (int k = 1; k <= more; ++k) {
      const auto c = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((c & 0xC0) != 0x80)
        return false;
      code = code << 6 | (c & 0x3Fu);
    }
    static constexpr std::uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, below the 0x800 a three-byte form must reach, and is refused.
    if (code < kLeast[more] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return false;
    i += 1 + static_cast<std::size_t>(more);
  }
  return true;
}

std::string escapeBytes(std::string_view bytes, Escape escape) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    const bool control = b < 0x20 || b == 0x7F;
    // Under Controls a backslash passes as it is, so the result cannot be decoded unambiguously;
    // NonPrintable writes it as \x5C.
    const bool plain =
        escape == Escape::Controls ? !control : !control && b < 0x80 && c != '"' && c != '\\';
    if (plain) {
      out += c;
    } else {
      out += "\\x";
      out += kUpperDigits[b >> 4];
      out += kUpperDigits[b & 0xFu];
    }
  }
  return out;
}

} // namespace standin
