// How the stand-in writes item IDs and byte strings into transcripts, messages and logs.
#ifndef PELLION2_HOST_MODEL_TEXT_H
#define PELLION2_HOST_MODEL_TEXT_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// An item ID as commands print it: eight lower-case hexadecimal digits, no prefix.
std::string hexId(std::uint32_t id);
// An item ID as commands and scene files write it: one to eight hexadecimal digits, either
// case, nothing else; none for any other text.
std::optional<std::uint32_t> parseHexId(std::string_view text);
// A number in lower-case hexadecimal without leading zeros, as the call log shows handles.
std::string hexNumber(std::uint64_t value);

// A byte string in UTF-8, each byte read as the character of its code (U+0001 to U+00FF):
// how a host that keeps its texts in UTF-8 (Layout 2023 on) holds the names of a scene of
// 8-bit names, one character a byte, so that every byte comes back as it was.
std::string bytesToUtf8(std::string_view bytes);
// The bytes of such a text; none when it is not UTF-8 or holds a character above U+00FF.
std::optional<std::string> utf8ToBytes(std::string_view text);
// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates, up to U+10FFFF).
bool isUtf8(std::string_view text);

// Which bytes escapeBytes writes as \xNN (two upper-case digits).
enum class Escape {
  Controls,    // bytes below 0x20 and 0x7F; 8-bit bytes pass (names stay readable)
  NonPrintable // everything but printable ASCII, and the quote and backslash
};
std::string escapeBytes(std::string_view bytes, Escape escape);

} // namespace standin

#endif
