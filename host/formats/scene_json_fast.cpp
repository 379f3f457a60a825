// A scene read straight from the file's bytes in one walk, with no document in between. It
// holds the scene to every rule the careful reader holds it to, but on the first thing it
// would have to word, or cannot be sure it reads as the careful reader does (a key given
// twice or written with escapes, a control byte in a string, a number it cannot place
// exactly, a byte order mark), it gives up, and the careful reader reads the text again and
// says what is wrong.
#include "host/formats/scene_json_fast.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <vector>

#include "host/formats/lwo2.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace standin {
namespace {

// Carries no reason, because none is reported from here: readSceneQuickly catches it and returns
// nullopt.
struct GiveUp {};

// Being noreturn lets functions such as index() and add() end in a call to it without returning a
// value.
[[noreturn]] void giveUp() {
  throw GiveUp{};
}

// A known key as the bytes that follow its opening quote: its text and the closing quote,
// matched sixteen bytes at a time.
struct Key {
  std::uint64_t word[2] = {};
  std::uint64_t mask[2] = {};
  std::size_t size = 0; // with the quote

  template <std::size_t M> constexpr Key(const char (&text)[M]) : size(M) {
    static_assert(M <= 16);
    for (std::size_t i = 0; i < M; ++i) {
      const auto c = static_cast<std::uint64_t>(i + 1 < M ? text[i] : '"');
      const std::size_t shift =
          8 * (std::endian::native == std::endian::little ? i % 8 : 7 - i % 8);
      word[i / 8] |= c << shift;
      mask[i / 8] |= std::uint64_t{0xFF} << shift;
    }
  }

  bool at(const char *p, const char *end) const {
    if (end - p >= 16) {
      std::uint64_t w[2];
      std::memcpy(w, p, 16);
      return (((w[0] ^ word[0]) & mask[0]) | ((w[1] ^ word[1]) & mask[1])) == 0;
    }
    std::uint64_t w[2] = {};
    if (static_cast<std::size_t>(end - p) < size)
      return false;
    std::memcpy(w, p, size);
    return (((w[0] ^ word[0]) & mask[0]) | ((w[1] ^ word[1]) & mask[1])) == 0;
  }
};

bool has(std::uint32_t present, int i) {
  return (present >> i & 1) != 0;
}

constexpr Key kTopKeys[] = {"objects", "lights", "cameras", "selection", "parentInPlace"};
enum TopKey { kObjects, kLights, kCameras, kSelection, kParentInPlace };
constexpr Key kObjectKeys[] = {"name", "parent", "position", "rotation", "keys",
                               "mesh", "lwo",    "layer",    "bones"};
enum ObjectKey {
  kOName,
  kOParent,
  kOPosition,
  kORotation,
  kOKeys,
  kOMesh,
  kOLwo,
  kOLayer,
  kOBones
};
constexpr Key kOtherKeys[] = {"name", "parent", "position", "rotation", "keys"};
// In the order the writer puts them.
constexpr Key kBoneKeys[] = {"name",         "parent",       "position",   "rotation",  "keys",
                             "restPosition", "restRotation", "restLength", "strength",  "active",
                             "weightMap",    "controllers",  "goal",       "fullTimeIK"};
enum BoneKey {
  kBName,
  kBParent,
  kBPosition,
  kBRotation,
  kBKeys,
  kBRestPosition,
  kBRestRotation,
  kBRestLength,
  kBStrength,
  kBActive,
  kBWeightMap,
  kBControllers,
  kBGoal,
  kBFullTimeIK
};
constexpr Key kMeshKeys[] = {"points", "polygons"};
constexpr Key kPolygonKeys[] = {"type", "points", "tags"};
constexpr Key kReferenceKeys[] = {"object", "bone", "light", "camera"};

// {"object": k}, {"object": k, "bone": i}, {"light": k}, {"camera": k}, or null, as read;
// it names an item once every item exists.
struct Reference {
  enum Kind : std::uint8_t { None, Object, Bone, Light, Camera } kind = None;
  std::uint64_t k = 0, bone = 0;
};

// A bone's links, kept until every bone of the scene exists.
struct BoneLinks {
  Handle bone, object;
  bool hasParent;
  std::uint64_t parent; // an index in the object's bones
  Reference goal;
};

// The text as JSON tokens. Past the end it reads a zero byte, which no token starts with.
class Tokens {
public:
  Tokens(const char *begin, const char *end) : p_(begin), end_(end) {}

