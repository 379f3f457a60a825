// Layout scene files (LWSC version 3, as Layout 6 to 8 save them): read into a scene with a
// record of where each item stands in the file, and written back over that record so that
// every line the stand-in does not model stays as it was; or written as a whole new scene.
#ifndef PELLION2_HOST_FORMATS_LWS_H
#define PELLION2_HOST_FORMATS_LWS_H

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/model/scene.h"

namespace standin {

inline constexpr std::size_t kNoLine = std::numeric_limits<std::size_t>::max();
// Blocks ({ ... }) nest no deeper than this.
inline constexpr int kMaxLwsDepth = 64;

// One line of the file: where its text starts, its length without the line ending, and
// the ending's length (2 for CR LF, 1 for LF, 0 for a last line without one). Files are
// far below 4 GiB (readInputFile's limit), and a file of short lines has many of them.
struct LwsLine {
  std::uint32_t begin = 0;
  std::uint32_t length = 0;
  std::uint8_t ending = 0;
};

// The lines of an item that the stand-in models, by the keyword they start with.
enum class LwsField : std::uint8_t {
  Name, // AddNullObject, BoneName, LightName, CameraName
  BoneActive,
  BoneRestPosition,
  BoneRestDirection,
  BoneRestLength,
  BoneWeightMapName,
  BoneStrength,
  HController,
  PController,
  BController,
  ParentItem,
  GoalObject,
  FullTimeIK,
  // Not modelled, but where they stand tells where a missing line goes.
  ShowItem,
  BoneWeightMapOnly,
  BoneNormalization,
  ScaleBoneStrength,
  LockedChannels,
  PivotPosition,
  HLimits,
  PLimits,
  BLimits,
  GoalStrength,
  IKAnchor,
  Count
};

// A motion channel's envelope: its key-count line and its first key.
struct LwsChannel {
  std::size_t countLine = kNoLine;
  std::size_t firstKey = kNoLine; // kNoLine: the envelope holds no key
  std::size_t keys = 0;
  bool firstAtZero = false; // the first key stands at time 0
};

enum class LwsKind : std::uint8_t { Object, Null, Bone, Light, Camera };

// An item's block: its lines [first, end). An object's block ends at its ShadowOptions line
// (or the next item) and holds its bones' blocks in [bonesAt, tailAt); a bone's block runs to
// the next bone or its object's tail.
struct LwsItem {
  LwsKind kind = LwsKind::Object;
  Handle handle = kNoItem;
  std::size_t first = 0, end = 0;
  std::size_t bonesAt = 0, tailAt = 0; // objects and nulls
  std::size_t motionEnd = kNoLine;     // past the last channel (and the blank line after it)
  std::array<std::size_t, static_cast<std::size_t>(LwsField::Count)> lines;
  // Lines of a field given again later in the block (the last one counts): taken out when
  // the field is written.
  std::vector<std::pair<LwsField, std::size_t>> overridden;
  std::array<LwsChannel, 6> channels; // position x y z, heading, pitch, bank
  Item read;                          // the values as read, to tell what a run changed
  LwsItem() { lines.fill(kNoLine); }
  std::size_t line(LwsField f) const { return lines[static_cast<std::size_t>(f)]; }
};

// What writing a scene back needs of the file it was read from.
struct LwsDocument {
  std::string path;
  std::string text; // the file's bytes
  std::vector<LwsLine> lines;
  std::string newline;                    // the file's own line ending, for lines written into it
  std::vector<LwsItem> items;             // in file order
  std::vector<std::int32_t> itemOfHandle; // index into items, -1 for none
  // TargetItem lines and the item each names (the scene model keeps no targets).
  std::vector<std::pair<std::size_t, Handle>> targets;
  std::vector<std::string> warnings; // objects kept without a mesh, one line each

  std::string_view lineText(std::size_t i) const {
    return std::string_view(text).substr(lines[i].begin, lines[i].length);
  }
};

struct LwsScene {
  Scene scene; // nothing selected
  LwsDocument document;
};

struct LwsReadOptions {
  // Where content-relative object paths are found; empty: the scene's folder, then its parent.
  std::string contentDir;
  bool loadObjects = true; // false: every object is kept without a mesh, without a warning
};

// Throws InputError naming the file, the line and the problem. An object file that cannot be
// found leaves the object without a mesh and a warning in the document.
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
// deleted ones are left out, and every item reference is renumbered.
std::string writeLwsOver(const LwsDocument &document, const Scene &scene);
// A whole new scene as Layout saves one: objects loaded from their files (paths relative to
// contentDir), their bones, the lights and cameras (a light and a camera when it has none).
std::string writeNewLws(const Scene &scene, const std::string &contentDir);

// A number as the writer prints it: the shortest text that reads back as the same double.
std::string lwsNumber(double value);

} // namespace standin

#endif
