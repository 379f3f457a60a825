// Command texts as the channel formats them, independent of the process's C locale.
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host_access/command_channel.h"
#include "host_access/host_services.h"
#include "tests/support/locale.h"

namespace {

// The double parameters turn integer arguments such as the 0 and -2 below into doubles before they
// meet %lf. A refusal is recorded without stopping the test, and the buffer is still returned for
// comparison.
std::string position(double x, double y, double z) {
  char text[kCommandBufferSize];
  EXPECT_TRUE(formatCommand(text, sizeof text, "Position %lf %lf %lf", x, y, z));
  return text;
}

std::string one(double v) {
  char text[kCommandBufferSize];
  EXPECT_TRUE(formatCommand(text, sizeof text, "BoneRestLength %lf", v));
  return text;
}

TEST(CommandChannel, FixedNotationWithSixDecimals) {
  EXPECT_EQ(position(1.5, 0, -2), "Position 1.500000 0.000000 -2.000000");
  // Negative zero loses its sign, yet -1e-7 keeps it although its six decimals are all zero: the
  // sign follows the value before rounding.
  const struct {
    double value;
    const char *text;
  } cases[] = {
      {-0.0, "BoneRestLength 0.000000"},
      {-1e-7, "BoneRestLength -0.000000"},
      {1e-7, "BoneRestLength 0.000000"},
      {0.0000006, "BoneRestLength 0.000001"}, // rounded, not cut
      {1.4142135623730951, "BoneRestLength 1.414214"},
      {123456789.25, "BoneRestLength 123456789.250000"}, // never exponent form
      {1e20, "BoneRestLength 100000000000000000000.000000"},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(one(c.value), c.text) << c.value;
  }
}

// The formatter is the plug-in's own (no library's floating-point code in the DLL): it gives
// what the standard library's fixed notation gives, for doubles of every magnitude.
TEST(CommandChannel, FixedNotationEqualsTheStandardLibrarys) {
  // A fixed seed gives the same values on every run, so a failure can be repeated. It must not be
  // zero, because the shifts and xors below would then yield only zeros.
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  auto next = [&state] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // Chosen edges: values around half of the last decimal, a carry through a row of nines, and the
  // largest, smallest normal and smallest subnormal doubles.
  std::vector<double> values = {0.0,      5e-7, 4.999999e-7, 1e-6,           0.9999995,
                                2.5e-6,   1e22, 1e23,        DBL_MAX,        DBL_MIN,
                                4.9e-324, -1.0, -5.1e-7,     1048576.0000005};
  for (int i = 0; i < 20000; ++i) {
    // Every fourth pattern is used as drawn. The others keep sign and mantissa but get a biased
    // exponent from 1000 to 1059; less the bias of 1023 that is -23 to 36, so magnitudes run from
    // 2^-23 to just under 2^37.
    std::uint64_t bits = next();
    // Mostly magnitudes a scene holds, some of every exponent.
    if (i % 4 != 0)
      bits = (bits & 0x800FFFFFFFFFFFFFu) | (std::uint64_t{1000 + next() % 60} << 52);
    double v = 0.0;
    std::memcpy(&v, &bits, sizeof v);
    // A raw pattern can be an infinity or a NaN, which formatCommand refuses, so it would fail the
    // assertion below.
    if (std::isfinite(v))
      values.push_back(v);
  }
  for (const double v : values) {
    // DBL_MAX takes 309 digits, a point and six decimals, 316 characters, more than a command
    // buffer accepts.
    char text[1000];
    ASSERT_TRUE(formatCommand(text, sizeof text, "%lf", v)) << v;
    char expected[1000];
    // to_chars would write -0.0 with its sign, whereas formatCommand drops it; the comparison is
    // true for both zeros and passes plain 0.0. No terminator is written, so the expected text
    // ends at end.ptr.
    const auto end = std::to_chars(expected, expected + sizeof expected, v == 0.0 ? 0.0 : v,
                                   std::chars_format::fixed, 6);
    ASSERT_EQ(std::string(text), std::string(expected, end.ptr)) << std::hexfloat << v;
  }
}

TEST(CommandChannel, CommaDecimalLocaleChangesNothing) {
  const testkit::CommaDecimalLocale locale;
  ASSERT_TRUE(locale.active()) << testkit::CommaDecimalLocale::kMissing;
  char check[32];
  std::snprintf(check, sizeof check, "%.1f", 1.5);
  EXPECT_STREQ(check, "1,5"); // the locale really is in force
  EXPECT_EQ(position(1.5, -0.25, 1234.5), "Position 1.500000 -0.250000 1234.500000");
}

TEST(CommandChannel, ItemIdsAreEightLowerCaseDigits) {
  char text[kCommandBufferSize];
  const struct {
    unsigned id;
    const char *text;
  } cases[] = {{0x10000000u, "SelectItem 10000000"},
               {0x00000001u, "SelectItem 00000001"},
               {0x4002000Au, "SelectItem 4002000a"},
               {0xFFFFFFFFu, "SelectItem ffffffff"},
               {0u, "SelectItem 00000000"}};
  for (const auto &c : cases) {
    ASSERT_TRUE(formatCommand(text, sizeof text, "SelectItem %08x", c.id));
    EXPECT_STREQ(text, c.text);
  }
}

TEST(CommandChannel, TextsPassThroughByteForByte) {
  char text[kCommandBufferSize];
  ASSERT_TRUE(formatCommand(text, sizeof text, "AddBone %s", "Left Upper Arm"));
  EXPECT_STREQ(text, "AddBone Left Upper Arm");
  ASSERT_TRUE(formatCommand(text, sizeof text, "AddBone %s", ""));
  EXPECT_STREQ(text, "AddBone ");
  // Bytes above 0x7F must survive although control characters are refused; where char is signed
  // they are negative, so a plain "less than space" test would wrongly catch them.
  ASSERT_TRUE(formatCommand(text, sizeof text, "AddNull %sGoal", "\x8D\x98 x"));
  EXPECT_STREQ(text, "AddNull \x8D\x98 xGoal");
}

TEST(CommandChannel, RefusesTextsTheHostCannotTakeSafely) {
  char text[kCommandBufferSize];
  // 255 characters fit; 256 do not.
  const std::string fits(255 - 7, 'a');
  // "Rename " is 7 characters, so 248 more make 255, leaving one byte for the terminator.
  ASSERT_TRUE(formatCommand(text, sizeof text, "Rename %s", fits.c_str()));
  EXPECT_EQ(std::string(text).size(), 255u);
  const std::string tooLong(255 - 6, 'a');
  EXPECT_FALSE(formatCommand(text, sizeof text, "Rename %s", tooLong.c_str()));
  // A refusal leaves an empty string, not a truncated command.
  EXPECT_STREQ(text, "");
  // A number too large for the buffer.
  EXPECT_FALSE(formatCommand(text, sizeof text, "Position %lf %lf %lf", 1e300, 0.0, 0.0));

  const char *controlNames[] = {"Arm\nClearAllBones", "Arm\r", "\tArm", "Arm\x7F", "\x1B"};
  for (const char *name : controlNames) {
    EXPECT_FALSE(formatCommand(text, sizeof text, "Rename %s", name)) << name;
  }
  const double notFinite[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
  for (double v : notFinite) {
    EXPECT_FALSE(formatCommand(text, sizeof text, "BoneRestLength %lf", v));
  }
}

// A layout-generic record that records what evaluate received.
struct Received {
  void *data = nullptr;
  std::string text;
  int calls = 0;
};
// The callback is a plain function that can capture nothing, so its findings go through this
// global, which the test clears before use.
Received received;
int marker;

std::int32_t LWCALL recordEvaluate(void *data, const char *command) {
  received.data = data;
  received.text = command;
  ++received.calls;
  return 1;
}

TEST(CommandChannel, IssueHandsTheRecordsDataToEvaluate) {
  LWLayoutGeneric generic{};
  generic.data = &marker;
  generic.evaluate = recordEvaluate;
  // This points a global at a local record, so it must be cleared before the test returns. The
  // checks in between are all EXPECTs, which let the test run on to that reset.
  hostServices.layoutGeneric = &generic;
  received = {};
  EXPECT_TRUE(issueCommand("SelectItem %08x", 0x10000000u));
  EXPECT_EQ(received.data, &marker);
  EXPECT_EQ(received.text, "SelectItem 10000000");
  EXPECT_STREQ(commandBuffer, "SelectItem 10000000");

  // A refused text never reaches the host.
  EXPECT_FALSE(issueCommand("Rename %s", "two\nlines"));
  // The count still being 1 shows that the second command was stopped before evaluate.
  EXPECT_EQ(received.calls, 1);
  hostServices.layoutGeneric = nullptr;
}

} // namespace
