// The table of a scene file's lines, what reading and printing a value takes, and the
// lookups made from the table.
#include "host/formats/lws_fields.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "host/model/input_error.h"
#include "host/model/text.h"

namespace standin {

namespace {

// Text taken from the file goes into messages quoted and with its control bytes escaped, so that a
// damaged line cannot break up the message that reports it.
std::string quotedText(std::string_view text) {
  return "\"" + escapeBytes(text, Escape::Controls) + "\"";
}

// Values alike print alike; a value that is not finite is printed, which refuses it.
bool alike(double a, double b) {
  // The equality alone turns down a NaN; the finite test is there for infinities, which equal
  // themselves and would otherwise pass as unchanged. Zero and minus zero count as alike, so a
  // value that only changes the sign of a zero is not seen as changed.
  return a == b && std::isfinite(a);
}
// One differing component makes the whole vector differ, since the three share a line and are
// printed together.
bool alike(const Vec3 &a, const Vec3 &b) {
  return alike(a.x, b.x) && alike(a.y, b.y) && alike(a.z, b.z);
}
// Overload resolution prefers the two functions above for numbers and vectors, so this one gets
// the flags, whole numbers and names, for which plain equality is enough.
template <class T> bool alike(const T &a, const T &b) {
  return a == b;
}

bool writable(double v) {
  return lwsWritableNumber(v);
}
bool writable(const Vec3 &v) {
  return writable(v.x) && writable(v.y) && writable(v.z);
}
bool writable(const std::string &name) {
  return lwsWritableName(name);
}
// An absent name is writable because there is no text to check; a present one, even if empty, goes
// through the same check as a required name.
bool writable(const std::optional<std::string> &name) {
  return !name || lwsWritableName(*name);
}
// Flags and whole numbers end up here: every value of theirs has a printed form. A new member type
// with values that cannot be written needs an overload of its own, or it is accepted here without
// a check.
template <class T> bool writable(const T &) {
  return true;
}

// The item's member (Index >= 0: that element of it).
template <auto Member, int Index> struct MemberOf {
  // The untaken branch is discarded at compile time, so the return type is deduced from one return
  // statement only: the member itself, or one element of it when Index is 0 or more.
  static auto &of(Item &item) {
    if constexpr (Index < 0)
      return item.*Member;
    else
      return (item.*Member)[Index];
  }
  static const auto &of(const Item &item) {
    if constexpr (Index < 0)
      return item.*Member;
    else
      return (item.*Member)[Index];
  }
  using Type = std::remove_cvref_t<decltype(of(std::declval<const Item &>()))>;
};

// A value's text on its line.
LwsText text(const std::string &name) {
  return name;
}
// No name gives no text, the same answer printParent gives for an item without a parent.
LwsText text(const std::optional<std::string> &name) {
  return name;
}
// A number goes through lwsNumber, whose text reads back as the same double, so a value written
// and read again compares alike.
LwsText text(double v) {
  return lwsNumber(v);
}
// The three numbers are parted by single blanks, which is what vec3 takes back: exactly three
// words.
LwsText text(const Vec3 &v) {
  return lwsNumber(v.x) + " " + lwsNumber(v.y) + " " + lwsNumber(v.z);
}
LwsText text(bool on) {
  return on ? "1" : "0";
}
LwsText text(std::int32_t v) {
  return std::to_string(v);
}

// This decides which of the two stores a value lives in: names in the list of optional strings,
// anything else as raw bytes. Keeping, comparing and printing all branch on it, so they agree on
// what an offset counts.
template <class T>
constexpr bool kNamed =
    std::is_same_v<T, std::string> || std::is_same_v<T, std::optional<std::string>>;

// A value as read: a name from the names, any other from its bytes.
template <class T> decltype(auto) asRead(LwsValuesAt read, std::uint32_t at) {
  // A plain string can be dereferenced without a test because keep fills its entry from a string,
  // never from an absent one. Names come back as references into the store, so they last only as
  // long as the store stays put.
  if constexpr (std::is_same_v<T, std::string>)
    return static_cast<const std::string &>(*read.names[at]);
  else if constexpr (kNamed<T>)
    return static_cast<const std::optional<std::string> &>(read.names[at]);
  else {
    // The value is stored and fetched by copying its bytes, which the language allows only for
    // trivially copyable types.
    static_assert(std::is_trivially_copyable_v<T>);
    T v;
    // Values are packed without padding, so a number after a one-byte flag starts at an odd
    // offset. Copying it out avoids reading a double through a misaligned pointer.
    std::memcpy(&v, read.bytes + at, sizeof v);
    return v;
  }
}

// A value row's member, all it does made from the member's type: a name (the rest of the
// line, blanks and all; optional: an item may have none), a number, three numbers, a flag (0
// or 1), or a whole number from Low to High.
template <auto Member, std::int64_t Low = 0, std::int64_t High = 0, int Index = -1>
constexpr LwsValue valueOf() {
  using M = MemberOf<Member, Index>;
  using T = typename M::Type;
  // The lambdas capture nothing, as the member and the range are template arguments; that lets
  // each become a plain function pointer in a constant table. The overloads of text, writable and
  // alike must stand above this template, since for built-in types such as double only those
  // declared before it are found.
  LwsValue v;
  v.print = [](const Item &item) { return text(M::of(item)); };
  v.writable = [](const Item &item) { return writable(M::of(item)); };
  // Zero bytes is also how the Lookup constructor tells a name from a plain value, giving it an
  // entry among the names instead of room among the bytes.
  v.bytes = kNamed<T> ? 0 : sizeof(T);
  // The offset given here must be the one later given to sameAsRead and printAsRead for the same
  // row and item. Nothing stored tells the type, so another row's offset would be read as the
  // wrong value.
  v.keep = [](const Item &item, LwsValuesInto into, std::uint32_t at) {
    if constexpr (kNamed<T>)
      into.names[at] = M::of(item);
    else
      std::memcpy(into.bytes + at, &M::of(item), sizeof(T));
  };
  // The value is compared with what was read, not with the text of the line, so a line spelling
  // the same number another way, such as 1.0 for 1, counts as unchanged.
  v.sameAsRead = [](LwsValuesAt read, std::uint32_t at, const Item &now) {
    return alike(asRead<T>(read, at), M::of(now));
  };
  v.printAsRead = [](LwsValuesAt read, std::uint32_t at) { return text(asRead<T>(read, at)); };
  v.name = kNamed<T>;
  // A name is the rest of the line as it stands, while the other types go through the reader's
  // checks and throw when the line does not fit. A flag other than 0 or 1 is refused, not taken as
  // true.
  if constexpr (kNamed<T>)
    v.read = [](const LwsValueReader &r, Item &item) { M::of(item) = std::string(r.words.rest); };
  else if constexpr (std::is_same_v<T, double>)
    v.read = [](const LwsValueReader &r, Item &item) { M::of(item) = r.number(); };
  else if constexpr (std::is_same_v<T, Vec3>)
    v.read = [](const LwsValueReader &r, Item &item) { M::of(item) = r.vec3(); };
  else if constexpr (std::is_same_v<T, bool>)
    v.read = [](const LwsValueReader &r, Item &item) { M::of(item) = r.integer(0, 1) == 1; };
  else {
    // The default range of 0 to 0 fails this test on purpose: a whole-number row cannot be added
    // without stating its range, and a member of a type not handled above stops the build here.
    static_assert(std::is_same_v<T, std::int32_t> && Low < High, "a whole number has a range");
    v.read = [](const LwsValueReader &r, Item &item) {
      M::of(item) = static_cast<std::int32_t>(r.integer(Low, High));
    };
  }
  return v;
}
template <auto Member, std::int64_t Low = 0, std::int64_t High = 0, int Index = -1>
constexpr LwsValue kValue = valueOf<Member, Low, High, Index>();

// The motion's members: the position and rotation its channels hold at frame 0 (kept, and
// compared a channel at a time, with the channels).
constexpr LwsValue kMotion = {
    .writable = [](const Item &item) { return writable(item.position) && writable(item.rotation); },
};

// The three controllers are elements 0, 1 and 2 of one array, used by the rows HController,
// PController and BController in that order; each takes a whole number from 0 to 3.
template <std::size_t C> constexpr LwsValue kController = kValue<&Item::controllers, 0, 3, C>;
template <std::size_t C> bool controlled(const Item &item) {
  return item.controllers[C] != 0;
}

// Having a weight map is a matter of presence: an empty name still counts as one.
bool weighted(const Item &item) {
  return item.weightMap.has_value();
}

// The parent is the effective one the scene works out, and it is named by ID in both forms, unlike
// a goal. The IDs must therefore be right for version 3 as well, which idOf allows by taking them
// from a separate list.
LwsText printParent(const LwsPrint &p) {
  const Handle parent = p.scene.effectiveParent(p.handle);
  if (parent == kNoItem)
    return std::nullopt;
  return hexId(p.idOf(parent));
}

// A goal that a scene file of the form cannot name.
std::string goalRefusal(const LwsPrint &p) {
  // An empty result means that the goal can be written. No goal is accepted first, because kNoItem
  // must not be used as an index into the items.
  if (p.item.goal == kNoItem)
    return {};
  const Item &goal = p.scene.items[static_cast<std::size_t>(p.item.goal)];
  // A deleted item keeps its place in the list with alive cleared, so the handle still leads to an
  // item and only this flag tells that it is gone.
  if (!goal.alive)
    return "the IK goal of bone \"" + escapeBytes(p.item.name, Escape::Controls) + "\" was deleted";
  if (p.form == LwsForm::Version3 && goal.type != ItemType::Object)
    return "the IK goal of bone \"" + escapeBytes(p.item.name, Escape::Controls) +
           "\" is not an object; a version 3 scene names only objects as goals";
  return {};
}

// Version 3 names a goal by its object's number from 1; 4 and later by its ID in hex.
LwsText printGoal(const LwsPrint &p) {
  if (p.item.goal == kNoItem)
    return std::nullopt;
  // The refusal is asked again here although the row also offers it by itself, so that no caller
  // can print a deleted goal or, in version 3, the number of something that is not an object.
  if (std::string refusal = goalRefusal(p); !refusal.empty())
    throw LwsWriteError(refusal);
  if (p.form == LwsForm::Version4)
    return hexId(p.idOf(p.item.goal));
  // The scene counts from 0 and the file from 1, so the object with index 0 is written as 1.
  return std::to_string(p.scene.items[static_cast<std::size_t>(p.item.goal)].index + 1);
}

// A row with this in place of an order has no place in that form. If it holds a value it is listed
// among the unplaced ones, otherwise it is left out of both lists. A row's position in the table
// below is its field ID, so inserting a row renumbers those after it.
constexpr std::int16_t kNo = kLwsNotWritten;
using K = LwsRowKind;
using W = LwsWord;

// Orders: version 3 from 1, version 4 and later from 101, each kind's item line before them
// (numbers only need to grow within a kind's block). The lines of 4 and later come from a
// save of 2015 (bones) and two of Layout 9.x (objects, lights, cameras); the controllers and
// goal stand where version 3 puts them, before and after ParentItem.
constexpr LwsFieldRow kRows[] = {
    // The lines items start with: an object's layer and file (LoadObject, the older form,
    // loads its first layer), a null's name; bones, lights and cameras are named by a line of
    // their block.
    {.keyword = "LoadObjectLayer",
     .kinds = lwsBit(LwsKind::Object),
     .order = {0, 100},
     .what = K::Start,
     .words = {{{W::Layer, W::Path}, {W::Layer, W::Id, W::Path}}}},
    {.keyword = "LoadObject",
     .kinds = lwsBit(LwsKind::Object),
     .order = {kNo, kNo},
     .what = K::Start,
     .words = {{{W::Path}, {W::Id, W::Path}}}},
    {.keyword = "AddNullObject",
     .kinds = lwsBit(LwsKind::Null),
     .order = {0, 100},
     .what = K::Start,
     .words = {{{W::Name}, {W::Id, W::Name}}}},
    {.keyword = "AddBone",
     .kinds = kLwsBones,
     .order = {0, 100},
     .what = K::Start,
     .words = {{{}, {W::Id}}}},
    {.keyword = "AddLight",
     .kinds = kLwsLights,
     .order = {0, 100},
     .what = K::Start,
     .words = {{{}, {W::Id}}}},
    {.keyword = "AddCamera",
     .kinds = kLwsCameras,
     .order = {0, 100},
     .what = K::Start,
     .words = {{{}, {W::Id}}}},
    // The start of a block: names and display.
    {.keyword = "ChangeObject", .kinds = kLwsObjects, .order = {kNo, 101}, .fixed = "0"},
    {.keyword = "BoneName",
     .kinds = kLwsBones,
     .order = {1, 101},
     .what = K::Value,
     .value = &kValue<&Item::name>},
    {.keyword = "LightName",
     .kinds = kLwsLights,
     .order = {1, 101},
     .what = K::Value,
     .value = &kValue<&Item::name>},
    {.keyword = "CameraName",
     .kinds = kLwsCameras,
     .order = {1, 101},
     .what = K::Value,
     .value = &kValue<&Item::name>},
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
     .value = &kValue<&Item::active>},
    {.keyword = "BoneRestPosition",
     .kinds = kLwsBones,
     .order = {4, 104},
     .what = K::Value,
     .value = &kValue<&Item::restPosition>},
    {.keyword = "BoneRestDirection",
     .kinds = kLwsBones,
     .order = {5, 105},
     .what = K::Value,
     .value = &kValue<&Item::restRotation>},
    {.keyword = "BoneRestLength",
     .kinds = kLwsBones,
     .order = {6, 106},
     .what = K::Value,
     .value = &kValue<&Item::restLength>},
    {.keyword = "BoneWeightMapName",
     .kinds = kLwsBones,
     .order = {7, 107},
     .what = K::Value,
     .value = &kValue<&Item::weightMap>},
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
     .value = &kValue<&Item::strength>},
    {.keyword = "ScaleBoneStrength", .kinds = kLwsBones, .order = {11, 111}, .fixed = "1"},
    {.keyword = "BoneType",
     .kinds = kLwsBones,
     .order = {kNo, 112},
     .what = K::Value,
     .value = &kValue<&Item::boneType, 0, INT32_MAX>},
    // The motion (and in version 3 a blank line after it), then what follows it.
    {.keyword = "ObjectMotion",
     .kinds = kLwsObjects,
     .order = {12, 113},
     .what = K::Motion,
     .value = &kMotion,
     .channels = 9},
    {.keyword = "BoneMotion",
     .kinds = kLwsBones,
     .order = {12, 113},
     .what = K::Motion,
     .value = &kMotion,
     .channels = 9},
    {.keyword = "LightMotion",
     .kinds = kLwsLights,
     .order = {12, 113},
     .what = K::Motion,
     .value = &kMotion,
     .channels = 9},
    {.keyword = "CameraMotion",
     .kinds = kLwsCameras,
     .order = {12, 113},
     .what = K::Motion,
     .value = &kMotion,
     .channels = 6},
    {.keyword = kLwsMotion.channel, .kinds = kLwsAll, .order = {kNo, kNo}, .what = K::Channel},
    {.keyword = "", .kinds = kLwsAll, .order = {13, kNo}, .what = K::Blank},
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
    // IK controllers, the parent, the goal and the target.
    {.keyword = "HController",
     .kinds = kLwsBones,
     .order = {15, 134},
     .what = K::Value,
     .value = &kController<0>,
     .when = controlled<0>},
    {.keyword = "HLimits", .kinds = kLwsBones, .order = {16, 135}},
    {.keyword = "PController",
     .kinds = kLwsBones,
     .order = {17, 136},
     .what = K::Value,
     .value = &kController<1>,
     .when = controlled<1>},
    {.keyword = "PLimits", .kinds = kLwsBones, .order = {18, 137}},
    {.keyword = "BController",
     .kinds = kLwsBones,
     .order = {19, 138},
     .what = K::Value,
     .value = &kController<2>,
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
     .print = printGoal,
     .refusal = goalRefusal},
    {.keyword = "FullTimeIK",
     .kinds = kLwsAll,
     .order = {24, 142},
     .what = K::Value,
     .value = &kValue<&Item::fullTimeIK>,
     .when = [](const Item &b) { return b.fullTimeIK; }},
    {.keyword = "TargetItem",
     .kinds = kLwsAll,
     .order = {kNo, kNo},
     .what = K::Link,
     .link = LwsLink::Target},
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
    {.keyword = "ShadowOptions",
     .kinds = kLwsObjects,
     .order = {41, 161},
     .fixed = "7",
     .closesObject = true},
    // The end of a light's and a camera's.
    {.keyword = "LightColor", .kinds = kLwsLights, .order = {30, 170}, .fixed = "1 1 1"},
    {.keyword = "LightIntensity", .kinds = kLwsLights, .order = {31, 171}, .fixed = "1"},
    {.keyword = "LightType", .kinds = kLwsLights, .order = {32, 172}, .fixed = "0"},
    {.keyword = "ShadowType", .kinds = kLwsLights, .order = {33, 173}, .fixed = "1"},
    {.keyword = "ZoomFactor", .kinds = kLwsCameras, .order = {30, 170}, .fixed = "3.2"},
    {.keyword = "FrameSize", .kinds = kLwsCameras, .order = {31, 171}, .fixed = "640 480"},
    // A plug-in's own data, in any block (or none): kept as it is up to its EndPlugin.
    {.keyword = "Plugin",
     .kinds = kLwsLights,
     .order = {kNo, 174},
     .fixed = "LightHandler 1 DistantLight",
     .closer = "EndPlugin"},
    {.keyword = "Plugin",
     .kinds = kLwsCameras,
     .order = {kNo, 174},
     .fixed = "CameraHandler 1 Perspective",
     .closer = "EndPlugin"},
};

