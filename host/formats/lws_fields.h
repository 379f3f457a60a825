// The grammar of a Layout scene file as a table: one row a keyword, saying which kinds of
// item carry it, what it stands for (the line an item starts with, a value, a link, a block),
// where Layout puts it in the item's block in each form of the file, and how its words are
// read and printed. The reader, the writer over a file and the writer of new blocks all work
// from it: a new field, a new form of an item line, or a version's difference, is one row.
#ifndef PELLION2_HOST_FORMATS_LWS_FIELDS_H
#define PELLION2_HOST_FORMATS_LWS_FIELDS_H

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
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
  Start,   // the line an item starts with: its words in each form (`words`)
  Kept,    // a line the scene does not model: its place is recorded, its text kept
  Value,   // a value of the item, read into it and printed from it (`value`)
  Link,    // a reference to another item (ParentItem, GoalObject, UseBonesFrom, TargetItem)
  Motion,  // the item's motion: its keyword, then `channels` channels (kLwsMotion)
  Channel, // a channel of the motion: its number, then its envelope (kLwsMotion)
  Bones,   // an object's bone blocks
  Blank,   // an empty line that Layout writes inside a block
};

// The links, each resolved after the whole file is read.
enum class LwsLink : std::uint8_t { None, Parent, Goal, BonesFrom, Target };

// The words of an item line after its keyword, in order.
enum class LwsWord : std::uint8_t {
  None,
  Layer, // the object's layer in its file, from 1
  Id,    // the item's ID in hex (version 4 and later)
  Path,  // the object file's path, to the end of the line (the blanks before it passed over)
  Name,  // the item's name, to the end of the line, blanks included
};
using LwsWords = std::array<LwsWord, 3>;

// Bits of LwsKind.
constexpr std::uint8_t lwsBit(LwsKind kind) {
  return static_cast<std::uint8_t>(1u << static_cast<int>(kind));
}
inline constexpr std::uint8_t kLwsObjects = lwsBit(LwsKind::Object) | lwsBit(LwsKind::Null);
inline constexpr std::uint8_t kLwsBones = lwsBit(LwsKind::Bone);
inline constexpr std::uint8_t kLwsLights = lwsBit(LwsKind::Light);
inline constexpr std::uint8_t kLwsCameras = lwsBit(LwsKind::Camera);
inline constexpr std::uint8_t kLwsItems = kLwsObjects | kLwsLights | kLwsCameras; // all but bones
inline constexpr std::uint8_t kLwsAll = kLwsItems | kLwsBones;

inline constexpr std::int16_t kLwsNotWritten = -1;

// What a scene file can carry: the writers refuse anything else, and what these pass is
// written without a refusal.
inline bool lwsWritableNumber(double value) {
  return std::isfinite(value);
}
inline bool lwsWritableName(std::string_view name) {
  return name.find_first_of("\r\n") == std::string_view::npos;
}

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

// What printing a line needs: the item, the scene it is in and the IDs it is written with.
struct LwsPrint {
  const Scene &scene;
  Handle handle;
  const Item &item;
  LwsForm form;
  const std::vector<ItemId> *ids; // by handle; null: the scene's own IDs
  ItemId idOf(Handle h) const;
};

using LwsText = std::optional<std::string>;

// An item's values as read, where they stand in LwsValuesRead (a member's place `at` is an
// offset into the bytes, or for a name an index into the names).
struct LwsValuesAt {
  const std::byte *bytes;
  const std::optional<std::string> *names;
};
struct LwsValuesInto {
  std::byte *bytes;
  std::optional<std::string> *names;
};

// A value row's member of the item, made from the member alone (lws_fields.cpp): how a line
// reads it and prints it, whether a scene file can carry it, and its copy as read (its room,
// kept there, compared with an item's, printed from there). A motion row's members are the
// values its channels hold at frame 0 (position, rotation), kept with the channels: it has
// only `writable`.
struct LwsValue {
  void (*read)(const LwsValueReader &, Item &) = nullptr;
  LwsText (*print)(const Item &) = nullptr; // none: the item has no such line
  bool (*writable)(const Item &) = nullptr; // lwsWritableName, lwsWritableNumber
  std::uint8_t bytes = 0;                   // its room as read; 0: a name, in one of the names
  void (*keep)(const Item &, LwsValuesInto, std::uint32_t at) = nullptr;
  // True only when the item's would print as the one read, so that neither need be printed.
  bool (*sameAsRead)(LwsValuesAt, std::uint32_t at, const Item &) = nullptr;
  LwsText (*printAsRead)(LwsValuesAt, std::uint32_t at) = nullptr;
  bool name = false; // a name: one holding a line break cannot be written
};

