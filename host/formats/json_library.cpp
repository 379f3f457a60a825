// What simdjson's header leaves to its library, under the library's own names, for a target
// the library is not built for (the Windows tool): the implementation the On-Demand API runs
// on, the slow path of its number reader and the tables of its fast one. Never linked beside
// the library itself.
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/formats/json_portable.h"

namespace {

constexpr standin::json::PowersOfFive kPowersOfFive = standin::json::makePowersOfFive();

constexpr std::array<double, 23> powersOfTen() {
  std::array<double, 23> table{};
  double v = 1;
  for (double &t : table) {
    t = v; // exact: every power of ten up to 10^22 is a double
    v *= 10;
  }
  return table;
}
constexpr std::array<double, 23> kPowersOfTen = powersOfTen();

constexpr bool structuralOrBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '{' || c == '}' || c == '[' ||
         c == ']' || c == ':' || c == ',';
}

// The library declares its tables as arrays of its own types: each is spelled out, element by
// element, from a function of the index.
// clang-format off
#define PELLION2_ROW(f, i) f(i),
#define PELLION2_ROWS10(f, i)                                                                    \
  PELLION2_ROW(f, i) PELLION2_ROW(f, i + 1) PELLION2_ROW(f, i + 2) PELLION2_ROW(f, i + 3)        \
  PELLION2_ROW(f, i + 4) PELLION2_ROW(f, i + 5) PELLION2_ROW(f, i + 6) PELLION2_ROW(f, i + 7)    \
  PELLION2_ROW(f, i + 8) PELLION2_ROW(f, i + 9)
#define PELLION2_ROWS100(f, i)                                                                   \
  PELLION2_ROWS10(f, i) PELLION2_ROWS10(f, i + 10) PELLION2_ROWS10(f, i + 20)                   \
  PELLION2_ROWS10(f, i + 30) PELLION2_ROWS10(f, i + 40) PELLION2_ROWS10(f, i + 50)              \
  PELLION2_ROWS10(f, i + 60) PELLION2_ROWS10(f, i + 70) PELLION2_ROWS10(f, i + 80)              \
  PELLION2_ROWS10(f, i + 90)
#define PELLION2_ROWS256(f)                                                                      \
  PELLION2_ROWS100(f, 0) PELLION2_ROWS100(f, 100) PELLION2_ROWS10(f, 200)                       \
  PELLION2_ROWS10(f, 210) PELLION2_ROWS10(f, 220) PELLION2_ROWS10(f, 230)                       \
  PELLION2_ROWS10(f, 240) PELLION2_ROW(f, 250) PELLION2_ROW(f, 251) PELLION2_ROW(f, 252)         \
  PELLION2_ROW(f, 253) PELLION2_ROW(f, 254) PELLION2_ROW(f, 255)
// clang-format on

constexpr std::uint64_t fiveAt(int i) {
  return kPowersOfFive[static_cast<std::size_t>(i)];
}
constexpr double tenAt(int i) {
  return kPowersOfTen[static_cast<std::size_t>(i)];
}
constexpr bool neither(int c) {
  return !structuralOrBlank(c);
}

} // namespace

namespace simdjson {

internal::atomic_ptr<const implementation> &get_active_implementation() {
  static internal::atomic_ptr<const implementation> active{
      &standin::json::portableImplementation()};
  return active;
}

namespace internal {

double from_chars(const char *first) noexcept {
  return standin::json::readNumber(first);
}

// clang-format off
const uint64_t power_of_five_128[] = {
    PELLION2_ROWS100(fiveAt, 0) PELLION2_ROWS100(fiveAt, 100) PELLION2_ROWS100(fiveAt, 200)
    PELLION2_ROWS100(fiveAt, 300) PELLION2_ROWS100(fiveAt, 400) PELLION2_ROWS100(fiveAt, 500)
    PELLION2_ROWS100(fiveAt, 600) PELLION2_ROWS100(fiveAt, 700) PELLION2_ROWS100(fiveAt, 800)
    PELLION2_ROWS100(fiveAt, 900) PELLION2_ROWS100(fiveAt, 1000) PELLION2_ROWS100(fiveAt, 1100)
    PELLION2_ROWS100(fiveAt, 1200) PELLION2_ROW(fiveAt, 1300) PELLION2_ROW(fiveAt, 1301)};
const double power_of_ten[] = {
    PELLION2_ROWS10(tenAt, 0) PELLION2_ROWS10(tenAt, 10) PELLION2_ROW(tenAt, 20)
    PELLION2_ROW(tenAt, 21) PELLION2_ROW(tenAt, 22)};
// clang-format on
static_assert(sizeof power_of_five_128 == sizeof kPowersOfFive);
static_assert(sizeof power_of_ten == sizeof kPowersOfTen);

const bool structural_or_whitespace[256] = {PELLION2_ROWS256(structuralOrBlank)};
const bool structural_or_whitespace_negated[256] = {PELLION2_ROWS256(neither)};

} // namespace internal
} // namespace simdjson