// Field IDs are kept in a byte and kLwsNoRow is set aside to mean none, so the table must stay
// shorter than that value.
static_assert(std::size(kRows) < kLwsNoRow, "a field is named by one byte");

// What the table's code takes each row to be. (Its pointers are asked as the lookups are made:
// some builds cannot compare them with null while compiling.)
constexpr bool wellFormed(const LwsFieldRow &row) {
  // A row names a link exactly when it is a link row; either one without the other is an error in
  // the table.
  if ((row.what == K::Link) != (row.link != LwsLink::None))
    return false;
  // An item line starts one kind of item; a kind's motion has 1 to 9 channels.
  if (row.what == K::Start && std::popcount(row.kinds) != 1)
    return false;
  if ((row.what == K::Motion) != (row.channels >= 1 && row.channels <= 9))
    return false;
  // Only the rows for blank lines and for the place of the bones have no keyword, and keywordRows
  // leaves those out of the search table.
  return row.keyword.empty() == (row.what == K::Bones || row.what == K::Blank);
}
static_assert(std::all_of(std::begin(kRows), std::end(kRows), wellFormed));
bool wellPointed(const LwsFieldRow &row) {
  const bool valued = row.what == K::Value || row.what == K::Motion;
  // Value and motion rows must point at a value, and other rows must not. The six functions are
  // then asked of value rows only, as kMotion fills in nothing but writable.
  if ((row.value != nullptr) != valued)
    return false;
  const LwsValue *v = row.value;
  return row.what != K::Value ||
         (v->read != nullptr && v->print != nullptr && v->writable != nullptr &&
          v->keep != nullptr && v->sameAsRead != nullptr && v->printAsRead != nullptr);
}

