// The table of an item's lines in a Layout scene file: one row a keyword, saying which kinds
// of item carry it, where Layout puts it in the item's block in each form of the file, and
// how its value is read and printed. The reader, the writer over a file and the writer of
// new blocks all work from it: a new field, or a version's difference, is one row.
#ifndef PELLION2_HOST_FORMATS_LWS_FIELDS_H
#define PELLION2_HOST_FORMATS_LWS_FIELDS_H

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/lws.h"
#include "host/formats/lws_lines.h"

namespace standin {

// What a row stands for.
enum class LwsRowKind : std::uint8_t {
  Kept,   // a line the scene does not model: its place is recorded, its text kept
  Value,  // a value of the item, read into it and printed from it
  Link,   // a reference to another item (ParentItem, GoalObject, UseBonesFrom)
  Motion, // the item's motion channels (no keyword of its own in the table's lookup)
  Bones,  // an object's bone blocks
  Blank,  // an empty line that Layout writes inside a block
};

// The links, each resolved after the whole file is read.
enum class LwsLink : std::uint8_t { None, Parent, Goal, BonesFrom };

// Bits of LwsKind.
inline constexpr std::uint8_t kLwsObjects =
    1u << static_cast<int>(LwsKind::Object) | 1u << static_cast<int>(LwsKind::Null);
inline constexpr std::uint8_t kLwsBones = 1u << static_cast<int>(LwsKind::Bone);
inline constexpr std::uint8_t kLwsLights = 1u << static_cast<int>(LwsKind::Light);
inline constexpr std::uint8_t kLwsCameras = 1u << static_cast<int>(LwsKind::Camera);
inline constexpr std::uint8_t kLwsItems = kLwsObjects | kLwsLights | kLwsCameras; // all but bones
inline constexpr std::uint8_t kLwsAll = kLwsItems | kLwsBones;

inline constexpr std::int16_t kLwsNotWritten = -1;

// A field's line being read: throws InputError naming the file and the line.
struct LwsValueReader {
  const std::string &path;
  std::size_t line;
  lws::LineWords words;

  [[noreturn]] void fail(const std::string &what) const;
  std::vector<double> numbers(std::size_t count) const;
  double number() const;
  Vec3 vec3() const;
  std::int64_t integer(std::int64_t low, std::int64_t high) const;
  std::uint32_t itemId() const; // one hex item ID, alone on the line
};

// What printing a field needs: the item, the scene it is in and the IDs it is written with.
struct LwsPrint {
  const Scene &scene;
  Handle handle;
  const Item &item;
  LwsForm form;
  const std::vector<ItemId> *ids; // by handle; null: the scene's own IDs
  ItemId idOf(Handle h) const;
};

using LwsText = std::optional<std::string>;

struct LwsFieldRow {
  std::string_view keyword;
  std::uint8_t kinds; // the kinds of item that carry it (kLwsObjects ...)
  // Its place in Layout's order of an item's block, for version 3 and for 4 and later;
  // kLwsNotWritten: that form has no place for it (nor a new block a line).
  std::array<std::int16_t, 2> order;
  LwsRowKind what = LwsRowKind::Kept;
  LwsLink link = LwsLink::None;
  // Value: reads the line into the item.
  void (*read)(const LwsValueReader &, Item &) = nullptr;
  // Value and Link: the text after the keyword for the item; none: the item has no such line.
  LwsText (*print)(const LwsPrint &) = nullptr;
  // Value: true only when two items print alike, so that neither need be printed to tell
  // (null: both are printed and compared).
  bool (*same)(const Item &, const Item &) = nullptr;
  // Kept: the text a new block carries (none: a new block has no such line).
  std::optional<std::string_view> fixed = std::nullopt;
  // A new block carries the line only when this holds (null: whenever it has a text).
  bool (*when)(const Item &) = nullptr;
  bool name = false; // the value is a name: a line break in it cannot be written

  bool carriedBy(LwsKind kind) const { return (kinds >> static_cast<int>(kind) & 1u) != 0; }
  std::int16_t place(LwsForm form) const { return order[static_cast<std::size_t>(form)]; }
};

std::span<const LwsFieldRow> lwsFields();
inline const LwsFieldRow &lwsRow(LwsFieldId f) {
  return lwsFields()[f];
}
// The row a line of an item of the kind starts with, if any.
std::optional<LwsFieldId> lwsFieldOf(std::string_view keyword, LwsKind kind);
// The row of a keyword the code names (the first one of that keyword).
LwsFieldId lwsField(std::string_view keyword);
// The rows of the kind that the form writes, in Layout's order.
std::span<const LwsFieldId> lwsOrder(LwsKind kind, LwsForm form);
// The values of the kind that the form has no place for (read, and edited where they stand).
std::span<const LwsFieldId> lwsUnplaced(LwsKind kind, LwsForm form);

// The values an item holds as read, and those values given back to an item: every member
// that a value row reads (and the motion at frame 0) must be kept here.
LwsValues lwsValuesOf(const Item &item);
void lwsRestore(const LwsValues &values, Item &item);

// The form of item lines of a scene version (3; 4 and later), and the kind an ID names (by
// its top bits: 1 objects and nulls, 2 lights, 3 cameras, 4 to 7 bones), or none.
inline LwsForm lwsForm(int version) {
  return version >= 4 ? LwsForm::Version4 : LwsForm::Version3;
}
std::optional<ItemType> lwsIdType(ItemId id);

} // namespace standin

#endif
