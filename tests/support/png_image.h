// Reading the PNG files a browser writes, for tests that check a picture's pixels: 8-bit
// RGB or RGBA, not interlaced (what Chromium's screenshots are).
#ifndef PELLION2_TESTS_SUPPORT_PNG_IMAGE_H
#define PELLION2_TESTS_SUPPORT_PNG_IMAGE_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace testpng {

struct Image {
  std::uint32_t width = 0, height = 0;
  std::vector<std::uint8_t> rgb; // three bytes a pixel, rows top down
  std::array<int, 3> at(std::uint32_t x, std::uint32_t y) const;
};

// Throws std::runtime_error for what it cannot read.
Image decodePng(const std::string &bytes);
// zlib's format (RFC 1950 around RFC 1951's deflate).
std::vector<std::uint8_t> inflateZlib(const std::vector<std::uint8_t> &data);

} // namespace testpng

#endif