// Everything here is worked out once from kRows. The field lists are indexed by kind and form, the
// slots by kind and then field ID, and the offsets in the slots fix the layout that lwsKeep writes
// and lwsAsRead hands out.
struct Lookup {
  std::array<std::array<std::vector<LwsFieldId>, 2>, kLwsKinds> order;    // by kind, by form
  std::array<std::array<std::vector<LwsFieldId>, 2>, kLwsKinds> unplaced; // values with no place
  // By kind: each row's member as read (by row), the rows with one, and the room they take.
  std::array<std::vector<LwsSlot>, kLwsKinds> slots;
  std::array<std::vector<LwsFieldId>, kLwsKinds> kept;
  // These start at zero because they serve as running offsets while the slots are dealt out, and
  // end as the total room for one item of the kind.
  std::array<std::uint32_t, kLwsKinds> bytes{}, names{};
  Lookup() {
    // Each kind gets a slot for every row, used or not, so that a field ID indexes it directly;
    // rows without a kept value leave theirs as it was made.
    for (auto &kind : slots)
      kind.resize(std::size(kRows));
    std::vector<LwsFieldId> ignored;
    for (std::size_t f = 0; f < std::size(kRows); ++f) {
      const LwsFieldRow &row = kRows[f];
      // A faulty row stops the first lookup with an exception naming it, before any null function
      // pointer could be called.
      if (!wellPointed(row))
        throw std::logic_error("the scene-file table's row " + std::to_string(f) + " (" +
                               std::string(row.keyword) + ") lacks what its kind takes");
      for (std::size_t kind = 0; kind < kLwsKinds; ++kind) {
        if (!row.carriedBy(static_cast<LwsKind>(kind)))
          continue;
        // BoneType, with no order in version 3 but 112 in version 4, goes to the bones' unplaced
        // list for the first form and to their order for the second. ChangeObject holds no value,
        // so in version 3 it falls to the list that is thrown away.
        for (std::size_t form = 0; form < 2; ++form)
          (row.order[form] != kLwsNotWritten ? order[kind][form]
           : row.what == LwsRowKind::Value   ? unplaced[kind][form]
                                             : ignored)
              .push_back(static_cast<LwsFieldId>(f));
        // An item line's name is the item's, as a name row's is.
        const bool named =
            row.what == LwsRowKind::Start && (row.has(LwsForm::Version3, LwsWord::Name) ||
                                              row.has(LwsForm::Version4, LwsWord::Name));
        // A start row may not carry a value pointer of its own, so the name's is supplied here.
        // This concerns AddNullObject, the one start row with a name among its words; a bone's,
        // light's or camera's name comes from its name row.
        const LwsValue *value = named                           ? &kValue<&Item::name>
                                : row.what == LwsRowKind::Value ? row.value
                                                                : nullptr;
        if (value == nullptr)
          continue;
        std::uint32_t &room = value->bytes != 0 ? bytes[kind] : names[kind];
        // The offset is the room used so far, taken before it grows. For a bone, BoneName gets
        // name entry 0 and BoneWeightMapName entry 1, leaving a total of 2; plain values advance
        // by their size in bytes instead.
        slots[kind][f] = {value, room};
        room += value->bytes != 0 ? value->bytes : 1;
        kept[kind].push_back(static_cast<LwsFieldId>(f));
      }
    }
    // The table is grouped for reading, not in file order: in version 3 PivotPosition, at 21,
    // stands in it ahead of HController, at 15, and only this sort puts it behind. Rows with equal
    // numbers would keep their table order.
    for (auto &forms : order)
      for (std::size_t form = 0; form < 2; ++form)
        std::stable_sort(forms[form].begin(), forms[form].end(),
                         [form](LwsFieldId a, LwsFieldId b) {
                           return kRows[a].order[form] < kRows[b].order[form];
                         });
  }
};

