/*
 * Turns a name's raw bytes into printable UTF-8 and escapes text for XML. decodeName tries the
 * readings from strictest to loosest, ASCII, Shift-JIS, then Latin-1, and passes the result
 * through withoutControls. xmlEscaped is a separate step that the caller applies to text already
 * in UTF-8.
 */
#include "tools/plan/name_text.h"

#include <cstdint>
#include <optional>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

#include "host/model/text.h"

namespace plan {

namespace {

bool isAscii(std::string_view bytes) {
  // Where plain char is signed, 0x83 is negative, so without the cast it would pass as ASCII.
  for (const char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  return true;
}

// Control characters have no place in XML text; they are shown as \xNN.
std::string withoutControls(std::string_view utf8) {
  return standin::escapeBytes(utf8, standin::Escape::Controls);
}

} // namespace

std::optional<std::string> fromShiftJis(std::string_view bytes) {
  // MultiByteToWideChar fails on a zero length, which would read as invalid bytes.
  if (bytes.empty())
    return std::string();
#if defined(_WIN32)
  const int size = static_cast<int>(bytes.size());
  // With no buffer this call only measures; the flag makes invalid bytes fail, which sends
  // decodeName on to Latin-1.
  const int wide = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  if (wide <= 0)
    return std::nullopt;
  std::vector<wchar_t> text(static_cast<std::size_t>(wide));
  MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, bytes.data(), size, text.data(), wide);
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (length <= 0)
    return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, out.data(), length, nullptr, nullptr);
  return out;
#else
  const iconv_t converter = iconv_open("UTF-8", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1))
    return std::nullopt;
  std::string in(bytes);
  // UTF-8 takes at most four bytes a character, so the output cannot run out of room.
  std::string out(bytes.size() * 4 + 4, '\0');
  char *inPtr = in.data();
  char *outPtr = out.data();
  std::size_t inLeft = in.size(), outLeft = out.size();
  const std::size_t result = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  // A character cut off at the end counts as invalid too.
  if (result == static_cast<std::size_t>(-1) || inLeft != 0)
    return std::nullopt;
  out.resize(out.size() - outLeft);
  return out;
#endif
}

std::string fromLatin1(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      out += c;
    } else {
      // 0xE9 becomes 0xC3 0xA9.
      out += static_cast<char>(0xC0 | (byte >> 6));
      out += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return out;
}

std::string decodeName(std::string_view bytes) {
  if (isAscii(bytes))
    return withoutControls(bytes);
  // Latin-1 accepts any byte, so it has to come last.
  if (const auto text = fromShiftJis(bytes))
    return withoutControls(*text);
  return withoutControls(fromLatin1(bytes));
}

std::string xmlEscaped(std::string_view utf8) {
  std::string out;
  // One pass over the input, so the "&" of an entity just written is not escaped again.
  for (const char c : utf8) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    case '\'':
      out += "&apos;";
      break;
    default:
      out += c;
    }
  }
  return out;
}

} // namespace plan