  const char *at() const { return p_; }
  void seek(const char *at) { p_ = at; }
  bool atEnd() const { return p_ == end_; }

  void space() {
    // Mostly none, or the one space after a comma or a colon.
    if (p_ != end_ && static_cast<unsigned char>(*p_) > ' ')
      return;
    if (end_ - p_ >= 2 && *p_ == ' ' && static_cast<unsigned char>(p_[1]) > ' ') {
      ++p_;
      return;
    }
#ifdef __SSE2__
    const __m128i blank = _mm_set1_epi8(' '), newline = _mm_set1_epi8('\n'),
                  ret = _mm_set1_epi8('\r'), tab = _mm_set1_epi8('\t');
    while (end_ - p_ >= 16) {
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p_));
      const __m128i blanks =
          _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, blank), _mm_cmpeq_epi8(b, newline)),
                       _mm_or_si128(_mm_cmpeq_epi8(b, ret), _mm_cmpeq_epi8(b, tab)));
      const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(blanks)) & 0xFFFFu;
      if (other != 0) {
        p_ += std::countr_zero(other);
        return;
      }
      p_ += 16;
    }
#endif
    for (;;) {
      // Indentation eight spaces at a time.
      std::uint64_t w = 0;
      while (end_ - p_ >= 8 && (std::memcpy(&w, p_, 8), w == 0x2020202020202020u))
        p_ += 8;
      if (p_ == end_)
        return;
      const char c = *p_;
      if (c != ' ' && c != '\n' && c != '\r' && c != '\t')
        return;
      ++p_;
    }
  }

  char peek() {
    space();
    return p_ == end_ ? '\0' : *p_;
  }

  void expect(char c) {
    if (peek() != c)
      giveUp();
    ++p_;
  }

  bool take(char c) {
    if (peek() != c)
      return false;
    ++p_;
    return true;
  }

  // Calls field(i) with the reader at each value of an object, i the key's place in known,
  // marked in present. A key given twice gives up (the careful reader keeps the last); so
  // does one it does not know, or knows only written another way (with escapes). The search
  // starts after the key found last: files list an object's keys in one order, mostly the
  // writer's.
  template <std::size_t N, class F>
  void object(const Key (&known)[N], std::uint32_t &present, F &&field) {
    static_assert(N <= 32);
    expect('{');
    if (take('}'))
      return;
    std::size_t next = 0;
    do {
      expect('"');
      std::size_t k = 0;
      for (; k < N; ++k, ++next) {
        if (next == N)
          next = 0;
        if (known[next].at(p_, end_))
          break;
      }
      if (k == N)
        giveUp();
      const std::uint32_t bit = std::uint32_t{1} << next;
      if ((present & bit) != 0)
        giveUp();
      present |= bit;
      p_ += known[next].size;
      expect(':');
      field(static_cast<int>(next++));
    } while (take(','));
    expect('}');
  }

  // Calls field(key) with the reader at each value of an object of any keys.
  template <class F> void object(F &&field) {
    expect('{');
    if (take('}'))
      return;
    do {
      const std::string_view k = key();
      expect(':');
      field(k);
    } while (take(','));
    expect('}');
  }

  // Calls element() with the reader at each element of an array.
  template <class F> void array(F &&element) {
    expect('[');
    if (take(']'))
      return;
    do
      element();
    while (take(','));
    expect(']');
  }

  // A key of any text, as a polygon's tags have: written without escapes, in ASCII (as
  // four-character codes are); another way of writing one is left to the careful reader.
  std::string_view key() {
    expect('"');
    const char *start = p_;
    for (; p_ != end_; ++p_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"')
        return {start, static_cast<std::size_t>(p_++ - start)};
      if (c < 0x20 || c >= 0x80 || c == '\\')
        giveUp();
    }
    giveUp();
  }

  // Bytes 1..255, each written as one character U+0001..U+00FF, raw or as \u00XX (or \",
  // \\, \/); control bytes and the other short escapes are left to the careful reader, which
  // alone knows every way they may be written.
  void string(std::string &out) {
    expect('"');
    const char *start = p_;
    for (; p_ != end_; ++p_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        out.assign(start, p_++);
        return;
      }
      if (c < 0x20 || c >= 0x80 || c == '\\')
        break;
    }
    out.assign(start, p_);
    while (p_ != end_) {
      const auto c = static_cast<unsigned char>(*p_);
      if (c == '"') {
        ++p_;
        return;
      }
      if (c == '\\') {
        if (end_ - p_ < 2)
          giveUp();
        const char e = p_[1];
        if (e == '"' || e == '\\' || e == '/') {
          out += e;
          p_ += 2;
          continue;
        }
        if (e != 'u' || end_ - p_ < 6)
          giveUp();
        unsigned v = 0;
        for (int i = 2; i < 6; ++i) {
          const char h = p_[i];
          const unsigned d = h >= '0' && h <= '9'   ? static_cast<unsigned>(h - '0')
                             : h >= 'a' && h <= 'f' ? static_cast<unsigned>(h - 'a' + 10)
                             : h >= 'A' && h <= 'F' ? static_cast<unsigned>(h - 'A' + 10)
                                                    : 16u;
          if (d == 16)
            giveUp();
          v = v * 16 + d;
        }
        if (v < 0x20 || v > 0xFF)
          giveUp();
        out += static_cast<char>(v);
        p_ += 6;
      } else if (c >= 0x20 && c < 0x80) {
        out += static_cast<char>(c);
        ++p_;
      } else if ((c == 0xC2 || c == 0xC3) && end_ - p_ >= 2 &&
                 (static_cast<unsigned char>(p_[1]) & 0xC0) == 0x80) {
        out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(p_[1]) & 0x3F));
        p_ += 2;
      } else {
        giveUp();
      }
    }
    giveUp();
  }

  bool literal(std::string_view word) {
    space();
    if (static_cast<std::size_t>(end_ - p_) < word.size() ||
        std::memcmp(p_, word.data(), word.size()) != 0)
      return false;
    p_ += word.size();
    return true;
  }

  bool null() {
    return literal("null");
  }

  bool boolean() {
    if (literal("true"))
      return true;
    if (literal("false"))
      return false;
    giveUp();
  }

  // A number as the careful reader converts it: an integer to the nearest double (so "-0"
  // is zero), anything else as the nearest double to its text.
  double number() {
    const Number n = scan();
    if (n.integer && n.digits <= 19)
      return n.negative && n.mantissa != 0 ? -static_cast<double>(n.mantissa)
                                           : static_cast<double>(n.mantissa);
    return n.value();
  }

  // A non-negative whole number (an integer, or a float of integral value).
  std::uint64_t index() {
    const Number n = scan();
    if (n.integer) {
      if (n.digits > 19 || (n.negative && n.mantissa != 0))
        giveUp();
      return n.mantissa;
    }
    const double v = n.value();
    if (v >= 0 && v < 9.0e15 && v == std::floor(v))
      return static_cast<std::uint64_t>(v);
    giveUp();
  }

  // Steps over one value, well formed or not; a value stepped over is read later, from
  // where it starts, and must end where the step ended.
  void skip() {
    space();
    if (p_ == end_)
      giveUp();
    if (*p_ == '"') {
      skipString();
      return;
    }
    if (*p_ != '{' && *p_ != '[') {
      while (p_ != end_ && std::strchr(",]} \t\n\r", *p_) == nullptr)
        ++p_;
      return;
    }
    int depth = 0;
    while (p_ != end_) {
      const char c = *p_;
      if (c == '"') {
        skipString();
        continue;
      }
      ++p_;
      if (c == '{' || c == '[')
        ++depth;
      else if ((c == '}' || c == ']') && --depth == 0)
        return;
    }
    giveUp();
  }