const Lookup &lookup() {
  // The table is built on the first call, and the language makes other threads wait until it is
  // done, which matters as parts of a file are read side by side. If building throws, the next
  // call tries again.
  static const Lookup table;
  return table;
}

// This fills a hash table with open addressing: a keyword goes to its own slot or, if another
// keyword holds that, to the next free one, wrapping at the end. A search must step the same way
// and may stop at the first empty slot.
constexpr std::array<LwsKeywordRows, kLwsKeywordSlots> keywordRows() {
  static_assert(std::size(kRows) < kLwsKeywordSlots, "a free slot ends every search");
  std::array<LwsKeywordRows, kLwsKeywordSlots> slots{};
  for (std::size_t f = 0; f < std::size(kRows); ++f) {
    const LwsFieldRow &row = kRows[f];
    if (row.keyword.empty())
      continue;
    std::size_t at = lwsKeywordSlot(row.keyword);
    // The step also stops at the same keyword, so rows that share one, such as the two for Plugin,
    // share a slot.
    while (!slots[at].keyword.empty() && slots[at].keyword != row.keyword)
      at = (at + 1) % kLwsKeywordSlots;
    LwsKeywordRows &rows = slots[at];
    // The first row of a keyword is remembered apart from the kinds, and is what lwsField returns.
    if (rows.keyword.empty())
      rows = {row.keyword, static_cast<LwsFieldId>(f)};
    // The first row to claim a kind keeps it. Plugin thus leads to one row for lights and another
    // for cameras, and to none for objects, nulls and bones.
    for (std::size_t kind = 0; kind < kLwsKinds; ++kind)
      if (row.carriedBy(static_cast<LwsKind>(kind)) && rows.byKind[kind] == kLwsNoRow)
        rows.byKind[kind] = static_cast<LwsFieldId>(f);
  }
  return slots;
}

