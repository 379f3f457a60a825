// Layout scene files (LWSC version 3, as Layout 6 to 8 save them, and 4 and later, as Layout
// 9.2 and later save them, with IDs on their item lines): read into a scene with a
// record of where each item stands in the file, and written back over that record so that
// every line the stand-in does not model stays as it was; or written as a whole new scene.
#ifndef PELLION2_HOST_FORMATS_LWS_H
#define PELLION2_HOST_FORMATS_LWS_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/object_files.h"
#include "host/model/scene.h"

namespace standin {

inline constexpr std::size_t kNoLine = std::numeric_limits<std::size_t>::max();
// Blocks ({ ... }) nest no deeper than this.
inline constexpr int kMaxLwsDepth = 64;

// A row of the table of fields (host/formats/lws_fields.h): the lines of an item whose place
// the document records, modelled or not.
using LwsFieldId = std::uint8_t;

// The two forms of a scene file's item lines: version 3, whose items are referred to by
// their numbers in the file, and version 4 and later, whose item lines carry IDs that stay
// the items' own (and whose GoalObject is an ID in hex).
enum class LwsForm : std::uint8_t { Version3 = 0, Version4 = 1 };

// A line number kept in 32 bits (files are far below 4 GiB), read and given as a size_t with
// kNoLine as it is: the records of a file's thousands of items are half the size.
class LwsLine {
public:
  constexpr LwsLine(std::size_t line = kNoLine)
      : line_(line == kNoLine ? kNone : static_cast<std::uint32_t>(line)) {}
  constexpr operator std::size_t() const { return line_ == kNone ? kNoLine : line_; }

private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
  std::uint32_t line_;
};

// A motion channel's envelope: its key-count line and its first key, and the channel's value
// at frame 0 as read (as the item holds it: metres, or degrees), to tell what a run changed.
struct LwsChannel {
  LwsLine countLine = kNoLine;
  LwsLine firstKey = kNoLine; // kNoLine: the envelope holds no key
  std::uint32_t keys = 0;
  bool firstAtZero = false; // the first key stands at time 0
  double value = 0;
};

// The values the items' value lines (and item lines' names) gave, as read: what the writer
// compares with the items after a run to tell what it changed. Each item's are laid out as
// its kind's rows say (lwsKeep): its plain values' bytes one after another from the item's
// valuesAt, its names from its namesAt. One store for all: a record each costs thousands of
// blocks, and parts of a file are joined by appending theirs.
struct LwsValuesRead {
  std::vector<std::byte> bytes;
  std::vector<std::optional<std::string>> names;
};

// The kinds of item block (a null is an object without a file), then their count.
enum class LwsKind : std::uint8_t { Object, Null, Bone, Light, Camera, Count };
inline constexpr std::size_t kLwsKinds = static_cast<std::size_t>(LwsKind::Count);

// An item's block: its lines [first, end). An object's block ends at its ShadowOptions line
// (or the next item) and holds its bones' blocks in [bonesAt, tailAt); a bone's block runs to
// the next bone or its object's tail.
struct LwsItem {
  LwsKind kind = LwsKind::Object;
  Handle handle = kNoItem;
  ItemId id = 0; // the ID on its first line (version 4 and later); 0 in version 3
  LwsLine first = 0, end = 0;
  LwsLine bonesAt = 0, tailAt = 0; // objects and nulls
  LwsLine motionEnd = kNoLine;     // past the last channel (and the blank line after it)
  Handle bonesFrom = kNoItem;      // an object using another's bones (UseBonesFrom)
  // The recorded lines by field (LwsDocument::fieldsOf): [fieldsAt, fieldsAt + fieldCount) of
  // the document's fieldLines.
  std::uint32_t fieldsAt = 0, fieldCount = 0;
  std::array<LwsChannel, 6> channels;      // position x y z, heading, pitch, bank
  std::uint32_t valuesAt = 0, namesAt = 0; // its values as read (LwsDocument::values)
};

// A recorded line of an item: its field and its line.
using LwsFieldLine = std::pair<LwsFieldId, std::uint32_t>;

// What writing a scene back needs of the file it was read from.
struct LwsDocument {
  std::string path;
  std::shared_ptr<const char> storage; // what holds text: a mapping of the file or a copy
  std::string_view text;               // the file's bytes
  // Where each line starts, then the text's size: a line runs to the next one's start, its
  // ending (LF or CR LF; none on a last line without one) included. Files are far below 4 GiB
  // (readInputFile's limit), and a file of short lines has many of them.
  std::vector<std::uint32_t> lineStarts;
  std::string newline; // the file's own line ending, for lines written into it
  int version = 3;     // the scene version on its second line
  LwsForm form = LwsForm::Version3;
  std::vector<LwsItem> items; // in file order
  // The items' recorded lines by field, item after item, each item's in file order; a field
  // given again later in the block is recorded again (the last one counts, the others are
  // taken out when it is written). One list for all: a list each costs thousands of blocks.
  std::vector<LwsFieldLine> fieldLines;
  LwsValuesRead values;
  std::vector<std::int32_t> itemOfHandle; // index into items, -1 for none
  // TargetItem lines and the item each names (the scene model keeps no targets).
  std::vector<std::pair<std::size_t, Handle>> targets;
  std::vector<std::string> warnings; // objects kept without a mesh, one line each
  // The content directory the object files were looked for in, and what became of each
  // object file loaded, in file order (none when the objects' files were not loaded).
  ContentDirectory content;
  std::vector<ObjectFileRecord> objectFiles;
  std::size_t parts = 1; // the parts the file was read in side by side

