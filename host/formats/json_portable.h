// The parts of simdjson that its header leaves to its library, worked out in portable C++ for
// a target the library is not built for (the 32-bit Windows tool): the index of the text's
// structural characters (stage 1, in the library's SIMD kernels' terms, byte by byte), the
// slow path of reading a number, and the tables the header's number reader uses.
// json_library.cpp gives them to the header under the library's own names; the tests hold
// each to the library of the native build.
#ifndef PELLION2_HOST_FORMATS_JSON_PORTABLE_H
#define PELLION2_HOST_FORMATS_JSON_PORTABLE_H

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "host/formats/json_ondemand.h"

namespace standin::json {

// An implementation whose stage 1 is portable; the On-Demand API of the header works on it.
const simdjson::implementation &portableImplementation();

// A JSON number from its first character (its syntax already checked), as the nearest double;
// infinite when it is too large for one.
double readNumber(const char *first);

// The powers of five from 5^-342 to 5^308 that the header's number reader multiplies by, in
// 128 bits whose top bit is set (two words each, the high one first): 5^q truncated for q of
// at least zero; for a negative q, 2^b / 5^-q plus one, b making 128 bits of it (from -27 on)
// or of its first word, then truncated.
inline constexpr int kSmallestPowerOfFive = -342, kLargestPowerOfFive = 308;
using PowersOfFive =
    std::array<std::uint64_t, 2 * (kLargestPowerOfFive - kSmallestPowerOfFive + 1)>;

namespace detail {

// A whole number of up to 1,920 bits, for working the table out at compile time.
struct Big {
  std::array<std::uint32_t, 60> limb{}; // the lowest first

  constexpr int bits() const {
    for (int i = static_cast<int>(limb.size()) - 1; i >= 0; --i)
      if (limb[static_cast<std::size_t>(i)] != 0)
        return 32 * i + 32 - std::countl_zero(limb[static_cast<std::size_t>(i)]);
    return 0;
  }
  constexpr void times5() {
    std::uint64_t carry = 0;
    for (std::uint32_t &l : limb) {
      const std::uint64_t v = std::uint64_t{l} * 5 + carry;
      l = static_cast<std::uint32_t>(v);
      carry = v >> 32;
    }
  }
  constexpr void over5() {
    std::uint64_t rest = 0;
    for (int i = static_cast<int>(limb.size()) - 1; i >= 0; --i) {
      const std::uint64_t v = rest << 32 | limb[static_cast<std::size_t>(i)];
      limb[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(v / 5);
      rest = v % 5;
    }
  }
  constexpr void plus1() {
    for (std::uint32_t &l : limb)
      if (++l != 0)
        break;
  }
  // Shifted by n bits, right for n above zero, left for n below.
  constexpr Big shifted(int n) const {
    Big out;
    const int size = static_cast<int>(limb.size());
    for (int i = 0; i < size; ++i) {
      // Bits 32i to 32i+31 of the result are bits 32i+n on of this number.
      const int from = 32 * i + n;
      std::uint64_t word = 0;
      for (int part = 0; part < 2; ++part) {
        const int at = from + 32 * part;
        const int whole = at >= 0 ? at / 32 : -((-at + 31) / 32);
        const int bit = at - 32 * whole;
        const std::uint64_t lo =
            whole >= 0 && whole < size ? limb[static_cast<std::size_t>(whole)] : 0;
        const std::uint64_t hi =
            whole + 1 >= 0 && whole + 1 < size ? limb[static_cast<std::size_t>(whole + 1)] : 0;
        word |= ((lo | hi << 32) >> bit & 0xFFFFFFFFu) << (32 * part);
      }
      out.limb[static_cast<std::size_t>(i)] = static_cast<std::uint32_t>(word);
    }
    return out;
  }
  // The top 128 bits, low word first.
  constexpr std::array<std::uint64_t, 2> top128() const {
    const Big t = shifted(bits() - 128);
    return {std::uint64_t{t.limb[1]} << 32 | t.limb[0], std::uint64_t{t.limb[3]} << 32 | t.limb[2]};
  }
};

} // namespace detail

constexpr PowersOfFive makePowersOfFive() {
  PowersOfFive table{};
  const auto put = [&](int q, std::array<std::uint64_t, 2> value) {
    const auto at = static_cast<std::size_t>(2 * (q - kSmallestPowerOfFive));
    table[at] = value[1];
    table[at + 1] = value[0];
  };
  // 2^1900 / 5^p, floored, for p from 1 on: each step divides by five again, and
  // floor(2^b / 5^p) is it shifted down by 1900 - b.
  constexpr int kTop = 1900;
  detail::Big power, quotient;
  power.limb[0] = 1;
  quotient.limb[kTop / 32] = std::uint32_t{1} << (kTop % 32);
  for (int p = 1; p <= -kSmallestPowerOfFive; ++p) {
    power.times5();
    quotient.over5();
    const int z = power.bits(); // 2^z is the first power of two past 5^p
    detail::Big c = quotient.shifted(kTop - (p <= 27 ? z + 127 : 2 * z + 128));
    c.plus1();
    put(-p, c.top128());
  }
  detail::Big five;
  five.limb[0] = 1;
  for (int q = 0; q <= kLargestPowerOfFive; ++q) {
    put(q, five.top128());
    five.times5();
  }
  return table;
}

} // namespace standin::json

#endif
