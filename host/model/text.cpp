/*
 * Turns 32-bit numbers into hexadecimal text and back, and makes byte strings printable, with
 * fixed digit tables and charconv, so no locale affects the output. hexId pads to a fixed width,
 * and parseHexId accepts that form as well as shorter ones.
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
  for (int i = 7; i >= 0; --i) {
    text[static_cast<std::size_t>(i)] = kDigits[id & 0xFu];
    id >>= 4;
  }
  return text;
}

std::optional<std::uint32_t> parseHexId(std::string_view text) {
  if (text.empty() || text.size() > 8)
    return std::nullopt;
  std::uint32_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v, 16);
  // from_chars stops at the first character that is no digit, so the end check is what rejects
  // "12g", or "0x10", which would otherwise read as 0.
  if (ec != std::errc() || end != text.data() + text.size())
    return std::nullopt;
  return v;
}

std::string hexNumber(std::uint32_t value) {
  char buf[16];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, 16);
  return std::string(buf, r.ptr);
}

std::string escapeBytes(std::string_view bytes, Escape escape) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, a byte such as 0xE9 is negative: uncast, it would count as a control
    // and index the digit table below its start.
    const auto b = static_cast<unsigned char>(c);
    const bool control = b < 0x20 || b == 0x7F;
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
