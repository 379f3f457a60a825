/*
 * Decodes a PNG held in memory down to plain RGB bytes. decodePng walks the chunks, gathers the
 * compressed data and hands it to inflateZlib, which reads it through one BitReader and rebuilds
 * each block with Huffman tables. The inflated rows are then unfiltered from top to bottom, as
 * each may be predicted from the one above. Input that fails a check ends in std::runtime_error,
 * so no partial picture is returned.
 */
#include "tests/support/png_image.h"

#include <cstdlib>
#include <stdexcept>

namespace testpng {

namespace {

// Hands out deflate's bits, lowest bit of each byte first. It keeps a reference to the data, so
// the vector must outlive the reader.
class BitReader {
public:
  explicit BitReader(const std::vector<std::uint8_t> &data) : data_(data) {}
  // The first bit read becomes the lowest of the value: from the byte 0x05, bits(3) gives 5 and a
  // following bits(5) gives 0. A count of 0 gives 0 and reads nothing, even at the end of the
  // data.
  std::uint32_t bits(int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= data_.size())
        throw std::runtime_error("deflate data cut short");
      value |= static_cast<std::uint32_t>((data_[at_] >> bit_) & 1u) << i;
      if (++bit_ == 8) {
        bit_ = 0;
        ++at_;
      }
    }
    return value;
  }
  // Drops the rest of a byte already begun; at a byte boundary it moves nothing.
  void toByte() {
    if (bit_ != 0) {
      bit_ = 0;
      ++at_;
    }
  }
  // Ignores the bit position, so toByte must come first after any bits were read.
  std::uint8_t byte() {
    if (at_ >= data_.size())
      throw std::runtime_error("deflate data cut short");
    return data_[at_++];
  }

private:
  const std::vector<std::uint8_t> &data_;
  std::size_t at_ = 0;
  int bit_ = 0;
};

// A canonical Huffman code from its code lengths.
struct Huffman {
  // counts[l] is the number of codes of l bits; symbols lists the coded symbols by code length,
  // then by value. Lengths {2, 1, 3, 3} give the symbols 1, 0, 2, 3 with the codes 0, 10, 110,
  // 111.
  std::vector<int> counts = std::vector<int>(16, 0), symbols;
  explicit Huffman(const std::vector<int> &lengths) {
    for (const int l : lengths)
      ++counts[static_cast<std::size_t>(l)];
    // Length 0 means a symbol without a code. Left counted, these would push the offsets of all
    // real codes up.
    counts[0] = 0;
    std::vector<int> offsets(16, 0);
    for (int l = 1; l < 16; ++l)
      offsets[static_cast<std::size_t>(l)] =
          offsets[static_cast<std::size_t>(l - 1)] + counts[static_cast<std::size_t>(l - 1)];
    symbols.resize(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
      if (lengths[s] != 0)
        symbols[static_cast<std::size_t>(offsets[static_cast<std::size_t>(lengths[s])]++)] =
            static_cast<int>(s);
  }
  // first is the lowest code of the current length and index the place of its symbol. With the
  // lengths {2, 1, 3, 3}, the bits 110 pass lengths 1 and 2, reach first = 6 and index = 2 at
  // length 3, and give symbols[2], which is 2.
  int decode(BitReader &in) const {
    int code = 0, first = 0, index = 0;
    for (int l = 1; l < 16; ++l) {
      code |= static_cast<int>(in.bits(1));
      const int count = counts[static_cast<std::size_t>(l)];
      if (code - count < first)
        return symbols[static_cast<std::size_t>(index + (code - first))];
      index += count;
      first = (first + count) << 1;
      code <<= 1;
    }
    throw std::runtime_error("bad Huffman code");
  }
};

// Indexed by symbol minus 257: symbol 265 has base 11 and one extra bit, so it stands for a length
// of 11 or 12.
const int kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                           31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
const int kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                            2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
const int kDistBase[] = {1,    2,    3,    4,    5,    7,    9,    13,    17,    25,
                         33,   49,   65,   97,   129,  193,  257,  385,   513,   769,
                         1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
const int kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                          6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Appends to the output of earlier blocks, since a distance may reach back into them. Returns at
// symbol 256, leaving the reader at the next block's header.
void inflateBlock(BitReader &in, std::vector<std::uint8_t> &out, const Huffman &lengths,
                  const Huffman &distances) {
  for (;;) {
    const int symbol = lengths.decode(in);
    if (symbol < 256) {
      out.push_back(static_cast<std::uint8_t>(symbol));
    } else if (symbol == 256) {
      return;
    } else {
      const int k = symbol - 257;
      if (k >= 29)
        throw std::runtime_error("bad length symbol");
      const std::size_t length =
          static_cast<std::size_t>(kLengthBase[k]) + in.bits(kLengthExtra[k]);
      const int d = distances.decode(in);
      if (d >= 30)
        throw std::runtime_error("bad distance symbol");
      const std::size_t distance = static_cast<std::size_t>(kDistBase[d]) + in.bits(kDistExtra[d]);
      if (distance > out.size())
        throw std::runtime_error("distance past the start");
      // Copied byte by byte because the source may overlap what is being written: distance 1 and
      // length 5 repeat the last byte five times.
      for (std::size_t i = 0; i < length; ++i)
        out.push_back(out[out.size() - distance]);
    }
  }
}

// Big-endian, as PNG stores its numbers. The casts keep a byte of 0x80 or more from being
// sign-extended where char is signed.
std::uint32_t u32(const std::string &b, std::size_t at) {
  return (std::uint32_t{static_cast<std::uint8_t>(b[at])} << 24) |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 16) |
         (std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 8) |
         std::uint32_t{static_cast<std::uint8_t>(b[at + 3])};
}

} // namespace