private:
  // A number's text, and its digits as one integer while there are no more than 19 of them,
  // with the power of ten the point and the exponent give it.
  struct Number {
    const char *begin, *end;
    std::uint64_t mantissa;
    std::ptrdiff_t digits, exponent;
    bool negative, integer;

    double value() const {
      // Both factors exact, so one rounding: the nearest double, where the evaluation keeps
      // no extra precision.
      static constexpr double kTens[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                         1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                         1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
      if (FLT_EVAL_METHOD == 0 && digits <= 19 && mantissa <= (std::uint64_t{1} << 53) &&
          exponent >= -22 && exponent <= 22) {
        double v = static_cast<double>(mantissa);
        v = exponent >= 0 ? v * kTens[exponent] : v / kTens[-exponent];
        return negative ? -v : v;
      }
      double v = 0;
      const auto r = std::from_chars(begin, end, v);
      if (r.ec != std::errc() || r.ptr != end || !std::isfinite(v))
        giveUp();
      return v;
    }
  };

  static bool digit(char c) {
    return c >= '0' && c <= '9';
  }

  // A number as JSON writes one, and nothing else. Digits past the 19th wrap the mantissa,
  // which is then not used.
  Number scan() {
    space();
    const char *p = p_;
    Number n{p, p, 0, 0, 0, false, true};
    if (p != end_ && *p == '-') {
      n.negative = true;
      ++p;
    }
    const char *first = p;
    if (p == end_ || !digit(*p))
      giveUp();
    if (*p == '0')
      ++p;
    else
      do
        n.mantissa = n.mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
      while (p != end_ && digit(*p));
    n.digits = p - first;
    if (p != end_ && *p == '.') {
      n.integer = false;
      const char *fraction = ++p;
      while (p != end_ && digit(*p))
        n.mantissa = n.mantissa * 10 + static_cast<std::uint64_t>(*p++ - '0');
      if (p == fraction)
        giveUp();
      n.digits += p - fraction;
      n.exponent = fraction - p;
    }
    if (p != end_ && (*p == 'e' || *p == 'E')) {
      n.integer = false;
      ++p;
      bool down = false;
      if (p != end_ && (*p == '+' || *p == '-'))
        down = *p++ == '-';
      if (p == end_ || !digit(*p))
        giveUp();
      std::ptrdiff_t e = 0;
      while (p != end_ && digit(*p)) {
        if (e < 100000)
          e = e * 10 + (*p - '0');
        ++p;
      }
      n.exponent += down ? -e : e;
    }
    n.end = p_ = p;
    return n;
  }

  void skipString() {
    ++p_;
    while (p_ != end_) {
      const char c = *p_++;
      if (c == '"')
        return;
      if (c == '\\' && p_ != end_)
        ++p_;
    }
    giveUp();
  }

  const char *p_;
  const char *end_;
};