// For each first byte, this is the longest beginning shared by all the item-line keywords with
// that byte, as far as it fits. A line that does not begin with it starts no item; one that does
// must still have its keyword looked up.
constexpr std::array<LwsStartPrefix, 256> startPrefixes() {
  std::array<LwsStartPrefix, 256> prefixes{};
  for (const LwsFieldRow &row : kRows) {
    if (row.what != LwsRowKind::Start)
      continue;
    LwsStartPrefix &p = prefixes[static_cast<unsigned char>(row.keyword.front())];
    // Size 0 means that no keyword with this byte has been seen yet. It cannot come back later,
    // since keywords filed under one byte share at least that byte.
    if (p.size == 0) {
      p.size = static_cast<std::uint8_t>(std::min(row.keyword.size(), p.bytes.size()));
      std::copy_n(row.keyword.begin(), p.size, p.bytes.begin());
    }
    // The prefix only ever shrinks: once AddNullObject has set it, AddBone cuts it to no more than
    // Add, and AddLight and AddCamera leave that as it is.
    std::size_t same = 0;
    while (same < p.size && same < row.keyword.size() && p.bytes[same] == row.keyword[same])
      ++same;
    p.size = static_cast<std::uint8_t>(same);
  }
  return prefixes;
}

// A set byte only says that a closer look is needed: Plugin sets P, which also begins ParentItem
// and PController.
constexpr std::array<bool, 256> keptBlockBytes() {
  std::array<bool, 256> bytes{};
  for (const LwsFieldRow &row : kRows)
    if (!row.closer.empty())
      bytes[static_cast<unsigned char>(row.keyword.front())] = true;
  return bytes;
}

} // namespace

