// Reading a Layout scene file: items in file order, their frame-0 motion, bone settings and
// links, and a record of where each item's lines stand for writing the scene back.
#include <algorithm>
#include <array>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/formats/input_file.h"
#include "host/formats/lwo2.h"
#include "host/formats/lws.h"
#include "host/formats/lws_lines.h"
#include "host/model/input_error.h"
#include "host/model/text.h"

namespace standin {

namespace {

using lws::lineWords;
using lws::nextWord;
using lws::whole;

// The keywords of lines whose place the document records, and the field each fills.
const std::unordered_map<std::string_view, LwsField> &fieldKeywords() {
  static const std::unordered_map<std::string_view, LwsField> table = {
      {"BoneName", LwsField::Name},
      {"LightName", LwsField::Name},
      {"CameraName", LwsField::Name},
      {"ShowObject", LwsField::ShowItem},
      {"ShowBone", LwsField::ShowItem},
      {"ShowLight", LwsField::ShowItem},
      {"ShowCamera", LwsField::ShowItem},
      {"BoneActive", LwsField::BoneActive},
      {"BoneRestPosition", LwsField::BoneRestPosition},
      {"BoneRestDirection", LwsField::BoneRestDirection},
      {"BoneRestLength", LwsField::BoneRestLength},
      {"BoneWeightMapName", LwsField::BoneWeightMapName},
      {"BoneWeightMapOnly", LwsField::BoneWeightMapOnly},
      {"BoneNormalization", LwsField::BoneNormalization},
      {"BoneStrength", LwsField::BoneStrength},
      {"ScaleBoneStrength", LwsField::ScaleBoneStrength},
      {"HController", LwsField::HController},
      {"PController", LwsField::PController},
      {"BController", LwsField::BController},
      {"HLimits", LwsField::HLimits},
      {"PLimits", LwsField::PLimits},
      {"BLimits", LwsField::BLimits},
      {"ParentItem", LwsField::ParentItem},
      {"GoalObject", LwsField::GoalObject},
      {"FullTimeIK", LwsField::FullTimeIK},
      {"GoalStrength", LwsField::GoalStrength},
      {"IKAnchor", LwsField::IKAnchor},
      {"LockedChannels", LwsField::LockedChannels},
      {"PivotPosition", LwsField::PivotPosition},
  };
  return table;
}

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

bool isBoneField(LwsField f) {
  switch (f) {
  case LwsField::BoneActive:
  case LwsField::BoneRestPosition:
  case LwsField::BoneRestDirection:
  case LwsField::BoneRestLength:
  case LwsField::BoneWeightMapName:
  case LwsField::BoneWeightMapOnly:
  case LwsField::BoneNormalization:
  case LwsField::BoneStrength:
  case LwsField::ScaleBoneStrength:
  case LwsField::HController:
  case LwsField::PController:
  case LwsField::BController:
  case LwsField::HLimits:
  case LwsField::PLimits:
  case LwsField::BLimits:
  case LwsField::GoalStrength:
  case LwsField::IKAnchor:
    return true;
  default:
    return false;
  }
}

// The line that names an item of the kind, after its first line.
std::string_view nameKeyword(LwsKind kind) {
  switch (kind) {
  case LwsKind::Bone:
    return "BoneName";
  case LwsKind::Light:
    return "LightName";
  case LwsKind::Camera:
    return "CameraName";
  default:
    return "";
  }
}

// The file name of a path as Layout writes it (either separator), without its extension.
std::string fileStem(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0)
    name = name.substr(0, dot);
  return std::string(name);
}

// A path in the host's platform-neutral absolute form ("C:fra/x.lwo") names another system.
bool isDrivePath(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

class Reader {
public:
  Reader(std::string text, const std::string &path, const LwsReadOptions &options)
      : options_(options), scene_(out_.scene), doc_(out_.document) {
    doc_.path = path;
    doc_.text = std::move(text);
  }

  LwsScene read() {
    splitLines();
    header();
    for (std::size_t i = 2; i < doc_.lines.size(); ++i)
      line(i);
    if (inPlugin_)
      fail(pluginLine_, "the Plugin block has no EndPlugin");
    if (!opened_.empty())
      fail(opened_.back(), "the block opened here is not closed (a \"}\" is missing)");
    finishItem(doc_.lines.size());
    resolveLinks();
    for (LwsItem &item : doc_.items) {
      item.read = scene_.items[static_cast<std::size_t>(item.handle)];
      item.read.mesh.reset();
      item.read.bones.clear();
    }
    return std::move(out_);
  }

private:
  [[noreturn]] void fail(std::size_t line, const std::string &what) const {
    throw InputError(doc_.path + ":" + std::to_string(line + 1) + ": " + what);
  }

  std::string quoted(std::string_view text) const {
    return "\"" + escapeBytes(text, Escape::Controls) + "\"";
  }

  void splitLines() {
    const std::string &t = doc_.text;
    if (t.size() > kMaxInputBytes)
      throw InputError(doc_.path + ": the scene file is too large (" + std::to_string(t.size()) +
                       " bytes; the limit is " + std::to_string(kMaxInputBytes) + " bytes)");
    doc_.lines.reserve(static_cast<std::size_t>(std::count(t.begin(), t.end(), '\n')) + 1);
    std::size_t at = 0, itemLines = 0;
    while (at < t.size()) {
      const std::size_t lf = t.find('\n', at);
      LwsLine line;
      line.begin = static_cast<std::uint32_t>(at);
      if (lf == std::string::npos) {
        line.length = static_cast<std::uint32_t>(t.size() - at);
        at = t.size();
      } else {
        const bool crlf = lf > at && t[lf - 1] == '\r';
        line.length = static_cast<std::uint32_t>(lf - at - (crlf ? 1 : 0));
        line.ending = crlf ? 2 : 1;
        at = lf + 1;
      }
      doc_.lines.push_back(line);
      // Lines that may start an item ("Add...", "LoadObject..."): room for as many items
      // up front, since the items are large and a file holds thousands.
      const std::string_view text(t.data() + line.begin, line.length);
      if (text.starts_with("Add") || text.starts_with("LoadObject"))
        ++itemLines;
    }
    doc_.newline = !doc_.lines.empty() && doc_.lines.front().ending == 2 ? "\r\n" : "\n";
    doc_.items.reserve(itemLines);
    scene_.items.reserve(itemLines);
  }

  void header() {
    if (doc_.lines.empty() || doc_.lineText(0) != "LWSC")
      fail(0, "not a Layout scene file (the first line is not \"LWSC\")");
    if (doc_.lines.size() < 2)
      fail(0, "the scene version is missing after \"LWSC\"");
    const std::string_view text = doc_.lineText(1);
    const std::optional<std::int64_t> version = whole(text);
    if (!version)
      fail(1, "the scene version " + quoted(text) + " is not a number");
    if (*version == 3)
      return;
    const std::string v = "scene version " + std::to_string(*version);
    if (*version == 1 || *version == 2)
      fail(1, v + " is an older format (Layout 5 and before); only version 3, as Layout 6 to "
                  "8 save scenes, is read");
    if (*version == 4 || *version == 5)
      fail(1, v + " is a newer format (Layout 9 and later); only version 3, as Layout 6 to 8 "
                  "save scenes, is read");
    fail(1, "unknown " + v + "; only version 3, as Layout 6 to 8 save scenes, is read");
  }

  // ------------------------------------------------------------ one line

  void line(std::size_t i) {
    const std::string_view text = doc_.lineText(i);
    const lws::LineWords w = lineWords(text);
    if (inPlugin_) {
      if (w.keyword == "EndPlugin")
        inPlugin_ = false;
      return;
    }
    if (w.keyword.empty() && w.rest.empty())
      return; // a blank line
    if (w.keyword.substr(0, 2) == "//")
      return;
    if (w.keyword.front() == '{') {
      openBlock(i, w);
      return;
    }
    if (w.keyword == "}" && w.rest.empty()) {
      closeBlock(i);
      return;
    }
    if (w.keyword == "Plugin") {
      inPlugin_ = true;
      pluginLine_ = i;
      return;
    }
    if (!opened_.empty()) {
      if (envelope_ && opened_.size() == 1)
        envelopeLine(i, w);
      return;
    }
    channelNext_ = -1;
    topLine(i, w);
  }

  void openBlock(std::size_t i, const lws::LineWords &w) {
    if (opened_.size() >= static_cast<std::size_t>(kMaxLwsDepth))
      fail(i, "blocks nested more than " + std::to_string(kMaxLwsDepth) + " levels deep");
    const bool envelope = opened_.empty() && channelNext_ >= 0 &&
                          (w.keyword == "{" ? w.rest == "Envelope" : w.keyword == "{Envelope");
    opened_.push_back(i);
    if (envelope) {
      envelope_ = true;
      envelopeChannel_ = channelNext_;
      envelopeCount_ = -1;
      envelopeKeys_ = 0;
      envelopeCountLine_ = kNoLine;
    }
    channelNext_ = -1;
  }

  void closeBlock(std::size_t i) {
    if (opened_.empty())
      fail(i, "a \"}\" with no block open");
    opened_.pop_back();
    if (!opened_.empty() || !envelope_)
      return;
    envelope_ = false;
    if (envelopeCount_ < 0)
      fail(i, "the envelope ends before its key count");
    if (static_cast<std::size_t>(envelopeCount_) != envelopeKeys_)
      fail(envelopeCountLine_, "the envelope's key count is " + std::to_string(envelopeCount_) +
                                   ", but it holds " + std::to_string(envelopeKeys_) + " keys");
    LwsItem &item = doc_.items.back();
    if (envelopeChannel_ < 6) {
      LwsChannel &c = item.channels[static_cast<std::size_t>(envelopeChannel_)];
      c.countLine = envelopeCountLine_;
      c.firstKey = envelopeFirstKey_;
      c.keys = envelopeKeys_;
      c.firstAtZero = envelopeFirstAtZero_;
    }
    item.motionEnd = i + 1;
    if (i + 1 < doc_.lines.size() && doc_.lines[i + 1].length == 0)
      item.motionEnd = i + 2;
  }

  void envelopeLine(std::size_t i, const lws::LineWords &w) {
    if (envelopeCount_ < 0) {
      const std::optional<std::int64_t> count = whole(w.keyword);
      if (!count || *count < 0 || !w.rest.empty())
        fail(i, "the envelope's key count " + quoted(doc_.lineText(i)) + " is not a whole number");
      envelopeCount_ = *count;
      envelopeCountLine_ = i;
      return;
    }
    if (w.keyword != "Key")
      return;
    std::string_view rest = w.rest;
    double value = 0, time = 0;
    for (int k = 0;; ++k) {
      const std::string_view word = nextWord(rest);
      if (word.empty()) {
        if (k < 2)
          fail(i, "a Key line needs at least a value and a time");
        break;
      }
      double v = 0;
      if (!lws::readDecimal(word, v))
        fail(i, "Key: " + quoted(word) + " is not a number");
      if (k == 0)
        value = v;
      else if (k == 1)
        time = v;
    }
    if (envelopeKeys_ == 0) {
      envelopeFirstKey_ = i;
      envelopeFirstAtZero_ = time == 0.0;
      setChannelValue(envelopeChannel_, value);
    }
    ++envelopeKeys_;
  }

  // The value at frame 0: the first key's (before it, the envelope holds its first value).
  void setChannelValue(std::int64_t channel, double value) {
    if (channel >= 6)
      return;
    Item &item = currentItem();
    if (channel < 3)
      lws::component(item.position, static_cast<std::size_t>(channel)) = value;
    else
      lws::component(item.rotation, static_cast<std::size_t>(channel - 3)) =
          value * kDegreesPerRadian;
  }

  Item &currentItem() { return scene_.items[static_cast<std::size_t>(doc_.items.back().handle)]; }

  // ------------------------------------------------------------ lines outside blocks

  void topLine(std::size_t i, const lws::LineWords &w) {
    const std::string_view k = w.keyword;
    if (k == "LoadObjectLayer" || k == "LoadObject") {
      loadObject(i, w);
      return;
    }
    if (k == "AddNullObject") {
      startItem(i, LwsKind::Null, std::string(w.rest));
      doc_.items.back().lines[static_cast<std::size_t>(LwsField::Name)] = i;
      return;
    }
    if (k == "AddBone") {
      addBone(i);
      return;
    }
    if (k == "AddLight" || k == "AddCamera") {
      startItem(i, k == "AddLight" ? LwsKind::Light : LwsKind::Camera, "");
      return;
    }
    if (k == "ShadowOptions" && object_ >= 0)
      shadowLine_ = i;
    if (doc_.items.empty())
      return; // a setting of the header
    if (k == "Channel") {
      const std::optional<std::int64_t> n = whole(w.rest);
      if (!n || *n < 0)
        fail(i, "Channel " + quoted(w.rest) + ": not a channel number");
      channelNext_ = *n;
      return;
    }
    if (k == "TargetItem") {
      links_.push_back({i, doc_.items.size() - 1, LwsField::Count, itemId(i, w)});
      return;
    }
    const auto found = fieldKeywords().find(k);
    if (found == fieldKeywords().end())
      return;
    itemField(i, found->second, w);
  }

  std::uint32_t itemId(std::size_t i, const lws::LineWords &w) const {
    std::string_view rest = w.rest;
    const std::string_view word = nextWord(rest);
    const std::optional<std::uint32_t> id = parseHexId(word);
    if (!id || !nextWord(rest).empty())
      fail(i, std::string(w.keyword) + ": " + quoted(w.rest) + " is not an item ID");
    return *id;
  }

  // Every word is read (a word that is no number is named before a wrong count); count is
  // at most 3.
  std::array<double, 3> numbers(std::size_t i, const lws::LineWords &w, std::size_t count) const {
    std::array<double, 3> values{};
    std::size_t read = 0;
    std::string_view rest = w.rest;
    for (std::string_view word = nextWord(rest); !word.empty(); word = nextWord(rest)) {
      double v = 0;
      if (!lws::readDecimal(word, v))
        fail(i, std::string(w.keyword) + ": " + quoted(word) + " is not a number");
      if (read < values.size())
        values[read] = v;
      ++read;
    }
    if (read != count)
      fail(i, std::string(w.keyword) + " takes " + std::to_string(count) +
                  (count == 1 ? " number" : " numbers") + ", not " + quoted(w.rest));
    return values;
  }

  std::int64_t integer(std::size_t i, const lws::LineWords &w, std::int64_t low,
                       std::int64_t high) const {
    const std::optional<std::int64_t> v = whole(w.rest);
    if (!v || *v < low || *v > high)
      fail(i, std::string(w.keyword) + ": " + quoted(w.rest) + " is not a whole number from " +
                  std::to_string(low) + " to " + std::to_string(high));
    return *v;
  }

  void itemField(std::size_t i, LwsField f, const lws::LineWords &w) {
    LwsItem &doc = doc_.items.back();
    const bool bone = doc.kind == LwsKind::Bone;
    if (isBoneField(f) && !bone)
      return; // kept as it stands
    if (f == LwsField::Name && w.keyword != nameKeyword(doc.kind))
      return; // a null's name is on its AddNullObject line; an object has none
    std::size_t &at = doc.lines[static_cast<std::size_t>(f)];
    if (at != kNoLine)
      doc.overridden.emplace_back(f, at);
    at = i;
    Item &item = currentItem();
    const auto vec = [&](Vec3 &v) {
      const std::array<double, 3> n = numbers(i, w, 3);
      v = Vec3{n[0], n[1], n[2]};
    };
    switch (f) {
    case LwsField::Name:
      item.name = std::string(w.rest);
      break;
    case LwsField::BoneActive:
      item.active = integer(i, w, 0, 1) == 1;
      break;
    case LwsField::BoneRestPosition:
      vec(item.restPosition);
      break;
    case LwsField::BoneRestDirection:
      vec(item.restRotation);
      break;
    case LwsField::BoneRestLength:
      item.restLength = numbers(i, w, 1)[0];
      break;
    case LwsField::BoneStrength:
      item.strength = numbers(i, w, 1)[0];
      break;
    case LwsField::BoneWeightMapName:
      item.weightMap = std::string(w.rest);
      break;
    case LwsField::HController:
    case LwsField::PController:
    case LwsField::BController:
      item.controllers[static_cast<std::size_t>(f) -
                       static_cast<std::size_t>(LwsField::HController)] =
          static_cast<std::int32_t>(integer(i, w, 0, 3));
      break;
    case LwsField::FullTimeIK:
      item.fullTimeIK = integer(i, w, 0, 1) == 1;
      break;
    case LwsField::ParentItem:
      links_.push_back({i, doc_.items.size() - 1, f, itemId(i, w)});
      break;
    case LwsField::GoalObject:
      links_.push_back(
          {i, doc_.items.size() - 1, f, static_cast<std::uint32_t>(integer(i, w, 0, INT32_MAX))});
      break;
    default:
      break;
    }
  }

  // ------------------------------------------------------------ items

  void finishItem(std::size_t next) {
    if (doc_.items.empty())
      return;
    if (object_ >= 0) {
      LwsItem &object = doc_.items[static_cast<std::size_t>(object_)];
      const bool bones = lastBone_ >= 0;
      const std::size_t lastBoneLine =
          bones ? doc_.items[static_cast<std::size_t>(lastBone_)].first : object.first;
      if (shadowLine_ != kNoLine && shadowLine_ > lastBoneLine) {
        object.tailAt = shadowLine_;
        object.end = shadowLine_ + 1;
      } else {
        object.tailAt = object.end = next;
      }
      object.bonesAt =
          bones ? doc_.items[static_cast<std::size_t>(object_) + 1].first : object.tailAt;
      for (auto b = static_cast<std::size_t>(object_) + 1; b < doc_.items.size(); ++b)
        doc_.items[b].end = b + 1 < doc_.items.size() ? doc_.items[b + 1].first : object.tailAt;
    } else {
      doc_.items.back().end = next;
    }
    object_ = lastBone_ = -1;
    shadowLine_ = kNoLine;
  }

  Handle add(std::size_t i, LwsKind kind, const std::string &name, std::optional<Mesh> mesh) {
    try {
      switch (kind) {
      case LwsKind::Object:
      case LwsKind::Null:
        return scene_.addObject(name, std::move(mesh));
      case LwsKind::Light:
        return scene_.addLight(name);
      case LwsKind::Camera:
        return scene_.addCamera(name);
      case LwsKind::Bone:
        return scene_.addBone(doc_.items[static_cast<std::size_t>(object_)].handle, name, true);
      }
    } catch (const SceneLimitError &e) {
      fail(i, e.what());
    }
    return kNoItem;
  }

  void startItem(std::size_t i, LwsKind kind, const std::string &name,
                 std::optional<Mesh> mesh = std::nullopt) {
    finishItem(i);
    LwsItem item;
    item.kind = kind;
    item.first = i;
    item.handle = add(i, kind, name, std::move(mesh));
    if (kind == LwsKind::Object || kind == LwsKind::Null)
      object_ = static_cast<std::int32_t>(doc_.items.size());
    if (kind == LwsKind::Light || kind == LwsKind::Camera)
      lightsBegun_ = true;
    doc_.items.push_back(std::move(item));
  }

  void addBone(std::size_t i) {
    if (object_ < 0)
      fail(i, lightsBegun_ || !doc_.items.empty()
                  ? "a bone outside an object (AddBone after a light or camera)"
                  : "a bone outside an object (AddBone before any object)");
    LwsItem item;
    item.kind = LwsKind::Bone;
    item.first = i;
    item.handle = add(i, LwsKind::Bone, "", std::nullopt);
    lastBone_ = static_cast<std::int32_t>(doc_.items.size());
    doc_.items.push_back(std::move(item));
  }

  void loadObject(std::size_t i, const lws::LineWords &w) {
    std::int64_t layer = 1;
    std::string_view path = w.rest;
    if (w.keyword == "LoadObjectLayer") {
      std::string_view rest = w.rest;
      const std::string_view word = nextWord(rest);
      const std::optional<std::int64_t> n = whole(word);
      if (!n || *n < 1)
        fail(i, "LoadObjectLayer: the layer " + quoted(word) + " is not a number from 1");
      layer = *n;
      path = rest.empty() ? rest : rest.substr(1);
    }
    if (path.empty())
      fail(i, std::string(w.keyword) + ": the object file's path is missing");
    std::optional<Mesh> mesh;
    std::string name = fileStem(path);
    if (options_.loadObjects)
      mesh = objectMesh(i, std::string(path), static_cast<std::int32_t>(layer - 1), name);
    startItem(i, LwsKind::Object, name, std::move(mesh));
    currentItem().source = Item::Source{std::string(path), static_cast<std::int32_t>(layer - 1)};
  }

  // The mesh of the layer (LAYR number), named after the layer when it has a name.
  std::optional<Mesh> objectMesh(std::size_t i, const std::string &path, std::int32_t layer,
                                 std::string &name) {
    namespace fs = std::filesystem;
    std::string portable = path;
    std::replace(portable.begin(), portable.end(), '\\', '/');
    std::vector<fs::path> candidates;
    const fs::path written(portable);
    if (isDrivePath(portable)) {
      // another system's absolute path: nothing here to look in
    } else if (written.is_absolute()) {
      candidates.push_back(written);
    } else if (!options_.contentDir.empty()) {
      candidates.push_back(fs::path(options_.contentDir) / written);
    } else {
      const fs::path folder = fs::path(doc_.path).parent_path();
      candidates.push_back(folder / written);
      candidates.push_back((folder.empty() ? fs::path("..") : folder / "..") / written);
    }
    std::string tried;
    for (const fs::path &candidate : candidates) {
      std::error_code ec;
      tried += (tried.empty() ? "" : ", ") + candidate.string();
      if (!fs::is_regular_file(candidate, ec))
        continue;
      std::vector<ObjectLayer> layers;
      try {
        layers = loadObjectFile(candidate.string());
      } catch (const InputError &e) {
        fail(i, e.what());
      }
      for (ObjectLayer &l : layers)
        if (l.number == layer) {
          if (!l.name.empty())
            name = l.name;
          return std::move(l.mesh);
        }
      fail(i, candidate.string() + " has no layer " + std::to_string(layer + 1) + " (LAYR number " +
                  std::to_string(layer) + ")");
    }
    doc_.warnings.push_back(
        doc_.path + ":" + std::to_string(i + 1) + ": object file " + quoted(path) + " not found" +
        (tried.empty() ? " (an absolute path of another system)" : " (looked for " + tried + ")") +
        "; the object is kept without a mesh");
    return std::nullopt;
  }

  // ------------------------------------------------------------ links

  struct Link {
    std::size_t line;
    std::size_t item; // in doc_.items
    LwsField field;   // ParentItem, GoalObject, or Count for TargetItem
    std::uint32_t value;
  };

  void resolveLinks() {
    doc_.itemOfHandle.assign(scene_.items.size(), -1);
    for (std::size_t k = 0; k < doc_.items.size(); ++k)
      doc_.itemOfHandle[static_cast<std::size_t>(doc_.items[k].handle)] =
          static_cast<std::int32_t>(k);
    std::vector<std::size_t> parentLine(scene_.items.size(), kNoLine);
    for (const Link &link : links_) {
      const LwsItem &doc = doc_.items[link.item];
      Item &item = scene_.items[static_cast<std::size_t>(doc.handle)];
      if (link.field == LwsField::GoalObject) {
        if (link.value > scene_.objects.size())
          fail(link.line, "GoalObject " + std::to_string(link.value) +
                              ": the scene has no object number " + std::to_string(link.value) +
                              " (it holds " + std::to_string(scene_.objects.size()) +
                              " objects, numbered from 1)");
        if (doc.kind == LwsKind::Bone)
          item.goal = link.value == 0 ? kNoItem : scene_.objects[link.value - 1];
        continue;
      }
      const Handle target = scene_.find(link.value);
      const std::string keyword = link.field == LwsField::ParentItem ? "ParentItem" : "TargetItem";
      if (target == kNoItem)
        fail(link.line, keyword + " " + hexId(link.value) + ": the scene has no such item");
      if (link.field != LwsField::ParentItem) {
        doc_.targets.emplace_back(link.line, target);
        continue;
      }
      if (target == doc.handle)
        fail(link.line, "ParentItem: an item cannot be its own parent");
      if (doc.kind == LwsKind::Bone) {
        const Item &t = scene_.items[static_cast<std::size_t>(target)];
        if (target == item.object)
          item.parent = kNoItem;
        else if (t.type == ItemType::Bone && t.object == item.object)
          item.parent = target;
        else
          fail(link.line, "ParentItem " + hexId(link.value) +
                              ": a bone's parent is its own object or one of its bones");
      } else {
        item.parent = target;
      }
      parentLine[static_cast<std::size_t>(doc.handle)] = link.line;
    }
    refuseLoops(parentLine);
  }

  // Every chain of parents ends; walked once per item, colouring what is done.
  void refuseLoops(const std::vector<std::size_t> &parentLine) const {
    std::vector<std::uint8_t> state(scene_.items.size(), 0); // 0 new, 1 on the path, 2 done
    std::vector<Handle> path;
    for (std::size_t start = 0; start < scene_.items.size(); ++start) {
      Handle h = static_cast<Handle>(start);
      path.clear();
      while (h != kNoItem && state[static_cast<std::size_t>(h)] == 0) {
        state[static_cast<std::size_t>(h)] = 1;
        path.push_back(h);
        h = scene_.items[static_cast<std::size_t>(h)].parent;
      }
      if (h != kNoItem && state[static_cast<std::size_t>(h)] == 1)
        fail(parentLine[static_cast<std::size_t>(h)],
             "ParentItem: the parent links make a loop (" +
                 quoted(scene_.items[static_cast<std::size_t>(h)].name) + " is its own ancestor)");
      for (const Handle p : path)
        state[static_cast<std::size_t>(p)] = 2;
    }
  }

  const LwsReadOptions &options_;
  LwsScene out_;
  Scene &scene_;
  LwsDocument &doc_;
  std::vector<std::size_t> opened_; // lines of the open blocks
  bool inPlugin_ = false;
  std::size_t pluginLine_ = 0;
  std::int64_t channelNext_ = -1; // a Channel line was just read: its number
  bool envelope_ = false;         // inside a channel's envelope
  std::int64_t envelopeChannel_ = 0, envelopeCount_ = -1;
  std::size_t envelopeKeys_ = 0, envelopeCountLine_ = kNoLine, envelopeFirstKey_ = kNoLine;
  bool envelopeFirstAtZero_ = false;
  std::int32_t object_ = -1, lastBone_ = -1; // in doc_.items: the object bones go to
  std::size_t shadowLine_ = kNoLine;
  bool lightsBegun_ = false;
  std::vector<Link> links_;
};

} // namespace

LwsScene parseLws(const std::string &text, const std::string &path, const LwsReadOptions &options) {
  return Reader(text, path, options).read();
}

LwsScene loadLwsFile(const std::string &path, const LwsReadOptions &options) {
  return Reader(readInputFile(path, "scene file"), path, options).read();
}

} // namespace standin