class QuickReader {
public:
  QuickReader(std::string_view text, const std::string &file)
      : in_(text.data(), text.data() + text.size()), file_(file) {
    // Room for every item and a run's additions, as the host takes it, so that neither the
    // reading nor the host moves the items: every item is an object in the text.
    std::size_t objects = 0;
    for (const char *p = text.data(), *end = p + text.size(); p != end; ++p) {
      p = static_cast<const char *>(std::memchr(p, '{', static_cast<std::size_t>(end - p)));
      if (p == nullptr)
        break;
      ++objects;
    }
    scene_.items.reserve(itemRoomFor(objects));
    links_.reserve(objects);
  }

  Scene read() {
    std::uint32_t present = 0;
    // Lights and cameras come after every object and bone, and the selection after them:
    // their values are stepped over and read once the objects are.
    const char *later[std::size(kTopKeys)] = {};
    const char *laterEnd[std::size(kTopKeys)] = {};
    in_.object(kTopKeys, present, [&](int i) {
      if (i == kObjects) {
        in_.array([&] { readObject(); });
        return;
      }
      in_.space();
      later[i] = in_.at();
      in_.skip();
      laterEnd[i] = in_.at();
    });
    in_.space();
    if (!in_.atEnd())
      giveUp();

    const auto readLater = [&](int i, auto &&body) {
      if (!has(present, i))
        return;
      in_.seek(later[i]);
      body();
      if (in_.at() != laterEnd[i])
        giveUp();
    };
    readLater(kLights, [&] { in_.array([&] { readOther(ItemType::Light); }); });
    readLater(kCameras, [&] { in_.array([&] { readOther(ItemType::Camera); }); });
    readLater(kParentInPlace, [&] { scene_.parentInPlace = in_.boolean(); });

    // Second pass: parents, goals and the selection.
    for (const auto &[h, parent] : parents_)
      scene_.items[static_cast<std::size_t>(h)].parent = resolve(parent);
    for (const BoneLinks &link : links_) {
      Item &bone = scene_.items[static_cast<std::size_t>(link.bone)];
      if (link.hasParent) {
        const std::vector<Handle> &bones =
            scene_.items[static_cast<std::size_t>(link.object)].bones;
        if (link.parent >= bones.size())
          giveUp();
        bone.parent = bones[static_cast<std::size_t>(link.parent)];
      }
      bone.goal = resolve(link.goal);
    }
    checkCycles();
    readLater(kSelection, [&] {
      in_.array([&] {
        const Handle h = resolve(reference());
        if (h == kNoItem || std::find(scene_.selection.begin(), scene_.selection.end(), h) !=
                                scene_.selection.end())
          giveUp();
        scene_.selection.push_back(h);
      });
    });
    return std::move(scene_);
  }

private:
  // object matters for bones alone; other types pass kNoItem. When the scene refuses an item with
  // SceneLimitError, the empty handler lets control fall to giveUp() below.
  Handle add(ItemType type, const std::string &name, Handle object) {
    try {
      switch (type) {
      case ItemType::Object:
        return scene_.addObject(name);
      case ItemType::Light:
        return scene_.addLight(name);
      case ItemType::Camera:
        return scene_.addCamera(name);
      case ItemType::Bone:
        return scene_.addBone(object, name);
      }
    } catch (const SceneLimitError &) {
    }
    giveUp();
  }

