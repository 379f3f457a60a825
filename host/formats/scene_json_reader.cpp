// The JSON scene reader: simdjson's On-Demand API walks the text once, in its order, and the
// tables of scene_json_fields.h say what each key holds. Every refusal names the file, the JSON
// pointer of the place, and its line and column. A fault of the text itself (not JSON, or
// nested too deeply) is worded by walking a copy of the text again with nothing but the check
// of its syntax, so that its message says where the first such fault stands whatever the scene
// walk had read when it met one.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "host/formats/input_file.h"
#include "host/formats/json_ondemand.h"
#include "host/formats/lwo2.h"
#include "host/formats/scene_json.h"
#include "host/formats/scene_json_fields.h"
#include "host/model/text.h"

namespace standin {
namespace {

namespace od = simdjson::ondemand;
using od::json_type;
using namespace scene_json;

static_assert(kInputPadding >= simdjson::SIMDJSON_PADDING);

// The paths of a refusal, kept out of the way of the walk's own code.
#if defined(__GNUC__)
#define PELLION2_COLD [[gnu::cold, gnu::noinline]]
#else
#define PELLION2_COLD
#endif

// A scene nests seven levels deep (an object's mesh's polygon's points); this leaves room
// and keeps a hostile file from making the reader recurse deeper than is safe.
constexpr int kMaxDepth = 64;

// A fault simdjson met in the scene walk: worded by refuseTextFault.
struct NotJson {};

// The first fault of the text itself, where it stands, and what it is.
struct TextFault {
  const char *at;
  std::string what;
  bool tooDeep = false;
};

// A JSON pointer as a chain of steps on the stack, spelled out only for a message.
struct Path {
  const Path *up = nullptr;
  std::string_view key = {};
  std::size_t index = 0;
  bool element = false;

  Path field(std::string_view k) const { return {this, k, 0, false}; }
  Path at(std::size_t i) const { return {this, {}, i, true}; }
  std::string text() const {
    if (up == nullptr)
      return {};
    return up->text() + "/" + (element ? std::to_string(index) : std::string(key));
  }
};
const Path kTopLevel{};

const char *typeName(json_type t) {
  switch (t) {
  case json_type::array:
    return "array";
  case json_type::object:
    return "object";
  case json_type::number:
    return "number";
  case json_type::string:
    return "string";
  case json_type::boolean:
    return "boolean";
  case json_type::null:
    return "null";
  }
  return "value";
}

// Where a value starts in the text, read or not.
const char *at(od::value &v) {
  return v.raw_json_token().data();
}

// A number's text: its token, without the blanks after it.
std::string_view numberText(od::value &v) {
  std::string_view token = v.raw_json_token();
  const std::size_t end = token.find_first_of(" \t\r\n,]}");
  return token.substr(0, end);
}

bool writtenAsInteger(std::string_view number) {
  return number.find_first_of(".eE") == std::string_view::npos;
}

// A float as the scene reader has always quoted one in a message: the shortest digits that
// read back, a decimal point or an exponent always (1.0, 0.001, 1e+20, 1.5e-05).
std::string quotedFloat(double v) {
  if (v == 0)
    return std::signbit(v) ? "-0.0" : "0.0";
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string_view text(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string out;
  if (text.front() == '-') {
    out = "-";
    text.remove_prefix(1);
  }
  const std::size_t e = text.find('e');
  std::string digits(text.substr(0, e));
  digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
  int exponent = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                  exponent);
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1; // where the point stands after the first digit
  if (k <= n && n <= 15)
    return out + digits + std::string(static_cast<std::size_t>(n - k), '0') + ".0";
  if (0 < n && n <= 15)
    return out + digits.substr(0, static_cast<std::size_t>(n)) + "." +
           digits.substr(static_cast<std::size_t>(n));
  if (-4 < n && n <= 0)
    return out + "0." + std::string(static_cast<std::size_t>(-n), '0') + digits;
  out += digits.substr(0, 1);
  if (k > 1)
    out += "." + digits.substr(1);
  const int shown = n - 1;
  out += shown < 0 ? "e-" : "e+";
  const int magnitude = shown < 0 ? -shown : shown;
  if (magnitude < 10)
    out += "0";
  return out + std::to_string(magnitude);
}

// A key of a table as the text gives it after its opening quote: its bytes and the closing
// quote, compared sixteen bytes at a time (the text is padded past its end).
struct KeyWords {
  std::uint64_t word[2] = {}, mask[2] = {};
  constexpr explicit KeyWords(std::string_view key) {
    for (std::size_t i = 0; i <= key.size() && i < 16; ++i) {
      const auto c = static_cast<std::uint8_t>(i < key.size() ? key[i] : '"');
      const std::size_t shift =
          8 * (std::endian::native == std::endian::little ? i % 8 : 7 - i % 8);
      word[i / 8] |= std::uint64_t{c} << shift;
      mask[i / 8] |= std::uint64_t{0xFF} << shift;
    }
  }
  bool at(const char *raw) const {
    std::uint64_t text[2];
    std::memcpy(text, raw, sizeof text);
    return (((text[0] ^ word[0]) & mask[0]) | ((text[1] ^ word[1]) & mask[1])) == 0;
  }
};

template <std::size_t N> constexpr std::array<KeyWords, N> wordsOf(const Field (&table)[N]) {
  return [&]<std::size_t... I>(std::index_sequence<I...>) {
    static_assert(sizeof...(I) == N);
    return std::array<KeyWords, N>{KeyWords(table[I].key)...};
  }
  (std::make_index_sequence<N>());
}

// For each carrier, the rows of the table that it carries and that have a rule, in the table's
// order, then -1s.
template <std::size_t N>
constexpr std::array<std::array<int, N + 1>, 3> rowsWithRules(const Field (&table)[N]) {
  std::array<std::array<int, N + 1>, 3> out{};
  for (std::size_t c = 0; c < 3; ++c) {
    std::size_t n = 0;
    for (std::size_t r = 0; r < N; ++r)
      if (table[r].rule != Rule::None && carries(table[r].carriers, static_cast<Carrier>(c)))
        out[c][n++] = static_cast<int>(r);
    for (; n <= N; ++n)
      out[c][n] = -1;
  }
  return out;
}

constexpr bool keysFitAWord() {
  for (const std::span<const Field> table :
       {std::span<const Field>(kSceneFields), std::span<const Field>(kItemFields),
        std::span<const Field>(kMeshFields), std::span<const Field>(kPolygonFields),
        std::span<const Field>(kReferenceFields)})
    for (const Field &row : table)
      if (row.key.size() > 15)
        return false;
  return true;
}
static_assert(keysFitAWord(), "a key and its quote are compared in sixteen bytes");

// Key text for a message, with non-printable bytes shown as escapes.
std::string escaped(std::string_view text) {
  return escapeBytes(text, Escape::NonPrintable);
}

// A character of the text for a message.
std::string shown(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b >= 0x20 && b < 0x7F)
    return std::string("'") + c + "'";
  return "byte " + escapeBytes(std::string_view(&c, 1), Escape::NonPrintable);
}

// {"object": k}, {"object": k, "bone": i}, {"light": k}, {"camera": k}, or null, as read:
// it names an item once every item exists.
struct Reference {
  enum Kind : std::uint8_t { None, Object, Bone, Light, Camera } kind = None;
  std::uint64_t k = 0, bone = 0;
  const char *at = nullptr, *kAt = nullptr, *boneAt = nullptr;
};

// A bone's links, kept until every bone of the scene exists.
struct BoneLinks {
  Handle bone = kNoItem;
  bool hasParent = false;
  std::uint64_t parent = 0; // an index in the object's bones
  const char *parentAt = nullptr;
  Reference goal;
};

// A light or a camera, read into an item of its own: the lights and cameras come after every
// object and bone in the scene, wherever the file gives them.
struct Other {
  Item item;
  Reference parent;
};

// The keys of one object of the file that were there, and where their values start.
struct Keys {
  std::uint32_t seen = 0;
  std::array<const char *, 32> at;
  bool has(int row) const { return row >= 0 && (seen >> row & 1u) != 0; }
};

class Reader {
public:
  // source: the file's mapping, whose pages the walk hands back as it passes them, or null.
  Reader(std::string_view json, std::size_t skipped, const std::string &file,
         const InputBytes *source = nullptr)
      : json_(json), skipped_(skipped), file_(file), source_(source) {}

