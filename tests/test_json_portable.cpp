// The parts of simdjson that the Windows tool builds itself (host/formats/json_portable.h),
// held to the library of the native build: the same structural index and refusal from stage 1,
// the same scene or the same refusal from the reader on either, the same numbers, the same
// tables.
#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/formats/input_file.h"
#include "host/formats/json_portable.h"
#include "host/standin.h"
#include "tests/support/file_fixtures.h"

namespace {

const simdjson::implementation &library() {
  static const simdjson::implementation *const active = simdjson::get_active_implementation();
  return *active;
}

// The index and the refusal stage 1 gives for the text.
struct Stage1 {
  simdjson::error_code error;
  std::vector<std::uint32_t> index;
  bool operator==(const Stage1 &) const = default;
};

Stage1 stage1(const simdjson::implementation &implementation, const std::string &text) {
  std::unique_ptr<simdjson::internal::dom_parser_implementation> parser;
  EXPECT_EQ(implementation.create_dom_parser_implementation(text.size(), 64, parser),
            simdjson::SUCCESS);
  const simdjson::padded_string padded(text);
  Stage1 out;
  out.error = parser->stage1(reinterpret_cast<const std::uint8_t *>(padded.data()), padded.size(),
                             simdjson::stage1_mode::regular);
  // The index and the three entries that close it, which the On-Demand API reads.
  if (out.error == simdjson::SUCCESS)
    out.index.assign(parser->structural_indexes.get(),
                     parser->structural_indexes.get() + parser->n_structural_indexes + 3);
  return out;
}

// What the reader makes of the text: the scene written out, or the refusal.
std::string outcome(const std::string &text) {
  try {
    return standin::writeScene(standin::parseScene(text, "scene.json"));
  } catch (const standin::InputError &e) {
    return e.what();
  }
}

std::string portableOutcome(const std::string &text) {
  simdjson::get_active_implementation() = &standin::json::portableImplementation();
  const std::string out = outcome(text);
  simdjson::get_active_implementation() = &library();
  return out;
}

// Every example and test scene, texts that are not JSON in each way stage 1 tells apart, and
// a scene cut short and changed a byte at a time all through it.
std::vector<std::string> texts() {
  std::vector<std::string> out = {
      "",
      " \t\r\n",
      R"({"objects": [{"name": "a\"b\\", "keys": [1, -0, 2.5e-3]}]})",
      R"({"objects": [{"name": "\u00e9\ud83d\ude00\/\b\f\n\r\t"}]})",
      R"(["a"x, 1"b", tru"e", \"q", "\\"])",
      "{\"objects\": [{\"name\": \"a\nb\"}]}",
      "{\"objects\": [{\"name\": \"\xE9\"}]}",
      "{\"a\": \xE2\x82\xAC}",
      "{\"a\": \"\xF0\x9F\x98\x80\", \"b\": \"\xED\xA0\x80\"}",
      R"({"objects": [{"name": "ab)",
      R"({"a": "\x", "b": "\ud800", "c": "\udc00", "d": "\u12g4"})",
      R"({"objects": [{"name": "A"}]} x)",
      "{\"a\": 0\x1A, \"b\": [1\x0C 2], \x1A\"c\": tru\x0C}",
  };
  for (const char *name :
       {"leg.json", "two_objects.json", "character.json", "character_skelegons.json"})
    out.push_back(standin::readInputFile(testkit::examplePath(name), "scene file"));
  for (const auto &entry : std::filesystem::directory_iterator(testkit::sceneFixturePath("")))
    if (entry.path().extension() == ".json")
      out.push_back(standin::readInputFile(entry.path().string(), "scene file"));
  const std::string leg = standin::readInputFile(testkit::examplePath("leg.json"), "scene file");
  for (std::size_t n = 0; n < leg.size(); n += 5) {
    out.push_back(leg.substr(0, n));
    for (const char c : std::string_view("0-.e\"\\ }]\x01\xC3\0u", 13)) {
      std::string changed = leg;
      changed[n] = c;
      out.push_back(changed);
    }
  }
  return out;
}

TEST(JsonPortable, Stage1IndexesAsTheLibraryDoes) {
  const std::vector<std::string> all = texts();
  ASSERT_GT(all.size(), 100u);
  for (const std::string &text : all) {
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_EQ(stage1(standin::json::portableImplementation(), text), stage1(library(), text));
  }
}

TEST(JsonPortable, ReadsEveryTextAsTheLibraryDoes) {
  for (const std::string &text : texts()) {
    SCOPED_TRACE(text.substr(0, 80));
    EXPECT_EQ(portableOutcome(text), outcome(text));
  }
}

TEST(JsonPortable, ReadsNumbersAsTheLibraryDoes) {
  std::vector<std::string> numbers = {"0",
                                      "-0",
                                      "1e308",
                                      "1.7976931348623157e308",
                                      "1.7976931348623159e308",
                                      "1e309",
                                      "-1e400",
                                      "5e-324",
                                      "2.4703282292062327e-324",
                                      "2.4703282292062328e-324",
                                      "1e-400",
                                      "-1e-400",
                                      "123456789012345678901234567890",
                                      "0.30000000000000004",
                                      "9007199254740993",
                                      "2.2250738585072011e-308",
                                      "1E+2",
                                      "0.000001e-300",
                                      "1e-19",
                                      "7.7e-20"};
  // Digits enough to take the slow path, in every decade of the range.
  std::mt19937_64 random(29);
  for (int e = -340; e <= 310; e += 3)
    for (int k = 0; k < 4; ++k)
      numbers.push_back(std::to_string(random()) + std::to_string(random() % 1000) + "e" +
                        std::to_string(e));
  for (const std::string &number : numbers) {
    SCOPED_TRACE(number);
    const double ours = standin::json::readNumber(number.c_str());
    const double theirs = simdjson::internal::from_chars(number.c_str());
    EXPECT_EQ(std::memcmp(&ours, &theirs, sizeof ours), 0) << ours << " " << theirs;
  }
  // Through the reader, every number that fits a double, as the library reads it.
  std::string keys;
  for (const std::string &number : numbers)
    if (std::isfinite(standin::json::readNumber(number.c_str())))
      keys += (keys.empty() ? "" : ", ") + number;
  const std::string text = R"({"objects": [{"name": "N", "keys": [)" + keys + "]}]}";
  EXPECT_EQ(portableOutcome(text), outcome(text));
  EXPECT_EQ(outcome(text).find("not JSON"), std::string::npos) << outcome(text);
}

// The powers of five are worked out as the table's own comment defines them; the library's
// table rounds the low word of nine of them (5^-26 to 5^-18) otherwise, no further from the
// quotient than 2^-105 of it, which the number reader's result never turns on (the numbers
// above read the same).
TEST(JsonPortable, PowersOfFiveAreTheLibrarysTable) {
  const standin::json::PowersOfFive ours = standin::json::makePowersOfFive();
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const int q = static_cast<int>(i / 2) + standin::json::kSmallestPowerOfFive;
    const std::uint64_t theirs = simdjson::internal::power_of_five_128[i];
    SCOPED_TRACE("5^" + std::to_string(q) + (i % 2 == 0 ? " high" : " low"));
    if (q >= -26 && q <= -18 && i % 2 == 1) {
      EXPECT_LT(theirs > ours[i] ? theirs - ours[i] : ours[i] - theirs, std::uint64_t{1} << 23);
    } else {
      EXPECT_EQ(ours[i], theirs);
    }
  }
}

} // namespace