  Vec3 vec3() {
    in_.expect('[');
    Vec3 v;
    v.x = in_.number();
    in_.expect(',');
    v.y = in_.number();
    in_.expect(',');
    v.z = in_.number();
    in_.expect(']');
    return v;
  }

  void keys(std::vector<double> &out) {
    in_.array([&] { out.push_back(in_.number()); });
  }

  std::uint32_t code() {
    in_.string(text_);
    if (!isFourCCText(text_))
      giveUp();
    return fourCC(text_);
  }

  Reference reference() {
    Reference r;
    if (in_.null())
      return r;
    std::uint32_t present = 0;
    std::uint64_t value[std::size(kReferenceKeys)] = {};
    in_.object(kReferenceKeys, present, [&](int i) { value[i] = in_.index(); });
    const int kinds = static_cast<int>(has(present, 0)) + static_cast<int>(has(present, 2)) +
                      static_cast<int>(has(present, 3));
    if (kinds != 1 || (has(present, 1) && !has(present, 0)))
      giveUp();
    r.kind = has(present, 0)   ? (has(present, 1) ? Reference::Bone : Reference::Object)
             : has(present, 2) ? Reference::Light
                               : Reference::Camera;
    r.k = value[has(present, 0) ? 0 : has(present, 2) ? 2 : 3];
    r.bone = value[1];
    return r;
  }

  Handle resolve(const Reference &r) const {
    const auto at = [](const std::vector<Handle> &list, std::uint64_t i) {
      if (i >= list.size())
        giveUp();
      return list[static_cast<std::size_t>(i)];
    };
    switch (r.kind) {
    case Reference::None:
      return kNoItem;
    case Reference::Object:
      return at(scene_.objects, r.k);
    case Reference::Bone:
      return at(scene_.items[static_cast<std::size_t>(at(scene_.objects, r.k))].bones, r.bone);
    case Reference::Light:
      return at(scene_.lights, r.k);
    case Reference::Camera:
      return at(scene_.cameras, r.k);
    }
    giveUp();
  }