struct LwsFieldRow {
  std::string_view keyword;
  std::uint8_t kinds; // the kinds of item that carry it (kLwsObjects ...)
  // Its place in Layout's order of an item's block, for version 3 and for 4 and later;
  // kLwsNotWritten: that form has no place for it (nor a new block a line).
  std::array<std::int16_t, 2> order;
  LwsRowKind what = LwsRowKind::Kept;
  // Start: the words after the keyword in version 3 and in 4 and later. The kind of item the
  // line starts is the one kind the row carries; of a kind's rows, the one it writes is the
  // one with a place in the form.
  std::array<LwsWords, 2> words{};
  // Value and Motion: the member.
  const LwsValue *value = nullptr;
  LwsLink link = LwsLink::None;
  // Link: the text after the keyword for the item; none: the item has no such line.
  LwsText (*print)(const LwsPrint &) = nullptr;
  // Link: the refusal printing it would throw, or empty (null: it refuses nothing).
  std::string (*refusal)(const LwsPrint &) = nullptr;
  // Kept: the text a new block carries (none: a new block has no such line).
  std::optional<std::string_view> fixed = std::nullopt;
  // A new block carries the line only when this holds (null: whenever it has a text).
  bool (*when)(const Item &) = nullptr;
  // The line that ends the block this line opens, whose lines between are kept as they are
  // and never read as lines of an item (Plugin ... EndPlugin), wherever it stands.
  std::string_view closer = {};
  bool closesObject = false; // after an object's bones, the line its block ends with
  std::uint8_t channels = 0; // Motion: the motion's channels

  constexpr bool carriedBy(LwsKind kind) const {
    return (kinds >> static_cast<int>(kind) & 1u) != 0;
  }
  constexpr std::int16_t place(LwsForm form) const { return order[static_cast<std::size_t>(form)]; }
  constexpr const LwsWords &wordsOf(LwsForm form) const {
    return words[static_cast<std::size_t>(form)];
  }
  constexpr bool has(LwsForm form, LwsWord word) const {
    for (const LwsWord w : wordsOf(form))
      if (w == word)
        return true;
    return false;
  }
  // Start: the kind of item the line starts.
  LwsKind startKind() const;
};

// An item's motion, as both the reader and the writer take it: the kind's motion row (its
// keyword and its channels), then
//   NumChannels N
//   Channel C           (a Channel row) for each channel from 0, each followed by
//   { Envelope
//     COUNT
//     Key VALUE TIME ...  COUNT of them (Layout also writes a COUNT of 0 over one Key line)
//     Behaviors PRE POST
//   }
struct LwsMotionSyntax {
  std::string_view channels = "NumChannels";
  std::string_view channel = "Channel"; // the Channel row's keyword
  std::string_view open = "{ Envelope"; // an envelope's first line ("{Envelope" is read too)
  std::string_view indent = "  ";       // of the lines inside the envelope
  std::string_view key = "Key";
  std::string_view close = "}";
  // A new key's words after its value: at time 0, then its shape and the shape's parameters.
  std::string_view newKey = " 0 0 0 0 0 0 0 0";
  std::string_view behaviors = "Behaviors 1 1"; // of a new envelope

  bool isOpenLine(std::string_view line) const {
    return line.size() == open.size() && lws::sameBytes(line.data(), open.data(), open.size());
  }
  // The first line of an envelope as its words: "{" and "Envelope", or "{Envelope".
  bool opensEnvelope(const lws::LineWords &w) const {
    const std::string_view word = lws::after(open, 2);
    if (w.keyword.size() == 1 && w.keyword[0] == open[0])
      return w.rest == word;
    return w.keyword.size() == word.size() + 1 && w.keyword[0] == open[0] &&
           lws::sameBytes(w.keyword.data() + 1, word.data(), word.size());
  }
};
inline constexpr LwsMotionSyntax kLwsMotion{};
static_assert(kLwsMotion.close.size() == 1 && !kLwsMotion.key.empty(), "read a byte at a time");

// The rows (a line's row is looked up for every line: no call).
extern const std::span<const LwsFieldRow> kLwsFields;
inline std::span<const LwsFieldRow> lwsFields() {
  return kLwsFields;
}
inline const LwsFieldRow &lwsRow(LwsFieldId f) {
  return kLwsFields[f];
}
inline constexpr LwsFieldId kLwsNoRow = 255;

