// Four-character codes, packed with the first character in the top byte ("BONE" is
// 0x424F4E45), as the host's type and tag codes and IFF chunk names are.
#ifndef PELLION2_HOST_MODEL_FOURCC_H
#define PELLION2_HOST_MODEL_FOURCC_H

#include <cstdint>
#include <string>
#include <string_view>

namespace standin {

// The code of up to four characters; a shorter text is padded with blanks.
std::uint32_t fourCC(std::string_view text);
// The four bytes of the code, as they stand.
std::string fourCCText(std::uint32_t code);
// Four printable ASCII characters: what a code read from a file must be.
bool isFourCCText(std::string_view text);
// The code as text for a message: its characters when they are printable, else each byte
// escaped (see escapeBytes).
std::string fourCCShown(std::uint32_t code);

constexpr std::uint32_t kBoneType = 0x424F4E45u; // "BONE"
constexpr std::uint32_t kFaceType = 0x46414345u; // "FACE"
constexpr std::uint32_t kPartTag = 0x50415254u;  // "PART"
constexpr std::uint32_t kSurfTag = 0x53555246u;  // "SURF"
constexpr std::uint32_t kBnwtTag = 0x424E5754u;  // "BNWT"

} // namespace standin

#endif
