// The table of an item's lines, and what reading and printing a value takes.
#include "host/formats/lws_fields.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/model/input_error.h"
#include "host/model/text.h"

namespace standin {

namespace {

std::string quotedText(std::string_view text) {
  return "\"" + escapeBytes(text, Escape::Controls) + "\"";
}

std::string numbers(const Vec3 &v) {
  return lwsNumber(v.x) + " " + lwsNumber(v.y) + " " + lwsNumber(v.z);
}

const char *flag(bool on) {
  return on ? "1" : "0";
}

// Values alike print alike; a value that is not finite is printed, which refuses it.
bool alike(double a, double b) {
  return a == b && std::isfinite(a);
}
bool alike(const Vec3 &a, const Vec3 &b) {
  return alike(a.x, b.x) && alike(a.y, b.y) && alike(a.z, b.z);
}
template <class T> bool alike(const T &a, const T &b) {
  return a == b;
}
template <auto Member> bool same(const Item &a, const Item &b) {
  return alike(a.*Member, b.*Member);
}
template <std::size_t C> bool sameController(const Item &a, const Item &b) {
  return a.controllers[C] == b.controllers[C];
}

template <std::size_t C> LwsText controller(const LwsPrint &p) {
  return std::to_string(p.item.controllers[C]);
}

template <std::size_t C> void readController(const LwsValueReader &r, Item &item) {
  item.controllers[C] = static_cast<std::int32_t>(r.integer(0, 3));
}

template <std::size_t C> bool controlled(const Item &item) {
  return item.controllers[C] != 0;
}

void readName(const LwsValueReader &r, Item &item) {
  item.name = std::string(r.words.rest);
}
LwsText printName(const LwsPrint &p) {
  return p.item.name;
}

bool weighted(const Item &item) {
  return item.weightMap.has_value();
}

LwsText printParent(const LwsPrint &p) {
  const Handle parent = p.scene.effectiveParent(p.handle);
  if (parent == kNoItem)
    return std::nullopt;
  return hexId(p.idOf(parent));
}

// Version 3 names a goal by its object's number from 1; 4 and later by its ID in hex.
LwsText printGoal(const LwsPrint &p) {
  if (p.item.goal == kNoItem)
    return std::nullopt;
  const Item &goal = p.scene.items[static_cast<std::size_t>(p.item.goal)];
  if (!goal.alive)
    throw LwsWriteError("the IK goal of bone \"" + escapeBytes(p.item.name, Escape::Controls) +
                        "\" was deleted");
  if (p.form == LwsForm::Version4)
    return hexId(p.idOf(p.item.goal));
  if (goal.type != ItemType::Object)
    throw LwsWriteError("the IK goal of bone \"" + escapeBytes(p.item.name, Escape::Controls) +
                        "\" is not an object; a version 3 scene names only objects as goals");
  return std::to_string(goal.index + 1);
}

constexpr std::int16_t kNo = kLwsNotWritten;
using K = LwsRowKind;

// Orders: version 3 from 1, version 4 and later from 101 (numbers only need to grow within a
// kind's block). The lines of 4 and later come from a save of 2015 (bones) and two of
// Layout 9.x (objects, lights, cameras); the controllers and goal stand where version 3
// puts them, before and after ParentItem.
const LwsFieldRow kRows[] = {
    // The start of a block: names and display.
    {.keyword = "ChangeObject", .kinds = kLwsObjects, .order = {kNo, 101}, .fixed = "0"},
    {.keyword = "BoneName",
     .kinds = kLwsBones,
     .order = {1, 101},
     .what = K::Value,
     .read = readName,
     .print = printName,
     .same = same<&Item::name>,
     .name = true},
    {.keyword = "LightName",
     .kinds = kLwsLights,
     .order = {1, 101},
     .what = K::Value,
     .read = readName,
     .print = printName,
     .same = same<&Item::name>,
     .name = true},
    {.keyword = "CameraName",
     .kinds = kLwsCameras,
     .order = {1, 101},
     .what = K::Value,
     .read = readName,
     .print = printName,
     .same = same<&Item::name>,
     .name = true},
    {.keyword = "ShowObject", .kinds = kLwsObjects, .order = {2, 102}, .fixed = "5 3"},
    {.keyword = "ShowBone", .kinds = kLwsBones, .order = {2, 102}, .fixed = "1 8"},
    {.keyword = "ShowLight", .kinds = kLwsLights, .order = {2, 102}, .fixed = "1 5"},
    {.keyword = "ShowCamera", .kinds = kLwsCameras, .order = {2, 102}, .fixed = "1 2"},
    {.keyword = "Group", .kinds = kLwsObjects, .order = {kNo, 103}, .fixed = "0"},
    // A bone's rest and strength.
    {.keyword = "BoneActive",
     .kinds = kLwsBones,
     .order = {3, 103},
     .what = K::Value,
     .read = [](const LwsValueReader &r, Item &b) { b.active = r.integer(0, 1) == 1; },
     .print = [](const LwsPrint &p) -> LwsText { return flag(p.item.active); },
     .same = same<&Item::active>},
    {.keyword = "BoneRestPosition",
     .kinds = kLwsBones,
     .order = {4, 104},
     .what = K::Value,
     .read = [](const LwsValueReader &r, Item &b) { b.restPosition = r.vec3(); },
     .print = [](const LwsPrint &p) -> LwsText { return numbers(p.item.restPosition); },
     .same = same<&Item::restPosition>},
    {.keyword = "BoneRestDirection",
     .kinds = kLwsBones,
     .order = {5, 105},
     .what = K::Value,
     .read = [](const LwsValueReader &r, Item &b) { b.restRotation = r.vec3(); },
     .print = [](const LwsPrint &p) -> LwsText { return numbers(p.item.restRotation); },
     .same = same<&Item::restRotation>},
    {.keyword = "BoneRestLength",
     .kinds = kLwsBones,
     .order = {6, 106},
     .what = K::Value,
     .read = [](const LwsValueReader &r, Item &b) { b.restLength = r.number(); },
     .print = [](const LwsPrint &p) -> LwsText { return lwsNumber(p.item.restLength); },
     .same = same<&Item::restLength>},
    {.keyword = "BoneWeightMapName",
     .kinds = kLwsBones,
     .order = {7, 107},
     .what = K::Value,
     .read = [](const LwsValueReader &r, Item &b) { b.weightMap = std::string(r.words.rest); },
     .print = [](const LwsPrint &p) -> LwsText { return p.item.weightMap; },
     .same = same<&Item::weightMap>,
     .name = true},
    {.keyword = "BoneWeightMapOnly",
     .kinds = kLwsBones,
     .order = {8, 108},
     .fixed = "0",
     .when = weighted},
    {.keyword = "BoneNormalization",
     .kinds = kLwsBones,
     .order = {9, 109},
     .fixed = "0",
     .when = weighted},
    {.keyword = "BoneStrength",
     .kinds = kLwsBones,
     .order = {10, 110},
     .what = K::Value,
     .read = [](const LwsValueReader &r, Item &b) { b.strength = r.number(); },
     .print = [](const LwsPrint &p) -> LwsText { return lwsNumber(p.item.strength); },
     .same = same<&Item::strength>},
    {.keyword = "ScaleBoneStrength", .kinds = kLwsBones, .order = {11, 111}, .fixed = "1"},
    {.keyword = "BoneType",
     .kinds = kLwsBones,
     .order = {kNo, 112},
     .what = K::Value,
     .read = [](const LwsValueReader &r,
                Item &b) { b.boneType = static_cast<std::int32_t>(r.integer(0, INT32_MAX)); },
     .print = [](const LwsPrint &p) -> LwsText { return std::to_string(p.item.boneType); },
     .same = same<&Item::boneType>},
    // The motion, then what follows it.
    {.keyword = "", .kinds = kLwsAll, .order = {13, 113}, .what = K::Motion},
    {.keyword = "LockedChannels", .kinds = kLwsAll, .order = {14, 114}},
    {.keyword = "IKInitCustomFrame", .kinds = kLwsAll, .order = {kNo, 120}, .fixed = "0"},
    {.keyword = "GoalStrength", .kinds = kLwsAll, .order = {kNo, 121}, .fixed = "1"},
    {.keyword = "IKFKBlending", .kinds = kLwsAll, .order = {kNo, 122}, .fixed = "0"},
    {.keyword = "IKSoftMin", .kinds = kLwsAll, .order = {kNo, 123}, .fixed = "0.25"},
    {.keyword = "IKSoftMax", .kinds = kLwsAll, .order = {kNo, 124}, .fixed = "0.75"},
    {.keyword = "CtrlPosItemBlend", .kinds = kLwsAll, .order = {kNo, 125}, .fixed = "1"},
    {.keyword = "CtrlRotItemBlend", .kinds = kLwsAll, .order = {kNo, 126}, .fixed = "1"},
    {.keyword = "CtrlScaleItemBlend", .kinds = kLwsAll, .order = {kNo, 127}, .fixed = "1"},
    {.keyword = "", .kinds = kLwsAll, .order = {kNo, 128}, .what = K::Blank},
    {.keyword = "PathAlignLookAhead", .kinds = kLwsAll, .order = {kNo, 129}, .fixed = "0.033"},
    {.keyword = "PathAlignMaxLookSteps", .kinds = kLwsAll, .order = {kNo, 130}, .fixed = "10"},
    {.keyword = "PathAlignReliableDist", .kinds = kLwsAll, .order = {kNo, 131}, .fixed = "0.001"},
    {.keyword = "PivotPosition", .kinds = kLwsAll, .order = {21, 132}},
    {.keyword = "PivotRotation", .kinds = kLwsAll, .order = {kNo, 133}},
    // IK controllers, the parent and the goal.
    {.keyword = "HController",
     .kinds = kLwsBones,
     .order = {15, 134},
     .what = K::Value,
     .read = readController<0>,
     .print = controller<0>,
     .same = sameController<0>,
     .when = controlled<0>},
    {.keyword = "HLimits", .kinds = kLwsBones, .order = {16, 135}},
    {.keyword = "PController",
     .kinds = kLwsBones,
     .order = {17, 136},
     .what = K::Value,
     .read = readController<1>,
     .print = controller<1>,
     .same = sameController<1>,
     .when = controlled<1>},
    {.keyword = "PLimits", .kinds = kLwsBones, .order = {18, 137}},
    {.keyword = "BController",
     .kinds = kLwsBones,
     .order = {19, 138},
     .what = K::Value,
     .read = readController<2>,
     .print = controller<2>,
     .same = sameController<2>,
     .when = controlled<2>},
    {.keyword = "BLimits", .kinds = kLwsBones, .order = {20, 139}},
    {.keyword = "ParentItem",
     .kinds = kLwsAll,
     .order = {22, 140},
     .what = K::Link,
     .link = LwsLink::Parent,
     .print = printParent},
    {.keyword = "GoalObject",
     .kinds = kLwsAll,
     .order = {23, 141},
     .what = K::Link,
     .link = LwsLink::Goal,
     .print = printGoal},
    {.keyword = "FullTimeIK",
     .kinds = kLwsAll,
     .order = {24, 142},
     .what = K::Value,
     .read = [](const LwsValueReader &r, Item &b) { b.fullTimeIK = r.integer(0, 1) == 1; },
     .print = [](const LwsPrint &p) -> LwsText { return flag(p.item.fullTimeIK); },
     .same = same<&Item::fullTimeIK>,
     .when = [](const Item &b) { return b.fullTimeIK; }},
    {.keyword = "IKAnchor", .kinds = kLwsBones, .order = {kNo, 143}},
    {.keyword = "SplineFlags", .kinds = kLwsAll, .order = {kNo, 144}},
    {.keyword = "SplineFit", .kinds = kLwsAll, .order = {kNo, 145}},
    {.keyword = "IKInitialState", .kinds = kLwsAll, .order = {kNo, 146}, .fixed = "0"},
    {.keyword = "UseIKChainValues", .kinds = kLwsBones, .order = {kNo, 147}, .fixed = "1"},
    // The end of an object's block: its bones and shadow options.
    {.keyword = "UseBonesFrom",
     .kinds = kLwsObjects,
     .order = {kNo, 148},
     .what = K::Link,
     .link = LwsLink::BonesFrom},
    {.keyword = "", .kinds = kLwsObjects, .order = {40, 160}, .what = K::Bones},
    {.keyword = "ShadowOptions", .kinds = kLwsObjects, .order = {41, 161}, .fixed = "7"},
    // The end of a light's and a camera's.
    {.keyword = "LightColor", .kinds = kLwsLights, .order = {30, 170}, .fixed = "1 1 1"},
    {.keyword = "LightIntensity", .kinds = kLwsLights, .order = {31, 171}, .fixed = "1"},
    {.keyword = "LightType", .kinds = kLwsLights, .order = {32, 172}, .fixed = "0"},
    {.keyword = "ShadowType", .kinds = kLwsLights, .order = {33, 173}, .fixed = "1"},
    {.keyword = "ZoomFactor", .kinds = kLwsCameras, .order = {30, 170}, .fixed = "3.2"},
    {.keyword = "FrameSize", .kinds = kLwsCameras, .order = {31, 171}, .fixed = "640 480"},
    {.keyword = "Plugin",
     .kinds = kLwsLights,
     .order = {kNo, 174},
     .fixed = "LightHandler 1 DistantLight"},
    {.keyword = "Plugin",
     .kinds = kLwsCameras,
     .order = {kNo, 174},
     .fixed = "CameraHandler 1 Perspective"},
    {.keyword = "EndPlugin", .kinds = kLwsLights | kLwsCameras, .order = {kNo, 175}, .fixed = ""},
};

static_assert(std::size(kRows) < 256, "a field is named by one byte");

constexpr LwsFieldId kNoRow = 255;

// A keyword's rows by kind. Keywords are found by their length and end bytes in a small
// table of buckets, each with a few keywords to compare: no hashing of the whole keyword.
struct KeywordRows {
  std::string_view keyword;
  std::array<LwsFieldId, 5> byKind{kNoRow, kNoRow, kNoRow, kNoRow, kNoRow}; // the first row
  LwsFieldId first = kNoRow;
};
constexpr std::size_t kBuckets = 128;
inline std::size_t bucketOf(std::string_view keyword) {
  return (keyword.size() * 7 + static_cast<unsigned char>(keyword.front()) * 3 +
          static_cast<unsigned char>(keyword.back())) %
         kBuckets;
}

struct Lookup {
  std::array<std::vector<KeywordRows>, kBuckets> byKeyword;
  std::array<std::array<std::vector<LwsFieldId>, 2>, 5> order;    // by kind, by form
  std::array<std::array<std::vector<LwsFieldId>, 2>, 5> unplaced; // values with no place
  Lookup() {
    std::vector<LwsFieldId> ignored;
    for (std::size_t f = 0; f < std::size(kRows); ++f) {
      const LwsFieldRow &row = kRows[f];
      if (!row.keyword.empty())
        add(row, static_cast<LwsFieldId>(f));
      for (std::size_t kind = 0; kind < 5; ++kind)
        for (std::size_t form = 0; form < 2; ++form)
          if (row.carriedBy(static_cast<LwsKind>(kind)))
            (row.order[form] != kLwsNotWritten ? order[kind][form]
             : row.what == LwsRowKind::Value   ? unplaced[kind][form]
                                               : ignored)
                .push_back(static_cast<LwsFieldId>(f));
    }
    for (auto &forms : order)
      for (std::size_t form = 0; form < 2; ++form)
        std::stable_sort(forms[form].begin(), forms[form].end(),
                         [form](LwsFieldId a, LwsFieldId b) {
                           return kRows[a].order[form] < kRows[b].order[form];
                         });
  }
  void add(const LwsFieldRow &row, LwsFieldId f) {
    std::vector<KeywordRows> &bucket = byKeyword[bucketOf(row.keyword)];
    auto at = std::find_if(bucket.begin(), bucket.end(),
                           [&](const KeywordRows &k) { return k.keyword == row.keyword; });
    if (at == bucket.end())
      at = bucket.insert(bucket.end(), KeywordRows{row.keyword});
    if (at->first == kNoRow)
      at->first = f;
    for (std::size_t kind = 0; kind < 5; ++kind)
      if (row.carriedBy(static_cast<LwsKind>(kind)) && at->byKind[kind] == kNoRow)
        at->byKind[kind] = f;
  }
  const KeywordRows *find(std::string_view keyword) const {
    if (keyword.empty())
      return nullptr;
    for (const KeywordRows &k : byKeyword[bucketOf(keyword)])
      if (k.keyword.size() == keyword.size() &&
          std::equal(keyword.begin(), keyword.end(), k.keyword.begin()))
        return &k;
    return nullptr;
  }
};

const Lookup &lookup() {
  static const Lookup table;
  return table;
}

} // namespace

void LwsValueReader::fail(const std::string &what) const {
  throw InputError(path + ":" + std::to_string(line + 1) + ": " + what);
}

namespace {

// Every word of the line's value read as a number (one that is not is refused), the first
// `room` of them kept in `out`; then the line must hold `count`. No allocation: most lines
// of a scene are read this way.
void readNumbers(const LwsValueReader &r, double *out, std::size_t room, std::size_t count) {
  std::string_view rest = r.words.rest;
  std::size_t n = 0;
  for (std::string_view word = lws::nextWord(rest); !word.empty(); word = lws::nextWord(rest)) {
    double v = 0;
    if (!lws::readDecimal(word, v))
      r.fail(std::string(r.words.keyword) + ": " + quotedText(word) + " is not a number");
    if (n < room)
      out[n] = v;
    ++n;
  }
  if (n != count)
    r.fail(std::string(r.words.keyword) + " takes " + std::to_string(count) +
           (count == 1 ? " number" : " numbers") + ", not " + quotedText(r.words.rest));
}

} // namespace

std::vector<double> LwsValueReader::numbers(std::size_t count) const {
  std::vector<double> values(count);
  readNumbers(*this, values.data(), count, count);
  return values;
}

double LwsValueReader::number() const {
  double v = 0;
  readNumbers(*this, &v, 1, 1);
  return v;
}

Vec3 LwsValueReader::vec3() const {
  double n[3] = {0, 0, 0};
  readNumbers(*this, n, 3, 3);
  return Vec3{n[0], n[1], n[2]};
}

std::int64_t LwsValueReader::integer(std::int64_t low, std::int64_t high) const {
  const std::optional<std::int64_t> v = lws::whole(lws::trimmed(words.rest));
  if (!v || *v < low || *v > high)
    fail(std::string(words.keyword) + ": " + quotedText(words.rest) +
         " is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  return *v;
}

std::uint32_t LwsValueReader::itemId() const {
  std::string_view rest = words.rest;
  const std::string_view word = lws::nextWord(rest);
  const std::optional<std::uint32_t> id = parseHexId(word);
  if (!id || !lws::nextWord(rest).empty())
    fail(std::string(words.keyword) + ": " + quotedText(words.rest) + " is not an item ID");
  return *id;
}

std::optional<std::int64_t> lws::wholeWord(std::string_view word) {
  if (!word.empty() && word.front() == '+')
    word.remove_prefix(1);
  std::int64_t v = 0;
  if (shortWhole(word, v))
    return v;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v < INT32_MIN ||
      v > INT32_MAX)
    return std::nullopt;
  return v;
}

LwsValues lwsValuesOf(const Item &item) {
  return {item.name,         item.position,   item.rotation, item.restPosition,
          item.restRotation, item.restLength, item.strength, item.weightMap,
          item.controllers,  item.boneType,   item.active,   item.fullTimeIK};
}

void lwsRestore(const LwsValues &values, Item &item) {
  item.name = values.name;
  item.position = values.position;
  item.rotation = values.rotation;
  item.restPosition = values.restPosition;
  item.restRotation = values.restRotation;
  item.restLength = values.restLength;
  item.strength = values.strength;
  item.weightMap = values.weightMap;
  item.controllers = values.controllers;
  item.boneType = values.boneType;
  item.active = values.active;
  item.fullTimeIK = values.fullTimeIK;
}

ItemId LwsPrint::idOf(Handle h) const {
  if (h == kNoItem)
    return 0;
  return ids != nullptr ? (*ids)[static_cast<std::size_t>(h)] : scene.idOf(h);
}

std::span<const LwsFieldRow> lwsFields() {
  return kRows;
}

std::optional<LwsFieldId> lwsFieldOf(std::string_view keyword, LwsKind kind) {
  const KeywordRows *rows = lookup().find(keyword);
  if (rows == nullptr || rows->byKind[static_cast<std::size_t>(kind)] == kNoRow)
    return std::nullopt;
  return rows->byKind[static_cast<std::size_t>(kind)];
}

LwsFieldId lwsField(std::string_view keyword) {
  const KeywordRows *rows = lookup().find(keyword);
  if (rows == nullptr)
    throw std::out_of_range("no field " + std::string(keyword));
  return rows->first;
}

std::span<const LwsFieldId> lwsOrder(LwsKind kind, LwsForm form) {
  return lookup().order[static_cast<std::size_t>(kind)][static_cast<std::size_t>(form)];
}

std::span<const LwsFieldId> lwsUnplaced(LwsKind kind, LwsForm form) {
  return lookup().unplaced[static_cast<std::size_t>(kind)][static_cast<std::size_t>(form)];
}

std::optional<ItemType> lwsIdType(ItemId id) {
  switch (id >> 28) {
  case 1:
    return ItemType::Object;
  case 2:
    return ItemType::Light;
  case 3:
    return ItemType::Camera;
  case 4:
  case 5:
  case 6:
  case 7:
    return ItemType::Bone;
  default:
    return std::nullopt;
  }
}

} // namespace standin