  std::span<const LwsFieldLine> fieldsOf(const LwsItem &item) const {
    return std::span<const LwsFieldLine>(fieldLines).subspan(item.fieldsAt, item.fieldCount);
  }
  // The field's line in the item (the last one given), or kNoLine.
  std::size_t line(const LwsItem &item, LwsFieldId f) const {
    const std::span<const LwsFieldLine> fields = fieldsOf(item);
    for (auto at = fields.rbegin(); at != fields.rend(); ++at)
      if (at->first == f)
        return at->second;
    return kNoLine;
  }
  std::size_t lineCount() const { return lineStarts.empty() ? 0 : lineStarts.size() - 1; }
  // The line's start and its end past its ending.
  std::size_t lineBegin(std::size_t i) const { return lineStarts[i]; }
  std::size_t lineEnd(std::size_t i) const { return lineStarts[i + 1]; }
  // The length of the line's ending: 2 for CR LF, 1 for LF, 0 for a last line without one.
  std::size_t lineEnding(std::size_t i) const {
    const std::size_t begin = lineStarts[i], end = lineStarts[i + 1];
    if (end == begin || text[end - 1] != '\n')
      return 0;
    return end - 1 > begin && text[end - 2] == '\r' ? 2 : 1;
  }
  std::string_view lineText(std::size_t i) const {
    const std::size_t begin = lineStarts[i];
    return {text.data() + begin, lineStarts[i + 1] - begin - lineEnding(i)};
  }
};

struct LwsScene {
  Scene scene; // nothing selected
  LwsDocument document;
};

struct LwsReadOptions {
  // Where content-relative object paths are found; empty: the nearest folder at or above the
  // scene in which they are found (host/formats/object_files.h).
  std::string contentDir;
  bool loadObjects = true; // false: every object is kept without a mesh, without a warning
  // false: the file's bytes are copied rather than mapped, for a file that is written over
  // while its document is still in use (a mapped file cut short takes the bytes with it).
  bool mapFile = true;
  // false: every motion envelope is read line by line, word by word, as the quick reading of
  // the common ones must read them (for tests of that).
  bool quickEnvelopes = true;
  // The parts a large file is read in side by side (what comes out is the same): 0 as many as
  // the file's size and the usable cores call for, 1 in one piece; more, for tests of that
  // (never more than one an item line).
  std::size_t parts = 0;
};

// Throws InputError naming the file, the line and the problem. An object file that cannot be
// found or read leaves the object without a mesh, and a warning and its record in the
// document.
LwsScene loadLwsFile(const std::string &path, const LwsReadOptions &options = {});
LwsScene parseLws(const std::string &text, const std::string &path,
                  const LwsReadOptions &options = {});

// A scene that a scene file cannot hold: a name with a line break, a goal that is not an
// object, an object with a mesh but no file to load it from, a number that is not finite.
struct LwsWriteError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The scene after a run, written over the file it was read from: items read keep their
// lines, changed values are rewritten, added items are written where Layout writes them,
// deleted ones are left out, and every item reference is renumbered (version 3) or names the
// IDs read, which every item keeps, new items getting IDs of their own (4 and later).
// A large scene's edits and text are made in parts side by side (what comes out is the same):
// `parts` 0 as many as the scene's size and the usable cores call for, 1 in one piece; more,
// for tests of that.
std::string writeLwsOver(const LwsDocument &document, const Scene &scene, std::size_t parts = 0);
// The same text given piece by piece, in order, to the sink (each piece lasts for the call
// only): the pieces of the file that stand as read are not copied. Every LwsWriteError comes
// before the first piece, so nothing need be written of a scene that cannot be.
using LwsSink = std::function<void(std::string_view)>;
void writeLwsOver(const LwsDocument &document, const Scene &scene, const LwsSink &sink,
                  std::size_t parts = 0);
// A whole new scene as Layout saves one: objects loaded from their files (paths relative to
// contentDir), their bones, the lights and cameras (a light and a camera when it has none);
// version 3 (every Layout since 6 opens it) or 5 (as Layout 9.x and later save), whose IDs
// are the items' IDs in the scene.
std::string writeNewLws(const Scene &scene, const std::string &contentDir, int version = 3);

// A number as the writer prints it: the shortest text that reads back as the same double.
std::string lwsNumber(double value);

} // namespace standin

#endif