  Scene read(od::document &doc) {
    // Room for every item and a run's additions, as the host takes it, so that neither the
    // reading nor the host moves the items: every item is an object in the text.
    std::size_t objects = 0;
    for (const char *p = json_.data(), *end = p + json_.size(); p != end; ++p) {
      p = static_cast<const char *>(std::memchr(p, '{', static_cast<std::size_t>(end - p)));
      if (p == nullptr)
        break;
      ++objects;
    }
    scene_.items.reserve(itemRoomFor(objects));
    doc_ = &doc;
    json_type type;
    if (doc.type().get(type))
      throw NotJson{};
    if (type != json_type::object)
      wrongTopLevel(doc, type);
    od::object top;
    if (doc.get_object().get(top))
      throw NotJson{};
    readFields<kSceneFields>(top, json_.data(), kTopLevel, 1, Carrier::Object,
                             [&](const Field &row, od::value &v) { readSceneField(row, v); });
    const char *rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
      throw NotJson{}; // text after the scene
    for (auto &[others, kind] :
         {std::pair{&lights_, ItemType::Light}, std::pair{&cameras_, ItemType::Camera}})
      for (Other &other : *others) {
        const Handle h = kind == ItemType::Light ? scene_.addLight("") : scene_.addCamera("");
        Item &item = scene_.items[static_cast<std::size_t>(h)];
        item.name = std::move(other.item.name);
        item.position = other.item.position;
        item.rotation = other.item.rotation;
        item.keys = std::move(other.item.keys);
      }
    link();
    return std::move(scene_);
  }

  // Walks a copy of the text, wrapped in an array of its own so that simdjson holds no part
  // of it to being the whole document, with nothing but the check of its syntax and depth;
  // throws the refusal of the first fault it meets, and returns when there is none.
  PELLION2_COLD void refuseTextFault() {
    simdjson::padded_string wrapped(json_.size() + 2);
    wrapped.data()[0] = '[';
    std::memcpy(wrapped.data() + 1, json_.data(), json_.size());
    wrapped.data()[json_.size() + 1] = ']';
    const char *const origin = wrapped.data() + 1; // where the text starts in the copy
    od::parser parser;
    od::document doc;
    if (const simdjson::error_code e = parser.iterate(wrapped).get(doc))
      describeUnreadableText(e);
    doc_ = &doc;
    end_ = origin + json_.size();
    try {
      od::array outer;
      if (doc.get_array().get(outer))
        throw TextFault{origin, unexpected(origin)};
      bool checked = false;
      for (auto first : outer) {
        od::value scene;
        if (first.get(scene))
          throw TextFault{here(), unexpected(here())};
        check(scene, 1);
        checked = true;
        break;
      }
      if (!checked) {
        // The text's own closing bracket came first and closed the copy's array.
        const char *token = origin;
        while (token < end_ &&
               (*token == ' ' || *token == '\t' || *token == '\n' || *token == '\r'))
          ++token;
        throw TextFault{token, unexpected(token)};
      }
      // The walk stops at the bracket that closes the copy, unless the text's own brackets
      // took it.
      const char *next = nullptr;
      if (doc.current_location().get(next) != simdjson::SUCCESS)
        throw TextFault{end_, unexpected(end_)};
      if (next < end_)
        throw TextFault{next, "unexpected " + shown(*next) + " after the scene"};
    } catch (const TextFault &fault) {
      // The bracket that closes the copy, or any place past it: the text ended too soon.
      const std::size_t offset =
          std::min(static_cast<std::size_t>(fault.at - origin), json_.size());
      refuseText(offset, fault.tooDeep ? "nested too deeply" : "not JSON",
                 fault.tooDeep
                     ? "more than " + std::to_string(kMaxDepth) + " levels of arrays and objects"
                     : "parse error: " + fault.what);
    }
  }