// The span is indexed by field ID, in the order of the table.
const std::span<const LwsFieldRow> kLwsFields = kRows;
const std::array<LwsKeywordRows, kLwsKeywordSlots> kLwsKeywords = keywordRows();
const std::array<LwsStartPrefix, 256> kLwsStartPrefixes = startPrefixes();
const std::array<bool, 256> kLwsMayOpenKeptBlock = keptBlockBytes();

// Lines are counted from 0 inside and from 1 in messages. This must never return: integer and
// itemId use their value right after the check that calls it.
void LwsValueReader::fail(const std::string &what) const {
  throw InputError(path + ":" + std::to_string(line + 1) + ": " + what);
}

namespace {

// Every word of the line's value read as a number (one that is not is refused), the first
// `room` of them kept in `out`; then the line must hold `count`. No allocation: most lines
// of a scene are read this way.
void readNumbers(const LwsValueReader &r, double *out, std::size_t room, std::size_t count) {
  // The walk uses a copy of the rest of the line, so that the messages can still quote the whole
  // value.
  std::string_view rest = r.words.rest;
  std::size_t n = 0;
  for (std::string_view word = lws::nextWord(rest); !word.empty(); word = lws::nextWord(rest)) {
    double v = 0;
    if (!lws::readDecimal(word, v))
      r.fail(std::string(r.words.keyword) + ": " + quotedText(word) + " is not a number");
    // Words past the room are counted but not stored, so an overlong line cannot write past the
    // end of the output. For number() on "1 2", the 1 is stored, the count reaches 2, and the line
    // is refused as not holding 1 number.
    if (n < room)
      out[n] = v;
    ++n;
  }
  if (n != count)
    r.fail(std::string(r.words.keyword) + " takes " + std::to_string(count) +
           (count == 1 ? " number" : " numbers") + ", not " + quotedText(r.words.rest));
}

} // namespace