// A keyword's rows: the first of them, and the first each kind carries (kLwsNoRow: none).
struct LwsKeywordRows {
  std::string_view keyword;
  LwsFieldId first = kLwsNoRow;
  std::array<LwsFieldId, kLwsKinds> byKind = none();
  static constexpr std::array<LwsFieldId, kLwsKinds> none() {
    std::array<LwsFieldId, kLwsKinds> rows{};
    rows.fill(kLwsNoRow);
    return rows;
  }
  constexpr LwsFieldId of(LwsKind kind) const { return byKind[static_cast<std::size_t>(kind)]; }
};
// Every keyword's rows, made from the table as it is compiled: each at the slot of its length
// and end bytes, or the first free one after it (no hashing of the whole keyword, no call: a
// scene's every line is looked up).
inline constexpr std::size_t kLwsKeywordSlots = 256;
constexpr std::size_t lwsKeywordSlot(std::string_view keyword) {
  return (keyword.size() * 7 + static_cast<unsigned char>(keyword.front()) * 3 +
          static_cast<unsigned char>(keyword.back())) %
         kLwsKeywordSlots;
}
extern const std::array<LwsKeywordRows, kLwsKeywordSlots> kLwsKeywords;
// The rows of a line's keyword, or null for a keyword of no row.
inline const LwsKeywordRows *lwsKeyword(std::string_view keyword) {
  if (keyword.empty())
    return nullptr;
  for (std::size_t at = lwsKeywordSlot(keyword);; at = (at + 1) % kLwsKeywordSlots) {
    const LwsKeywordRows &rows = kLwsKeywords[at];
    if (rows.keyword.empty())
      return nullptr;
    if (rows.keyword.size() == keyword.size() &&
        lws::sameBytes(rows.keyword.data(), keyword.data(), keyword.size()))
      return &rows;
  }
}
// The row a line of an item of the kind starts with, if any.
std::optional<LwsFieldId> lwsFieldOf(std::string_view keyword, LwsKind kind);
// The row of a keyword the code names (the first one of that keyword).
LwsFieldId lwsField(std::string_view keyword);
// The rows of the kind that the form writes, in Layout's order (its item line first).
std::span<const LwsFieldId> lwsOrder(LwsKind kind, LwsForm form);
// The values of the kind that the form has no place for (read, and edited where they stand).
std::span<const LwsFieldId> lwsUnplaced(LwsKind kind, LwsForm form);

// A row's member in the values as read of a kind's items: the member and its place.
struct LwsSlot {
  const LwsValue *value = nullptr; // none: the kind keeps nothing of the row
  std::uint32_t at = 0;
};
// The values an item of the kind holds, appended to `read` as its lines gave them (the
// members of its value rows and its item line's name), and where they stand in `doc`.
void lwsKeep(LwsKind kind, const Item &item, LwsValuesRead &read, LwsItem &doc);
// An item's values as read, by row.
struct LwsAsRead {
  LwsValuesAt values;
  std::span<const LwsSlot> slots; // by row
  // Whether the row's member (a value's, an item line's name) is as read; its text as read.
  bool same(LwsFieldId f, const Item &now) const {
    return slots[f].value->sameAsRead(values, slots[f].at, now);
  }
  LwsText print(LwsFieldId f) const { return slots[f].value->printAsRead(values, slots[f].at); }
};
LwsAsRead lwsAsRead(const LwsValuesRead &read, const LwsItem &doc);
// The room an item of the kind takes in the values as read: bytes, and names.
std::pair<std::size_t, std::size_t> lwsValuesRoom(LwsKind kind);

// Lines that may start an item, told by their first bytes alone: for each first byte, the
// bytes that every item line's keyword beginning with it begins with ("Add", "LoadObject"),
// made from the table's item lines.
struct LwsStartPrefix {
  std::array<char, 15> bytes{};
  std::uint8_t size = 0; // 0: no item line begins with the byte
};
extern const std::array<LwsStartPrefix, 256> kLwsStartPrefixes;
inline bool lwsMayStartItem(const char *text, std::size_t length) {
  const LwsStartPrefix &p = kLwsStartPrefixes[static_cast<unsigned char>(text[0])];
  return p.size != 0 && length >= p.size && std::memcmp(text, p.bytes.data(), p.size) == 0;
}
// The first bytes of the keywords that open a block kept as it is (`closer`).
extern const std::array<bool, 256> kLwsMayOpenKeptBlock;

// The form of item lines of a scene version (3; 4 and later), and the kind an ID names (by
// its top bits: 1 objects and nulls, 2 lights, 3 cameras, 4 to 7 bones), or none.
inline LwsForm lwsForm(int version) {
  return version >= 4 ? LwsForm::Version4 : LwsForm::Version3;
}
std::optional<ItemType> lwsIdType(ItemId id);
// The type of the scene's items of a kind (objects and nulls hold bones).
inline ItemType lwsItemType(LwsKind kind) {
  switch (kind) {
  case LwsKind::Bone:
    return ItemType::Bone;
  case LwsKind::Light:
    return ItemType::Light;
  case LwsKind::Camera:
    return ItemType::Camera;
  default:
    return ItemType::Object;
  }
}

} // namespace standin

#endif