  // A fault that simdjson finds before any walk (a string that holds a control character or
  // never ends, bytes that are not UTF-8, nothing at all): the first of them in the text.
  [[noreturn]] PELLION2_COLD void describeUnreadableText(simdjson::error_code e) {
    if (e == simdjson::MEMALLOC || e == simdjson::CAPACITY)
      throw InputError(file_ + ": the scene file is too large to read here (" +
                       std::to_string(json_.size() + skipped_) + " bytes)");
    const std::string_view text = json_;
    bool inString = false;
    std::size_t quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c >= 0x80) {
        const std::size_t n = utf8Length(text.substr(i));
        if (n == 0)
          refuseText(i, "not JSON", "parse error: " + shown(text[i]) + " is not UTF-8");
        i += n - 1;
      } else if (inString) {
        if (c == '"') {
          inString = false;
        } else if (c == '\\') {
          if (i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0x80)
            ++i;
        } else if (c < 0x20) {
          refuseText(i, "not JSON",
                     "parse error: a control character (" + shown(text[i]) +
                         ") in a string must be escaped");
        }
      } else if (c == '"') {
        inString = true;
        quote = i;
      }
    }
    if (inString)
      refuseText(quote, "not JSON", "parse error: the string does not end");
    refuseText(text.size(), "not JSON",
               e == simdjson::EMPTY ? std::string("parse error: unexpected end of input")
                                    : "parse error: the text cannot be read (simdjson's error " +
                                          std::to_string(static_cast<int>(e)) + ")");
  }