  // An object's fields are held until its name is read; its bones, when they come first,
  // are stepped over and read once the object exists.
  void readObject() {
    std::uint32_t present = 0;
    Handle h = kNoItem;
    std::string name, lwo;
    Vec3 position, rotation;
    std::vector<double> itemKeys;
    Reference parent;
    std::optional<Mesh> m;
    std::uint64_t layer = 0;
    const char *bonesAt = nullptr;
    const char *bonesEnd = nullptr;
    in_.object(kObjectKeys, present, [&](int i) {
      switch (i) {
      case kOName:
        in_.string(name);
        break;
      case kOParent:
        parent = reference();
        break;
      case kOPosition:
        position = vec3();
        break;
      case kORotation:
        rotation = vec3();
        break;
      case kOKeys:
        keys(itemKeys);
        break;
      case kOMesh:
        if (!in_.null())
          m = mesh();
        break;
      case kOLwo:
        in_.string(lwo);
        break;
      case kOLayer:
        layer = in_.index();
        break;
      case kOBones:
        if (has(present, kOName)) {
          h = add(ItemType::Object, name, kNoItem);
          bones(h);
        } else {
          in_.space();
          bonesAt = in_.at();
          in_.skip();
          bonesEnd = in_.at();
        }
        break;
      }
    });
    if (!has(present, kOName) || (has(present, kOMesh) && has(present, kOLwo)) ||
        (has(present, kOLayer) && !has(present, kOLwo)))
      giveUp();
    if (h == kNoItem)
      h = add(ItemType::Object, name, kNoItem);
    Item &item = scene_.items[static_cast<std::size_t>(h)];
    item.position = position;
    item.rotation = rotation;
    item.keys = std::move(itemKeys);
    item.mesh = std::move(m);
    if (has(present, kOLwo))
      objectFileMesh(h, lwo, has(present, kOLayer), layer);
    if (has(present, kOParent))
      parents_.emplace_back(h, parent);
    if (bonesAt != nullptr) {
      const char *resume = in_.at();
      in_.seek(bonesAt);
      bones(h);
      if (in_.at() != bonesEnd)
        giveUp();
      in_.seek(resume);
    }
  }

  void bones(Handle object) {
    std::size_t count = 0;
    in_.array([&] {
      if (++count > static_cast<std::size_t>(kMaxBonesPerObject))
        giveUp();
      readBone(object);
    });
  }

  // The writer puts a bone's name first: the bone is added then and read in place. Fields
  // before the name are held in an item of their own until it comes.
  void readBone(Handle object) {
    std::uint32_t present = 0;
    Handle h = kNoItem;
    std::optional<Item> held;
    BoneLinks link{kNoItem, object, false, 0, {}};
    in_.object(kBoneKeys, present, [&](int i) {
      if (i == kBName) {
        if (present == 1u << kBName) {
          in_.string(text_);
          h = add(ItemType::Bone, text_, object);
        } else {
          in_.string(held->name);
        }
        return;
      }
      if (h == kNoItem && !held)
        held.emplace();
      Item &bone = h != kNoItem ? scene_.items[static_cast<std::size_t>(h)] : *held;
      switch (i) {
      case kBParent:
        link.hasParent = !in_.null();
        if (link.hasParent)
          link.parent = in_.index();
        break;
      case kBPosition:
        bone.position = vec3();
        break;
      case kBRotation:
        bone.rotation = vec3();
        break;
      case kBKeys:
        keys(bone.keys);
        break;
      case kBRestPosition:
        bone.restPosition = vec3();
        break;
      case kBRestRotation:
        bone.restRotation = vec3();
        break;
      case kBRestLength:
        bone.restLength = in_.number();
        break;
      case kBStrength:
        bone.strength = in_.number();
        break;
      case kBActive:
        bone.active = in_.boolean();
        break;
      case kBWeightMap:
        if (!in_.null()) {
          bone.weightMap.emplace();
          in_.string(*bone.weightMap);
        }
        break;
      case kBControllers: {
        in_.expect('[');
        for (std::size_t a = 0; a < 3; ++a) {
          if (a != 0)
            in_.expect(',');
          const std::uint64_t mode = in_.index();
          if (mode > 3)
            giveUp();
          bone.controllers[a] = static_cast<std::int32_t>(mode);
        }
        in_.expect(']');
        break;
      }
      case kBGoal:
        link.goal = reference();
        break;
      case kBFullTimeIK:
        bone.fullTimeIK = in_.boolean();
        break;
      }
    });
    if (!has(present, kBName))
      giveUp();
    if (held) {
      h = add(ItemType::Bone, held->name, object);
      Item &bone = scene_.items[static_cast<std::size_t>(h)];
      const auto moveField = [&](int i, auto member) {
        if (has(present, i))
          bone.*member = std::move((*held).*member);
      };
      moveField(kBPosition, &Item::position);
      moveField(kBRotation, &Item::rotation);
      moveField(kBKeys, &Item::keys);
      moveField(kBRestPosition, &Item::restPosition);
      moveField(kBRestRotation, &Item::restRotation);
      moveField(kBRestLength, &Item::restLength);
      moveField(kBStrength, &Item::strength);
      moveField(kBActive, &Item::active);
      moveField(kBWeightMap, &Item::weightMap);
      moveField(kBControllers, &Item::controllers);
      moveField(kBFullTimeIK, &Item::fullTimeIK);
    }
    link.bone = h;
    links_.push_back(link);
  }