std::vector<std::uint8_t> inflateZlib(const std::vector<std::uint8_t> &data) {
  // The low four bits of the first byte name the method, 8 being deflate. The deflate data starts
  // after this two-byte header.
  if (data.size() < 2 || (data[0] & 0x0F) != 8)
    throw std::runtime_error("not zlib deflate data");
  const std::vector<std::uint8_t> body(data.begin() + 2, data.end());
  BitReader in(body);
  std::vector<std::uint8_t> out;
  for (bool last = false; !last;) {
    last = in.bits(1) != 0;
    const std::uint32_t type = in.bits(2);
    if (type == 0) {
      // A stored block's length starts on a byte boundary, low byte first, and is followed by its
      // two-byte complement, which is read past.
      in.toByte();
      const std::uint32_t length = in.byte() | (std::uint32_t{in.byte()} << 8);
      in.byte();
      in.byte();
      for (std::uint32_t i = 0; i < length; ++i)
        out.push_back(in.byte());
    } else if (type == 1) {
      // The fixed code of the deflate standard: literals 0 to 143 take 8 bits, 144 to 255 take 9,
      // 256 to 279 take 7 and the rest 8; distances take 5.
      std::vector<int> lengths(288, 8);
      for (int s = 144; s < 256; ++s)
        lengths[static_cast<std::size_t>(s)] = 9;
      for (int s = 256; s < 280; ++s)
        lengths[static_cast<std::size_t>(s)] = 7;
      inflateBlock(in, out, Huffman(lengths), Huffman(std::vector<int>(30, 5)));
    } else if (type == 2) {
      const int literals = static_cast<int>(in.bits(5)) + 257;
      const int distances = static_cast<int>(in.bits(5)) + 1;
      const int codes = static_cast<int>(in.bits(4)) + 4;
      // The code length code's own lengths arrive in this order; those not sent stay 0.
      static const int order[] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
      std::vector<int> codeLengths(19, 0);
      for (int i = 0; i < codes; ++i)
        codeLengths[static_cast<std::size_t>(order[i])] = static_cast<int>(in.bits(3));
      const Huffman codeCode(codeLengths);
      std::vector<int> lengths;
      // Both tables' lengths form one run, split only afterwards, because a repeat may cross from
      // the literals into the distances.
      while (static_cast<int>(lengths.size()) < literals + distances) {
        const int symbol = codeCode.decode(in);
        if (symbol < 16) {
          lengths.push_back(symbol);
        } else if (symbol == 16) {
          if (lengths.empty())
            throw std::runtime_error("repeat with nothing before");
          const int previous = lengths.back();
          for (std::uint32_t r = 3 + in.bits(2); r > 0; --r)
            lengths.push_back(previous);
        } else {
          // Symbol 17 stands for 3 to 10 zeros, symbol 18 for 11 to 138.
          const std::uint32_t zeros = symbol == 17 ? 3 + in.bits(3) : 11 + in.bits(7);
          lengths.insert(lengths.end(), zeros, 0);
        }
      }
      const std::vector<int> literalLengths(lengths.begin(), lengths.begin() + literals);
      const std::vector<int> distanceLengths(lengths.begin() + literals, lengths.end());
      inflateBlock(in, out, Huffman(literalLengths), Huffman(distanceLengths));
    } else {
      throw std::runtime_error("bad deflate block type");
    }
  }
  return out;
}