private:
  // ------------------------------------------------------------ messages

  // " (line L, column C)" of an offset in the text, columns counting characters.
  std::string position(std::size_t offset) const {
    const std::string_view before = json_.substr(0, std::min(offset, json_.size()));
    const std::size_t newline = before.rfind('\n');
    const std::size_t lineStart = newline == std::string_view::npos ? 0 : newline + 1;
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t column = 1;
    for (std::size_t i = lineStart; i < before.size(); ++i)
      column += (static_cast<unsigned char>(before[i]) & 0xC0) != 0x80 ? 1 : 0;
    return " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
  }

  std::size_t offsetOf(const char *where) const {
    return where == nullptr ? 0 : static_cast<std::size_t>(where - json_.data());
  }

  [[noreturn]] PELLION2_COLD void fail(const std::string &pointer, const std::string &what,
                                       const char *where) const {
    throw InputError(file_ + ": " + (pointer.empty() ? "(top level)" : pointer) + ": " + what +
                     position(offsetOf(where)));
  }
  [[noreturn]] PELLION2_COLD void fail(const Path &path, const std::string &what,
                                       const char *where) const {
    fail(path.text(), what, where);
  }

  // "not JSON (at byte B): parse error: ... (line L, column C)"; bytes count from 1, from the
  // start of the file.
  [[noreturn]] PELLION2_COLD void refuseText(std::size_t offset, const char *fault,
                                             const std::string &what) const {
    throw InputError(file_ + ": " + fault + " (at byte " + std::to_string(skipped_ + offset + 1) +
                     "): " + what + position(offset));
  }

  // How many bytes the UTF-8 character at the start takes, or 0 for bytes that are not one.
  static std::size_t utf8Length(std::string_view s) {
    const auto b = [&](std::size_t i) {
      return i < s.size() ? static_cast<unsigned char>(s[i]) : 0u;
    };
    const auto continuation = [&](std::size_t i) { return (b(i) & 0xC0) == 0x80; };
    const unsigned c = b(0);
    if (c >= 0xC2 && c <= 0xDF)
      return continuation(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
      const unsigned lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
      return b(1) >= lo && b(1) <= hi && continuation(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
      const unsigned lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
      return b(1) >= lo && b(1) <= hi && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
  }

  // ------------------------------------------------------------ the check of syntax

  // The value and all it holds are JSON, nested no deeper than kMaxDepth (the value stands at
  // the given depth); throws the first TextFault.
  void check(od::value &v, int depth) {
    const char *where = at(v);
    json_type type;
    if (v.type().get(type))
      throw TextFault{where, unexpected(where)};
    switch (type) {
    case json_type::array: {
      if (depth > kMaxDepth)
        throw TextFault{where, {}, true};
      od::array a;
      if (v.get_array().get(a))
        throw TextFault{where, unexpected(where)};
      for (auto element : a) {
        od::value e;
        if (element.get(e))
          throw TextFault{here(), unexpected(here())};
        check(e, depth + 1);
      }
      break;
    }
    case json_type::object: {
      if (depth > kMaxDepth)
        throw TextFault{where, {}, true};
      od::object o;
      if (v.get_object().get(o))
        throw TextFault{where, unexpected(where)};
      for (auto member : o) {
        od::field f;
        if (std::move(member).get(f))
          throw TextFault{here(), unexpected(here())};
        const char *key = f.key().raw() - 1;
        std::string_view text;
        if (f.unescaped_key().get(text))
          throw TextFault{key, "invalid string"};
        check(f.value(), depth + 1);
      }
      break;
    }
    case json_type::number: {
      double d = 0;
      if (v.get_double().get(d)) {
        const std::string_view number = numberText(v);
        double parsed = 0;
        const auto r = std::from_chars(number.data(), number.data() + number.size(), parsed);
        throw TextFault{where, r.ec == std::errc::result_out_of_range &&
                                       r.ptr == number.data() + number.size()
                                   ? "number overflow: " + escaped(number)
                                   : "invalid number: " + escaped(number)};
      }
      break;
    }
    case json_type::string: {
      std::string_view s;
      if (v.get_string().get(s))
        throw TextFault{where, "invalid string"};
      break;
    }
    case json_type::boolean:
    case json_type::null: {
      bool value = false;
      const bool bad = type == json_type::boolean
                           ? v.get_bool().get(value) != simdjson::SUCCESS
                           : v.is_null().get(value) != simdjson::SUCCESS || !value;
      if (bad)
        throw TextFault{where, "invalid literal: " + escaped(numberText(v))};
      break;
    }
    }
  }

  // Where the walk stands, after simdjson refused the next token.
  const char *here() {
    const char *where = nullptr;
    if (doc_->current_location().get(where))
      return end_ != nullptr ? end_ : json_.data() + json_.size();
    return where;
  }

  std::string unexpected(const char *where) const {
    // The array the copy is wrapped in closes where the text ends.
    if (end_ != nullptr && where >= end_)
      return "unexpected end of input";
    return "unexpected " + shown(*where);
  }

  // ------------------------------------------------------------ values

  // A value of another kind than the key takes: refused with the kind found, once the value
  // itself is known to be JSON (a value of the right kind that simdjson refused is not).
  [[noreturn]] PELLION2_COLD void wrongType(od::value &v, int depth, const Path &path,
                                            const std::string &what, json_type expected,
                                            bool sayFound = true) {
    const char *where = at(v);
    json_type type;
    if (v.type().get(type) || type == expected)
      throw NotJson{};
    check(v, depth);
    fail(path, sayFound ? what + ", found " + typeName(type) : what, where);
  }

  [[noreturn]] PELLION2_COLD void wrongTopLevel(od::document &doc, json_type type) {
    // The value itself must be JSON first.
    if (type == json_type::array) {
      od::array a;
      if (doc.get_array().get(a))
        throw NotJson{};
      for (auto element : a) {
        od::value e;
        if (element.get(e))
          throw NotJson{};
        check(e, 2);
      }
    } else {
      double d;
      std::string_view s;
      bool b;
      const simdjson::error_code e = type == json_type::number   ? doc.get_double().get(d)
                                     : type == json_type::string ? doc.get_string().get(s)
                                     : type == json_type::boolean
                                         ? doc.get_bool().get(b)
                                         : (doc.is_null().get(b) ? simdjson::INCORRECT_TYPE
                                            : b                  ? simdjson::SUCCESS
                                                                 : simdjson::INCORRECT_TYPE);
      if (e)
        throw NotJson{};
    }
    const char *rest = nullptr;
    if (doc.current_location().get(rest) != simdjson::OUT_OF_BOUNDS)
      throw NotJson{}; // text after the value
    fail(kTopLevel, std::string("expected an object, found ") + typeName(type), json_.data());
  }

  od::object object(od::value &v, const Path &path, int depth) {
    od::object o;
    const simdjson::error_code e = v.get_object().get(o);
    if (e == simdjson::INCORRECT_TYPE)
      wrongType(v, depth, path, "expected an object", json_type::object);
    if (e)
      throw NotJson{};
    return o;
  }

  od::array array(od::value &v, const Path &path, int depth) {
    od::array a;
    const simdjson::error_code e = v.get_array().get(a);
    if (e == simdjson::INCORRECT_TYPE)
      wrongType(v, depth, path, "expected an array", json_type::array);
    if (e)
      throw NotJson{};
    return a;
  }

  // The element the iteration gave, where it stands (a copy of simdjson's iterators costs
  // more than the value's reading).
  static od::value &element(simdjson::simdjson_result<od::value> &result) {
    if (result.error())
      throw NotJson{};
    return result.value_unsafe();
  }

  bool isNull(od::value &v) {
    bool null = false;
    if (v.is_null().get(null))
      throw NotJson{};
    return null;
  }

  bool flag(od::value &v, const Path &path, int depth) {
    bool b = false;
    const simdjson::error_code e = v.get_bool().get(b);
    if (e == simdjson::INCORRECT_TYPE)
      wrongType(v, depth, path, "expected true or false", json_type::boolean);
    if (e)
      throw NotJson{};
    return b;
  }

  double number(od::value &v, const Path &path, int depth) {
    double d = 0;
    const simdjson::error_code e = v.get_double().get(d);
    if (e == simdjson::INCORRECT_TYPE)
      wrongType(v, depth, path, "expected a number", json_type::number);
    if (e)
      throw NotJson{};
    if (!std::isfinite(d))
      fail(path, "the number is out of range", at(v));
    // An integer reads as the nearest double, so "-0" is zero.
    if (d == 0 && std::signbit(d) && writtenAsInteger(numberText(v)))
      return 0.0;
    return d;
  }

  // A non-negative whole number: an integer, or a float of integral value.
  std::uint64_t index(od::value &v, const Path &path, int depth) {
    std::uint64_t n = 0;
    if (v.get_uint64().get(n) == simdjson::SUCCESS)
      return n;
    double d = 0;
    const simdjson::error_code e = v.get_double().get(d);
    if (e == simdjson::INCORRECT_TYPE)
      wrongType(v, depth, path, "expected an index", json_type::number);
    if (e)
      throw NotJson{};
    const std::string_view text = numberText(v);
    if (writtenAsInteger(text)) {
      std::int64_t negative = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), negative);
      if (r.ec == std::errc() && r.ptr == text.data() + text.size()) {
        if (negative == 0)
          return 0; // "-0"
        fail(path, "expected a non-negative index, found " + std::string(text), at(v));
      }
      // Beyond 64 bits, the integer reads as a float.
    }
    if (d >= 0 && d < 9.0e15 && d == std::floor(d))
      return static_cast<std::uint64_t>(d);
    fail(path, "expected a non-negative index, found " + quotedFloat(d), at(v));
  }

  // Each character U+0001..U+00FF of the JSON string stands for one byte.
  void name(od::value &v, const Path &path, int depth, std::string &out) {
    std::string_view utf8;
    const simdjson::error_code e = v.get_string().get(utf8);
    if (e == simdjson::INCORRECT_TYPE)
      wrongType(v, depth, path, "expected a string", json_type::string);
    if (e)
      throw NotJson{};
    decodeBytes(utf8, out, path, at(v));
  }

  void decodeBytes(std::string_view utf8, std::string &out, const Path &path, const char *where) {
    if (std::none_of(utf8.begin(), utf8.end(),
                     [](char c) { return c == 0 || static_cast<unsigned char>(c) >= 0x80; })) {
      out.assign(utf8);
      return;
    }
    out.clear();
    for (std::size_t i = 0; i < utf8.size(); ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c == 0) {
        fail(path, "the string holds U+0000; names are bytes 1 to 255 (U+0001 to U+00FF)", where);
      } else if (c < 0x80) {
        out += static_cast<char>(c);
      } else if ((c == 0xC2 || c == 0xC3) && i + 1 < utf8.size() &&
                 (static_cast<unsigned char>(utf8[i + 1]) & 0xC0) == 0x80) {
        out +=
            static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3F));
        ++i;
      } else {
        fail(path,
             "the string holds a character above U+00FF; names are bytes, each written as "
             "one character U+0001 to U+00FF (\\u00XX)",
             where);
      }
    }
  }

  std::uint32_t code(od::value &v, const Path &path, int depth) {
    name(v, path, depth, text_);
    if (!isFourCCText(text_))
      fail(path,
           "\"" + escaped(text_) +
               "\" is not a four-character code (four printable ASCII characters)",
           at(v));
    return fourCC(text_);
  }

  // An array of exactly three values, each read by element(value, path, i): a count other
  // than three is refused before the first fault of an element.
  template <class F>
  void three(od::value &v, const Path &path, int depth, const char *what, F &&readElement) {
    const char *start = at(v);
    od::array a;
    const simdjson::error_code e = v.get_array().get(a);
    if (e == simdjson::INCORRECT_TYPE)
      wrongType(v, depth, path, what, json_type::array, false);
    if (e)
      throw NotJson{};
    std::size_t n = 0;
    std::optional<InputError> first;
    for (auto result : a) {
      od::value &x = element(result);
      if (n < 3) {
        try {
          readElement(x, path.at(n), n);
        } catch (const InputError &fault) {
          if (!first)
            first = fault;
        }
      } else {
        check(x, depth + 1);
      }
      ++n;
    }
    if (n != 3)
      fail(path, what, start);
    if (first)
      throw *first;
  }

  Vec3 vector(od::value &v, const Path &path, int depth,
              std::array<const char *, 3> *where = nullptr) {
    double c[3] = {};
    three(v, path, depth, "expected an array of three numbers",
          [&](od::value &x, const Path &p, std::size_t i) {
            if (where != nullptr)
              (*where)[i] = at(x);
            c[i] = number(x, p, depth + 1);
          });
    return {c[0], c[1], c[2]};
  }

  void times(od::value &v, const Path &path, int depth, std::vector<double> &out) {
    std::size_t i = 0;
    for (auto result : array(v, path, depth)) {
      od::value &x = element(result);
      out.push_back(number(x, path.at(i++), depth + 1));
    }
  }

  Reference reference(od::value &v, const Path &path, int depth) {
    Reference r;
    r.at = at(v);
    if (isNull(v))
      return r;
    od::object o = object(v, path, depth);
    std::uint64_t value[std::size(kReferenceFields)] = {};
    const Keys keys = readFields<kReferenceFields>(
        o, r.at, path, depth, Carrier::Object, [&](const Field &row, od::value &m) {
          const std::size_t i = static_cast<std::size_t>(&row - kReferenceFields);
          value[i] = index(m, path.field(row.key), depth + 1);
        });
    const bool object = keys.has(0), bone = keys.has(1), light = keys.has(2), camera = keys.has(3);
    if (static_cast<int>(object) + static_cast<int>(light) + static_cast<int>(camera) != 1 ||
        (bone && !object))
      fail(path,
           "a reference is {\"object\": k}, {\"object\": k, \"bone\": i}, {\"light\": k} "
           "or {\"camera\": k}",
           r.at);
    const int kind = object ? 0 : light ? 2 : 3;
    r.kind = object  ? (bone ? Reference::Bone : Reference::Object)
             : light ? Reference::Light
                     : Reference::Camera;
    r.k = value[kind];
    r.kAt = keys.at[static_cast<std::size_t>(kind)];
    if (bone) {
      r.bone = value[1];
      r.boneAt = keys.at[1];
    }
    return r;
  }

  // ------------------------------------------------------------ objects of the file

  // Reads an object of the file by the rows of its table that the carrier has: calls
  // field(row, value) for each key, in the file's order; refuses a key given twice, names
  // every key it does not know once the object is read, then holds it to the rows' rules.
  template <const auto &Table, class F>
  Keys readFields(od::object &o, const char *start, const Path &path, int depth, Carrier carrier,
                  F &&field) {
    static constexpr auto words = wordsOf(Table);
    const std::span<const Field> table(Table);
    Keys keys;
    std::vector<std::pair<std::string, const char *>> unknown;
    std::size_t next = 0; // files list an object's keys in one order, mostly the table's
    for (auto member : o) {
      if (member.error())
        throw NotJson{};
      od::field &f = member.value_unsafe();
      const char *key = f.key().raw();
      int row = -1;
      for (std::size_t k = 0; k < table.size(); ++k, ++next) {
        if (next >= table.size())
          next = 0;
        const Field &candidate = table[next];
        if (carries(candidate.carriers, carrier) && words[next].at(key)) {
          row = static_cast<int>(next);
          break;
        }
      }
      if (row < 0) {
        // Written with escapes, or not a key of the table.
        std::string_view text;
        if (f.unescaped_key().get(text))
          throw NotJson{};
        row = rowOf(table, text, carrier);
        if (row < 0) {
          check(f.value(), depth + 1);
          if (std::none_of(unknown.begin(), unknown.end(),
                           [&](const auto &u) { return u.first == text; }))
            unknown.emplace_back(std::string(text), key - 1);
          continue;
        }
      }
      const std::uint32_t bit = std::uint32_t{1} << row;
      if ((keys.seen & bit) != 0)
        fail(path,
             "the field \"" + escaped(table[static_cast<std::size_t>(row)].key) +
                 "\" is given twice",
             key - 1);
      keys.seen |= bit;
      keys.at[static_cast<std::size_t>(row)] = at(f.value());
      next = static_cast<std::size_t>(row) + 1;
      field(table[static_cast<std::size_t>(row)], f.value());
    }
    if (!unknown.empty()) {
      const char *first = unknown.front().second;
      std::sort(unknown.begin(), unknown.end());
      std::string names;
      for (const auto &[text, where] : unknown)
        names += (names.empty() ? "\"" : ", \"") + escaped(text) + "\"";
      fail(path, (unknown.size() == 1 ? "unknown field " : "unknown fields ") + names, first);
    }
    // The rows with a rule, for each carrier, worked out once.
    static constexpr auto ruled = rowsWithRules(Table);
    for (const int r : ruled[static_cast<std::size_t>(carrier)]) {
      if (r < 0)
        break;
      const Field &row = table[static_cast<std::size_t>(r)];
      const bool there = keys.has(r);
      const bool other = row.rule == Rule::Excludes || row.rule == Rule::Needs
                             ? keys.has(rowOf(table, row.other, carrier))
                             : false;
      if (row.rule == Rule::Required && !there)
        fail(path, "missing field \"" + std::string(row.key) + "\"", start);
      if (row.rule == Rule::Excludes && there && other)
        fail(path,
             std::string(carrier == Carrier::Bone    ? "a bone"
                         : carrier == Carrier::Other ? "a light or a camera"
                                                     : "an object") +
                 " takes \"" + std::string(row.key) + "\" or \"" + std::string(row.other) +
                 "\", not both",
             start);
      if (row.rule == Rule::Needs && there && !other)
        fail(path.field(row.key),
             "\"" + std::string(row.key) + "\" needs \"" + std::string(row.other) + "\"",
             keys.at[static_cast<std::size_t>(r)]);
    }
    return keys;
  }

  void readSceneField(const Field &row, od::value &v) {
    const Path path = kTopLevel.field(row.key);
    switch (row.kind) {
    case Kind::Objects: {
      const char *listAt = at(v);
      std::size_t k = 0;
      for (auto result : array(v, path, 2)) {
        od::value &e = element(result);
        readObject(e, path.at(k++), path, listAt);
      }
      break;
    }
    case Kind::Lights:
    case Kind::Cameras: {
      std::vector<Other> &list = row.kind == Kind::Lights ? lights_ : cameras_;
      std::size_t k = 0;
      for (auto result : array(v, path, 2)) {
        od::value &e = element(result);
        const Path p = path.at(k++);
        const char *start = at(e);
        od::object o = object(e, p, 3);
        Other &other = list.emplace_back();
        readFields<kItemFields>(o, start, p, 3, Carrier::Other,
                                [&](const Field &field, od::value &value) {
                                  readItemField(field, value, p.field(field.key), 4, other.item,
                                                &other.parent, nullptr);
                                });
      }
      break;
    }
    case Kind::Selection: {
      std::size_t k = 0;
      for (auto result : array(v, path, 2)) {
        od::value &e = element(result);
        selection_.push_back(reference(e, path.at(k++), 3));
      }
      break;
    }
    case Kind::Flag:
      scene_.parentInPlace = flag(v, path, 2);
      break;
    default:
      break;
    }
  }

  // A field every kind of item may have, or a bone's; an object's own are readObject's.
  void readItemField(const Field &row, od::value &v, const Path &path, int depth, Item &item,
                     Reference *parent, BoneLinks *links) {
    switch (row.kind) {
    case Kind::Name:
      name(v, path, depth, item.name);
      break;
    case Kind::Reference:
      *(row.link == &Item::goal ? &links->goal : parent) = reference(v, path, depth);
      break;
    case Kind::BoneIndex:
      links->parentAt = at(v);
      links->hasParent = !isNull(v);
      if (links->hasParent)
        links->parent = index(v, path, depth);
      break;
    case Kind::Vector:
      item.*row.vector = vector(v, path, depth);
      break;
    case Kind::Times:
      times(v, path, depth, item.keys);
      break;
    case Kind::Number:
      item.*row.number = number(v, path, depth);
      break;
    case Kind::Flag:
      item.*row.flag = flag(v, path, depth);
      break;
    case Kind::OptionalName:
      if (isNull(v))
        item.weightMap.reset();
      else
        name(v, path, depth, item.weightMap.emplace());
      break;
    case Kind::Modes:
      three(v, path, depth, "expected an array of three controller modes (0 to 3)",
            [&](od::value &x, const Path &p, std::size_t a) {
              const std::uint64_t mode = index(x, p, depth + 1);
              if (mode > 3)
                fail(p, "a controller mode is 0 to 3", at(x));
              item.controllers[a] = static_cast<std::int32_t>(mode);
            });
      break;
    default:
      break;
    }
  }

  // The object is added when its reading starts, so that its bones are added after it
  // wherever the file gives them; a fault refuses the whole scene.
  void readObject(od::value &v, const Path &path, const Path &objects, const char *listAt) {
    const char *start = at(v);
    od::object o = object(v, path, 3);
    Handle h = kNoItem;
    try {
      h = scene_.addObject("");
    } catch (const SceneLimitError &e) {
      fail(objects, e.what(), listAt);
    }
    objectParents_.emplace_back();
    std::string lwo;
    std::uint64_t layer = 0;
    const Keys keys = readFields<kItemFields>(
        o, start, path, 3, Carrier::Object, [&](const Field &row, od::value &value) {
          Item &item = scene_.items[static_cast<std::size_t>(h)];
          const Path p = path.field(row.key);
          switch (row.kind) {
          case Kind::Mesh:
            if (isNull(value))
              item.mesh.reset();
            else
              item.mesh = mesh(value, p, 4);
            break;
          case Kind::ObjectFile:
            name(value, p, 4, lwo);
            break;
          case Kind::Layer:
            layer = index(value, p, 4);
            break;
          case Kind::Bones:
            bones(value, p, h);
            break;
          default:
            readItemField(row, value, p, 4, item, &objectParents_.back(), nullptr);
            break;
          }
        });
    const int lwoRow = rowOf(kItemFields, "lwo", Carrier::Object);
    const int layerRow = rowOf(kItemFields, "layer", Carrier::Object);
    if (keys.has(lwoRow))
      objectFileMesh(h, path, lwo, keys.at[static_cast<std::size_t>(lwoRow)], keys.has(layerRow),
                     layer, keys.at[static_cast<std::size_t>(layerRow)]);
  }

  void bones(od::value &v, const Path &path, Handle object) {
    const char *listAt = at(v);
    std::size_t i = 0;
    for (auto result : array(v, path, 4)) {
      od::value &e = element(result);
      const Path p = path.at(i++);
      const char *start = at(e);
      od::object o = this->object(e, p, 5);
      Handle h = kNoItem;
      try {
        h = scene_.addBone(object, "");
      } catch (const SceneLimitError &fault) {
        fail(path, fault.what(), listAt);
      }
      BoneLinks links{h, false, 0, nullptr, {}};
      readFields<kItemFields>(
          o, start, p, 5, Carrier::Bone, [&](const Field &row, od::value &value) {
            readItemField(row, value, p.field(row.key), 6,
                          scene_.items[static_cast<std::size_t>(h)], nullptr, &links);
          });
      // A parent among the bones read so far is one of the object's: linked now. Any other
      // link waits for every item of the scene.
      const std::vector<Handle> &read = scene_.items[static_cast<std::size_t>(object)].bones;
      if (links.hasParent) {
        bonesParentAt_.emplace_back(h, links.parentAt);
        if (links.parent < read.size()) {
          scene_.items[static_cast<std::size_t>(h)].parent =
              read[static_cast<std::size_t>(links.parent)];
          links.hasParent = false;
        }
      }
      if (links.hasParent || links.goal.kind != Reference::None)
        boneLinks_.push_back(links);
      release(start);
    }
  }

  Mesh mesh(od::value &v, const Path &path, int depth) {
    const char *start = at(v);
    od::object o = object(v, path, depth);
    Mesh m;
    // Indexes read before the points they name, held to the points once they are read.
    struct Early {
      std::size_t polygon, vertex;
      std::uint64_t n;
      const char *at;
    };
    std::vector<Early> early;
    bool pointsRead = false;
    readFields<kMeshFields>(
        o, start, path, depth, Carrier::Object, [&](const Field &row, od::value &value) {
          const Path p = path.field(row.key);
          if (row.kind == Kind::Points) {
            std::size_t i = 0;
            for (auto result : array(value, p, depth + 1)) {
              od::value &x = element(result);
              const Path pp = p.at(i++);
              std::array<const char *, 3> where{};
              const Vec3 c = vector(x, pp, depth + 2, &where);
              const std::array<float, 3> f{static_cast<float>(c.x), static_cast<float>(c.y),
                                           static_cast<float>(c.z)};
              for (std::size_t a = 0; a < 3; ++a)
                if (!std::isfinite(f[a]))
                  fail(pp.at(a), "the coordinate does not fit a 32-bit float", where[a]);
              m.points.push_back(f);
            }
            pointsRead = true;
          } else {
            std::size_t i = 0;
            for (auto result : array(value, p, depth + 1)) {
              od::value &x = element(result);
              m.polygons.push_back(
                  polygon(x, p.at(i), depth + 2, m.points.size(), pointsRead, i, early));
              ++i;
            }
          }
        });
    for (const Early &e : early)
      if (e.n >= m.points.size())
        fail(path.field("polygons").at(e.polygon).field("points").at(e.vertex),
             pointOutOfRange(e.n, m.points.size()), e.at);
    return m;
  }

  static std::string pointOutOfRange(std::uint64_t n, std::size_t points) {
    return "point index " + std::to_string(n) + " is out of range (the mesh has " +
           std::to_string(points) + " points)";
  }

  template <class Early>
  Polygon polygon(od::value &v, const Path &path, int depth, std::size_t points, bool pointsRead,
                  std::size_t number, std::vector<Early> &early) {
    const char *start = at(v);
    od::object o = object(v, path, depth);
    Polygon poly;
    readFields<kPolygonFields>(
        o, start, path, depth, Carrier::Object, [&](const Field &row, od::value &value) {
          const Path p = path.field(row.key);
          if (row.kind == Kind::Code) {
            poly.type = code(value, p, depth + 1);
          } else if (row.kind == Kind::PointIndexes) {
            std::size_t i = 0;
            for (auto result : array(value, p, depth + 1)) {
              od::value &x = element(result);
              const Path vp = p.at(i);
              const std::uint64_t n = index(x, vp, depth + 2);
              if (!pointsRead)
                early.push_back({number, i, n, at(x)});
              else if (n >= points)
                fail(vp, pointOutOfRange(n, points), at(x));
              poly.points.push_back(static_cast<std::uint32_t>(n));
              ++i;
            }
          } else {
            od::object tags = object(value, p, depth + 1);
            for (auto member : tags) {
              od::field f;
              if (std::move(member).get(f))
                throw NotJson{};
              const char *keyAt = f.key().raw() - 1;
              std::string_view utf8;
              if (f.unescaped_key().get(utf8))
                throw NotJson{};
              const std::string raw(utf8);
              const Path tp = p.field(raw);
              decodeBytes(raw, text_, tp, keyAt);
              if (!isFourCCText(text_))
                fail(tp,
                     "\"" + escaped(text_) +
                         "\" is not a four-character code (four printable ASCII characters)",
                     keyAt);
              const std::uint32_t tag = fourCC(text_);
              if (poly.tags.count(tag) != 0)
                fail(p, "the tag \"" + escaped(text_) + "\" is given twice", keyAt);
              name(f.value(), tp, depth + 2, poly.tags[tag]);
            }
          }
        });
    return poly;
  }

  void objectFileMesh(Handle h, const Path &path, const std::string &name, const char *lwoAt,
                      bool hasLayer, std::uint64_t number, const char *layerAt) {
    const std::filesystem::path lwo =
        std::filesystem::path(file_).parent_path() / std::filesystem::path(name);
    std::vector<ObjectLayer> layers;
    try {
      layers = loadObjectFile(lwo.string());
    } catch (const InputError &e) {
      fail(path.field("lwo"), e.what(), lwoAt);
    }
    Item &item = scene_.items[static_cast<std::size_t>(h)];
    if (!hasLayer) {
      if (layers.empty())
        fail(path.field("lwo"), lwo.string() + ": the object file has no layers", lwoAt);
      item.source = Item::Source{lwo.string(), layers.front().number};
      item.mesh = std::move(layers.front().mesh);
      return;
    }
    for (ObjectLayer &layer : layers)
      if (static_cast<std::uint64_t>(layer.number) == number) {
        item.source = Item::Source{lwo.string(), layer.number};
        item.mesh = std::move(layer.mesh);
        return;
      }
    fail(path.field("layer"), lwo.string() + " has no layer " + std::to_string(number), layerAt);
  }

  // ------------------------------------------------------------ links

  std::string pointerOf(Handle h) const {
    const Item &item = scene_.items[static_cast<std::size_t>(h)];
    switch (item.type) {
    case ItemType::Object:
      return "/objects/" + std::to_string(item.index);
    case ItemType::Light:
      return "/lights/" + std::to_string(item.index);
    case ItemType::Camera:
      return "/cameras/" + std::to_string(item.index);
    case ItemType::Bone:
      return pointerOf(item.object) + "/bones/" + std::to_string(item.index);
    }
    return {};
  }

  // The pointer of the reference is worked out for a message only.
  template <class Pointer> Handle resolve(const Reference &r, Pointer &&pointer) const {
    const auto there = [&](const std::vector<Handle> &list, const char *kind) {
      if (r.k >= list.size())
        fail(pointer() + "/" + kind,
             std::string("there is no ") + kind + " " + std::to_string(r.k) + " (the scene has " +
                 std::to_string(list.size()) + ")",
             r.kAt);
      return list[static_cast<std::size_t>(r.k)];
    };
    switch (r.kind) {
    case Reference::None:
      return kNoItem;
    case Reference::Object:
      return there(scene_.objects, "object");
    case Reference::Bone: {
      const Item &object = scene_.items[static_cast<std::size_t>(there(scene_.objects, "object"))];
      if (r.bone >= object.bones.size())
        fail(pointer() + "/bone",
             "object " + std::to_string(r.k) + " has no bone " + std::to_string(r.bone) +
                 " (it has " + std::to_string(object.bones.size()) + ")",
             r.boneAt);
      return object.bones[static_cast<std::size_t>(r.bone)];
    }
    case Reference::Light:
      return there(scene_.lights, "light");
    case Reference::Camera:
      return there(scene_.cameras, "camera");
    }
    return kNoItem;
  }

  // Parents and goals, object by object with its bones, then the lights and the cameras;
  // then loops, then the selection.
  void link() {
    std::size_t next = 0;
    for (std::size_t k = 0; k < scene_.objects.size(); ++k) {
      const Handle object = scene_.objects[k];
      scene_.items[static_cast<std::size_t>(object)].parent =
          resolve(objectParents_[k], [&] { return pointerOf(object) + "/parent"; });
      const std::vector<Handle> &bones = scene_.items[static_cast<std::size_t>(object)].bones;
      for (; next < boneLinks_.size() &&
             scene_.items[static_cast<std::size_t>(boneLinks_[next].bone)].object == object;
           ++next) {
        const BoneLinks &links = boneLinks_[next];
        Item &bone = scene_.items[static_cast<std::size_t>(links.bone)];
        if (links.hasParent) {
          if (links.parent >= bones.size())
            fail(pointerOf(links.bone) + "/parent",
                 "there is no bone " + std::to_string(links.parent) + " in this object (it has " +
                     std::to_string(bones.size()) + ")",
                 links.parentAt);
          bone.parent = bones[static_cast<std::size_t>(links.parent)];
        }
        bone.goal = resolve(links.goal, [&] { return pointerOf(links.bone) + "/goal"; });
      }
    }
    for (const auto &[others, list] :
         {std::pair{&lights_, &scene_.lights}, std::pair{&cameras_, &scene_.cameras}})
      for (std::size_t k = 0; k < others->size(); ++k) {
        const Handle h = (*list)[k];
        scene_.items[static_cast<std::size_t>(h)].parent =
            resolve((*others)[k].parent, [&] { return pointerOf(h) + "/parent"; });
      }

    // Parent links must end at an item without a parent.
    const std::vector<Handle> loop = scene_.firstParentLoop();
    if (!loop.empty()) {
      const Handle h = loop.front();
      const Item &item = scene_.items[static_cast<std::size_t>(h)];
      fail(pointerOf(h) + "/parent",
           item.type == ItemType::Bone ? "the bone is its own ancestor"
                                       : "parent cycle: the item is its own ancestor",
           parentAt(h));
    }

    std::vector<bool> selected(scene_.items.size(), false);
    for (std::size_t k = 0; k < selection_.size(); ++k) {
      const auto pointer = [k] { return "/selection/" + std::to_string(k); };
      const Handle h = resolve(selection_[k], pointer);
      if (h == kNoItem)
        fail(pointer(), "a selection entry must name an item, not null", selection_[k].at);
      if (selected[static_cast<std::size_t>(h)])
        fail(pointer(), "the item is already selected by an earlier entry", selection_[k].at);
      selected[static_cast<std::size_t>(h)] = true;
      scene_.selection.push_back(h);
    }
  }

  const char *parentAt(Handle h) const {
    const Item &item = scene_.items[static_cast<std::size_t>(h)];
    switch (item.type) {
    case ItemType::Object:
      return objectParents_[static_cast<std::size_t>(item.index)].at;
    case ItemType::Light:
      return lights_[static_cast<std::size_t>(item.index)].parent.at;
    case ItemType::Camera:
      return cameras_[static_cast<std::size_t>(item.index)].parent.at;
    case ItemType::Bone:
      for (const auto &[bone, at] : bonesParentAt_)
        if (bone == h)
          return at;
    }
    return nullptr;
  }

  // Hands the pages of the mapped file that the walk has passed back to the system, a
  // quarter of a megabyte at a time, so that the text need not stay whole beside its index and
  // the scene;
  // a message that needs them reads them again.
  void release(const char *upTo) {
    if (source_ == nullptr)
      return;
    const auto offset = static_cast<std::size_t>(upTo - source_->bytes.data());
    if (offset < released_ + (std::size_t{1} << 18))
      return;
    releaseInputBytes(*source_, released_, offset);
    released_ = offset;
  }

  std::string_view json_;   // the text after a byte order mark
  std::size_t skipped_;     // the byte order mark's bytes
  const std::string &file_; // names the file in messages and anchors "lwo" paths
  const InputBytes *source_;
  std::size_t released_ = 0;
  od::document *doc_ = nullptr;
  const char *end_ = nullptr; // in the wrapped copy, the bracket that closes it

  Scene scene_;
  std::vector<Reference> objectParents_; // by object
  std::vector<BoneLinks> boneLinks_;     // of the bones whose links wait, in the order read
  std::vector<std::pair<Handle, const char *>> bonesParentAt_; // where each bone's parent is
  std::vector<Other> lights_, cameras_;
  std::vector<Reference> selection_;
  std::string text_; // a code being read
};