  void readOther(ItemType type) {
    std::uint32_t present = 0;
    Item held;
    Reference parent;
    in_.object(kOtherKeys, present, [&](int i) {
      switch (i) {
      case 0:
        in_.string(held.name);
        break;
      case 1:
        parent = reference();
        break;
      case 2:
        held.position = vec3();
        break;
      case 3:
        held.rotation = vec3();
        break;
      case 4:
        keys(held.keys);
        break;
      }
    });
    if (!has(present, 0))
      giveUp();
    const Handle h = add(type, held.name, kNoItem);
    Item &item = scene_.items[static_cast<std::size_t>(h)];
    item.position = held.position;
    item.rotation = held.rotation;
    item.keys = std::move(held.keys);
    if (has(present, 1))
      parents_.emplace_back(h, parent);
  }

  Mesh mesh() {
    Mesh m;
    std::uint32_t present = 0;
    in_.object(kMeshKeys, present, [&](int i) {
      if (i == 0)
        in_.array([&] {
          const Vec3 v = vec3();
          const std::array<float, 3> c{static_cast<float>(v.x), static_cast<float>(v.y),
                                       static_cast<float>(v.z)};
          for (const float x : c)
            if (!std::isfinite(x))
              giveUp();
          m.points.push_back(c);
        });
      else
        in_.array([&] { m.polygons.push_back(polygon(m.points.size())); });
    });
    return m;
  }

  // Against the points read so far: the careful reader reads a mesh's points before its
  // polygons, so a polygon written before them that names a point gives up.
  Polygon polygon(std::size_t points) {
    Polygon poly;
    std::uint32_t present = 0;
    in_.object(kPolygonKeys, present, [&](int i) {
      if (i == 0) {
        poly.type = code();
      } else if (i == 1) {
        in_.array([&] {
          const std::uint64_t n = in_.index();
          if (n >= points)
            giveUp();
          poly.points.push_back(static_cast<std::uint32_t>(n));
        });
      } else {
        std::vector<std::string_view> seen;
        in_.object([&](std::string_view tag) {
          if (std::find(seen.begin(), seen.end(), tag) != seen.end() || !isFourCCText(tag))
            giveUp();
          seen.push_back(tag);
          in_.string(text_);
          poly.tags[fourCC(tag)] = text_;
        });
      }
    });
    if (!has(present, 0))
      giveUp();
    return poly;
  }

  void objectFileMesh(Handle h, const std::string &name, bool hasLayer, std::uint64_t number) {
    const std::filesystem::path lwo =
        std::filesystem::path(file_).parent_path() / std::filesystem::path(name);
    std::vector<ObjectLayer> layers;
    try {
      layers = loadObjectFile(lwo.string());
    } catch (const InputError &) {
      giveUp();
    }
    Item &item = scene_.items[static_cast<std::size_t>(h)];
    if (!hasLayer) {
      if (layers.empty())
        giveUp();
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
    giveUp();
  }

  void checkCycles() const {
    if (!scene_.firstParentLoop().empty())
      giveUp();
  }

  Tokens in_;
  const std::string &file_;
  Scene scene_;
  std::string text_; // a name or text being read
  std::vector<std::pair<Handle, Reference>> parents_;
  std::vector<BoneLinks> links_;
};

} // namespace

std::optional<Scene> readSceneQuickly(std::string_view jsonText, const std::string &path) {
  try {
    return QuickReader(jsonText, path).read();
  } catch (const GiveUp &) {
    return std::nullopt;
  }
}

} // namespace standin