Image decodePng(const std::string &bytes) {
  if (bytes.size() < 8 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
    throw std::runtime_error("not a PNG file");
  Image image;
  int colourType = -1, channels = 0;
  std::vector<std::uint8_t> compressed;
  // A chunk has 12 bytes around its body: length, type and checksum. An IHDR of 13 bytes at 8 has
  // its body at 16, and the next chunk starts at 33.
  for (std::size_t at = 8; at + 12 <= bytes.size();) {
    const std::uint32_t length = u32(bytes, at);
    const std::string type = bytes.substr(at + 4, 4);
    const std::size_t body = at + 8;
    if (body + length + 4 > bytes.size())
      throw std::runtime_error("PNG chunk cut short");
    if (type == "IHDR") {
      image.width = u32(bytes, body);
      image.height = u32(bytes, body + 4);
      colourType = static_cast<std::uint8_t>(bytes[body + 9]);
      if (bytes[body + 8] != 8 || bytes[body + 12] != 0)
        throw std::runtime_error("only 8-bit, not interlaced PNG files are read");
      channels = colourType == 6 ? 4 : colourType == 2 ? 3 : 0;
      if (channels == 0)
        throw std::runtime_error("only RGB and RGBA PNG files are read");
    } else if (type == "IDAT") {
      // The chunks' bodies are joined before inflating, as one zlib stream may be split between
      // them at any byte.
      compressed.insert(compressed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body),
                        bytes.begin() + static_cast<std::ptrdiff_t>(body + length));
    } else if (type == "IEND") {
      break;
    }
    at = body + length + 4;
  }
  const std::vector<std::uint8_t> raw = inflateZlib(compressed);
  const std::size_t stride =
      static_cast<std::size_t>(image.width) * static_cast<std::size_t>(channels);
  // Each row is preceded by its filter byte: two RGB pixels make a stride of 6 and 7 bytes of raw
  // data.
  if (raw.size() < (stride + 1) * image.height)
    throw std::runtime_error("PNG image data cut short");
  std::vector<std::uint8_t> pixels(stride * image.height), previous(stride, 0);
  const std::size_t bpp = static_cast<std::size_t>(channels);
  for (std::uint32_t y = 0; y < image.height; ++y) {
    const std::uint8_t filter = raw[y * (stride + 1)];
    const std::uint8_t *line = &raw[y * (stride + 1) + 1];
    std::uint8_t *row = &pixels[y * stride];
    for (std::size_t i = 0; i < stride; ++i) {
      // a is the same channel one pixel to the left, b the byte above, c the one above a. Outside
      // the picture they count as 0.
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = previous[i];
      const int c = i >= bpp ? previous[i - bpp] : 0;
      int predicted = 0;
      switch (filter) {
      case 0:
        break;
      case 1:
        predicted = a;
        break;
      case 2:
        predicted = b;
        break;
      case 3:
        predicted = (a + b) / 2;
        break;
      case 4: {
        // Takes the neighbour closest to a + b - c, ties going to a, then b. For a = 10, b = 20, c
        // = 15 the estimate is 15, so c is taken.
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        break;
      }
      default:
        throw std::runtime_error("bad PNG filter");
      }
      // The sum wraps modulo 256, as the filters require: 250 + 10 gives 4.
      row[i] = static_cast<std::uint8_t>(line[i] + predicted);
    }
    previous.assign(row, row + stride);
  }
  image.rgb.reserve(static_cast<std::size_t>(image.width) * image.height * 3);
  // Copies three channels of each pixel, which drops the alpha of RGBA.
  for (std::size_t p = 0; p < static_cast<std::size_t>(image.width) * image.height; ++p)
    for (std::size_t k = 0; k < 3; ++k)
      image.rgb.push_back(pixels[p * bpp + k]);
  return image;
}

// Does no range check: x must be below width and y below height. With width 10, the pixel (3, 2)
// starts at byte 69.
std::array<int, 3> Image::at(std::uint32_t x, std::uint32_t y) const {
  const std::size_t p = (static_cast<std::size_t>(y) * width + x) * 3;
  return {rgb[p], rgb[p + 1], rgb[p + 2]};
}

} // namespace testpng