// This one allocates, for counts known only at run time; number and vec3 read into the stack.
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
  // Both ends of the range are allowed. Blanks around the number are dropped before reading, while
  // the message quotes the value with them.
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
  // The line must hold the ID and nothing after it; a second word is refused rather than ignored.
  if (!id || !lws::nextWord(rest).empty())
    fail(std::string(words.keyword) + ": " + quotedText(words.rest) + " is not an item ID");
  return *id;
}

std::optional<std::int64_t> lws::wholeWord(std::string_view word) {
  // The standard from_chars takes no leading plus sign, so it is removed first.
  if (!word.empty() && word.front() == '+')
    word.remove_prefix(1);
  std::int64_t v = 0;
  if (shortWhole(word, v))
    return v;
  const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
  // The whole word must be used up, so 12a is refused although its start is a number. Parsing in
  // 64 bits lets a value such as 2147483648 be read properly and then turned down as past the
  // 32-bit range.
  if (word.empty() || ec != std::errc() || end != word.data() + word.size() || v < INT32_MIN ||
      v > INT32_MAX)
    return std::nullopt;
  return v;
}

ItemId LwsPrint::idOf(Handle h) const {
  if (h == kNoItem)
    return 0;
  // A list of IDs, when given, takes precedence over the scene's own. It must have an entry for
  // every handle asked about, as the index is not checked.
  return ids != nullptr ? (*ids)[static_cast<std::size_t>(h)] : scene.idOf(h);
}