// Reads the text where it stands, followed by simdjson's padding: readable counts both.
Scene readScene(std::string_view text, std::size_t readable, const std::string &path,
                const InputBytes *source = nullptr) {
  // A byte order mark is read past, as other JSON readers do.
  const std::size_t skipped = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  const std::string_view json = text.substr(skipped);
  Reader reader(json, skipped, path, source);
  od::parser parser;
  od::document doc;
  const simdjson::error_code e =
      parser.iterate(simdjson::padded_string_view(json.data(), json.size(), readable - skipped))
          .get(doc);
  if (e)
    reader.describeUnreadableText(e);
  // A fault of the text itself comes first, as though the whole text were read before the
  // scene: the scene walk met it, or met a fault of the scene before it.
  try {
    return reader.read(doc);
  } catch (const InputError &) {
    Reader(json, skipped, path).refuseTextFault();
    throw;
  } catch (const NotJson &) {
  } catch (const TextFault &) {
  }
  Reader(json, skipped, path).refuseTextFault();
  // Nothing found by the check, where the scene walk met a fault: a fault of this reader.
  throw InputError(path + ": not JSON: parse error (line 1, column 1)");
}

} // namespace

Scene parseScene(const std::string &jsonText, const std::string &path) {
  const simdjson::padded_string padded(jsonText);
  return readScene(std::string_view(padded.data(), padded.size()),
                   padded.size() + simdjson::SIMDJSON_PADDING, path);
}

Scene loadSceneFile(const std::string &path) {
  // Read where the system maps the file, with the room past its end that simdjson reads.
  const InputBytes bytes = mapInputFile(path, "scene file");
  return readScene(bytes.bytes, bytes.bytes.size() + kInputPadding, path, &bytes);
}

} // namespace standin