// There is no field either when the keyword is unknown or when the kind does not carry it, as with
// LightColor in a camera's block.
std::optional<LwsFieldId> lwsFieldOf(std::string_view keyword, LwsKind kind) {
  const LwsKeywordRows *rows = lwsKeyword(keyword);
  if (rows == nullptr || rows->of(kind) == kLwsNoRow)
    return std::nullopt;
  return rows->of(kind);
}

// Meant for keywords known to be in the table: an unknown one throws. Where several rows share the
// keyword this gives the first, so the row for a particular kind has to come from lwsFieldOf.
LwsFieldId lwsField(std::string_view keyword) {
  const LwsKeywordRows *rows = lwsKeyword(keyword);
  if (rows == nullptr)
    throw std::out_of_range("no field " + std::string(keyword));
  return rows->first;
}

std::span<const LwsFieldId> lwsOrder(LwsKind kind, LwsForm form) {
  return lookup().order[static_cast<std::size_t>(kind)][static_cast<std::size_t>(form)];
}

// As the table stands, only bones in version 3 have an entry here, BoneType; for every other kind
// and form the list is empty.
std::span<const LwsFieldId> lwsUnplaced(LwsKind kind, LwsForm form) {
  return lookup().unplaced[static_cast<std::size_t>(kind)][static_cast<std::size_t>(form)];
}

// The kind must be the one recorded in the document's item, because lwsAsRead picks the slots by
// that and would otherwise read another layout.
void lwsKeep(LwsKind kind, const Item &item, LwsValuesRead &read, LwsItem &doc) {
  const Lookup &table = lookup();
  const auto k = static_cast<std::size_t>(kind);
  // The offsets are taken before the stores grow, so they mark the start of this item's own room.
  // They count from the start of this store, and have to be shifted if its contents are appended
  // to another.
  doc.valuesAt = static_cast<std::uint32_t>(read.bytes.size());
  doc.namesAt = static_cast<std::uint32_t>(read.names.size());
  read.bytes.resize(read.bytes.size() + table.bytes[k]);
  read.names.resize(read.names.size() + table.names[k]);
  // The pointers are formed only after both resizes, since growing a vector can move its contents.
  const LwsValuesInto into{read.bytes.data() + doc.valuesAt, read.names.data() + doc.namesAt};
  for (const LwsFieldId f : table.kept[k]) {
    const LwsSlot &slot = table.slots[k][f];
    slot.value->keep(item, into, slot.at);
  }
}

// The bytes and name entries that lwsKeep adds for one item of the kind, the same for every item
// of it, so the room for many can be worked out by multiplying.
std::pair<std::size_t, std::size_t> lwsValuesRoom(LwsKind kind) {
  const auto k = static_cast<std::size_t>(kind);
  return {lookup().bytes[k], lookup().names[k]};
}

// The result points into the store and does not own it, so it must not be used after the store has
// grown or gone.
LwsAsRead lwsAsRead(const LwsValuesRead &read, const LwsItem &doc) {
  return {{read.bytes.data() + doc.valuesAt, read.names.data() + doc.namesAt},
          lookup().slots[static_cast<std::size_t>(doc.kind)]};
}

// The kind is the position of the lowest set bit, which is a full answer only for start rows:
// wellFormed holds those to exactly one kind.
LwsKind LwsFieldRow::startKind() const {
  return static_cast<LwsKind>(std::countr_zero(kinds));
}

std::optional<ItemType> lwsIdType(ItemId id) {
  // The top hexadecimal digit of an eight-digit ID gives the type, so 40000001 is a bone, as is
  // anything beginning with 5, 6 or 7. An ID of 0, which items of version 3 have, gives no type.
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
