// Writing Layout scene files: over the file a scene was read from, changing only what the
// run changed, or as a whole new scene.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "host/formats/lws.h"
#include "host/formats/lws_lines.h"
#include "host/model/text.h"

namespace standin {

std::string lwsNumber(double value) {
  if (!std::isfinite(value))
    throw LwsWriteError("a number that is not finite cannot be written to a scene file");
  if (value == 0.0)
    return "0"; // and never "-0"
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

std::string numbers(const Vec3 &v) {
  return lwsNumber(v.x) + " " + lwsNumber(v.y) + " " + lwsNumber(v.z);
}

std::string checkedName(const std::string &name) {
  if (name.find_first_of("\r\n") != std::string::npos)
    throw LwsWriteError("the name \"" + escapeBytes(name, Escape::Controls) +
                        "\" holds a line break, which a scene file cannot carry");
  return name;
}

// The value at frame 0 of a motion channel: position in metres, rotation in radians.
double channelValue(const Item &item, std::size_t channel) {
  if (channel < 3)
    return lws::component(item.position, channel);
  if (channel < 6)
    return lws::component(item.rotation, channel - 3) * kRadiansPerDegree;
  return 1.0; // scale
}

// The blocks of items that Layout writes, line by line, ending each line with `newline`.
class BlockWriter {
public:
  BlockWriter(const Scene &scene, std::string newline)
      : scene_(scene), newline_(std::move(newline)) {}

  std::string take() { return std::move(out_); }
  void line(std::string_view text) {
    out_ += text;
    out_ += newline_;
  }

  // Written straight into the text: a scene holds nine of these blocks an item.
  void motion(const char *keyword, const Item &item, std::size_t channels) {
    line(keyword);
    line("NumChannels " + std::to_string(channels));
    for (std::size_t c = 0; c < channels; ++c) {
      out_ += "Channel ";
      out_ += std::to_string(c);
      out_ += newline_;
      line("{ Envelope");
      line("  1");
      out_ += "  Key ";
      out_ += lwsNumber(channelValue(item, c));
      out_ += " 0 0 0 0 0 0 0 0";
      out_ += newline_;
      line("  Behaviors 1 1");
      line("}");
    }
    line("");
  }

  void parent(Handle h) {
    const Handle p = scene_.effectiveParent(h);
    if (p != kNoItem)
      line("ParentItem " + hexId(scene_.idOf(p)));
  }

  void bone(Handle h) {
    const Item &b = scene_.items[static_cast<std::size_t>(h)];
    line("AddBone");
    line("BoneName " + checkedName(b.name));
    line("ShowBone 1 8");
    line(std::string("BoneActive ") + (b.active ? "1" : "0"));
    line("BoneRestPosition " + numbers(b.restPosition));
    line("BoneRestDirection " + numbers(b.restRotation));
    line("BoneRestLength " + lwsNumber(b.restLength));
    if (b.weightMap) {
      line("BoneWeightMapName " + checkedName(*b.weightMap));
      line("BoneWeightMapOnly 0");
      line("BoneNormalization 0");
    }
    line("BoneStrength " + lwsNumber(b.strength));
    line("ScaleBoneStrength 1");
    motion("BoneMotion", b, 9);
    static const char *const kControllers[3] = {"HController ", "PController ", "BController "};
    for (std::size_t c = 0; c < 3; ++c)
      if (b.controllers[c] != 0)
        line(kControllers[c] + std::to_string(b.controllers[c]));
    parent(h);
    if (b.goal != kNoItem)
      line("GoalObject " + goalNumber(scene_, h));
    if (b.fullTimeIK)
      line("FullTimeIK 1");
  }

  // An object or null: its load line, motion, parent, bones and shadow options.
  void object(Handle h, const std::string &loadLine) {
    const Item &o = scene_.items[static_cast<std::size_t>(h)];
    line(loadLine);
    line("ShowObject 5 3");
    motion("ObjectMotion", o, 9);
    parent(h);
    for (const Handle b : o.bones)
      if (scene_.items[static_cast<std::size_t>(b)].alive)
        bone(b);
    line("ShadowOptions 7");
  }

  void null(Handle h) {
    object(h, "AddNullObject " + checkedName(scene_.items[static_cast<std::size_t>(h)].name));
  }

  void light(Handle h) {
    const Item &l = scene_.items[static_cast<std::size_t>(h)];
    line("AddLight");
    line("LightName " + checkedName(l.name));
    line("ShowLight 1 5");
    motion("LightMotion", l, 9);
    parent(h);
    line("LightColor 1 1 1");
    line("LightIntensity 1");
    line("LightType 0");
    line("ShadowType 1");
  }

  void camera(Handle h) {
    const Item &c = scene_.items[static_cast<std::size_t>(h)];
    line("AddCamera");
    line("CameraName " + checkedName(c.name));
    line("ShowCamera 1 2");
    motion("CameraMotion", c, 6);
    parent(h);
    line("ZoomFactor 3.2");
    line("FrameSize 640 480");
  }

  // A bone's IK goal as a version 3 scene names it: the object's number, from 1.
  static std::string goalNumber(const Scene &scene, Handle bone) {
    const Item &b = scene.items[static_cast<std::size_t>(bone)];
    const Item &goal = scene.items[static_cast<std::size_t>(b.goal)];
    if (goal.type != ItemType::Object || !goal.alive)
      throw LwsWriteError("the IK goal of bone \"" + escapeBytes(b.name, Escape::Controls) +
                          "\" is not an object; a version 3 scene names only objects as goals");
    return std::to_string(goal.index + 1);
  }

private:
  const Scene &scene_;
  std::string newline_;
  std::string out_;
};

// ---------------------------------------------------------------- writing over a document

// Where a missing line goes: after the nearest line before it in Layout's order that the
// block has. kMotion stands for the end of the item's motion.
constexpr LwsField kMotion = LwsField::Count;
constexpr LwsField kBoneOrder[] = {LwsField::Name,
                                   LwsField::ShowItem,
                                   LwsField::BoneActive,
                                   LwsField::BoneRestPosition,
                                   LwsField::BoneRestDirection,
                                   LwsField::BoneRestLength,
                                   LwsField::BoneWeightMapName,
                                   LwsField::BoneWeightMapOnly,
                                   LwsField::BoneNormalization,
                                   LwsField::BoneStrength,
                                   LwsField::ScaleBoneStrength,
                                   kMotion,
                                   LwsField::LockedChannels,
                                   LwsField::HController,
                                   LwsField::HLimits,
                                   LwsField::PController,
                                   LwsField::PLimits,
                                   LwsField::BController,
                                   LwsField::BLimits,
                                   LwsField::ParentItem,
                                   LwsField::GoalObject,
                                   LwsField::FullTimeIK,
                                   LwsField::GoalStrength,
                                   LwsField::IKAnchor};
constexpr LwsField kItemOrder[] = {
    LwsField::Name,           LwsField::ShowItem,      kMotion,
    LwsField::LockedChannels, LwsField::PivotPosition, LwsField::ParentItem};

class OverWriter {
public:
  OverWriter(const LwsDocument &doc, const Scene &scene)
      : doc_(doc), scene_(scene), replaced_(doc.lines.size(), -1),
        dropped_(doc.lines.size(), false) {}

  std::string write() {
    if (scene_.items.size() < doc_.itemOfHandle.size())
      throw LwsWriteError(doc_.path + ": the scene holds fewer items than the file it was read "
                                      "from");
    for (const LwsItem &item : doc_.items)
      edit(item);
    for (const auto &[line, target] : doc_.targets)
      retarget(line, target);
    addBones();
    addObjects();
    refuseAddedLightsAndCameras();
    return emit();
  }

private:
  // ------------------------------------------------------------ edits

  void replace(std::size_t line, std::string text) {
    replaced_[line] = static_cast<std::int32_t>(texts_.size());
    texts_.push_back(std::move(text));
  }
  void insertBefore(std::size_t line, const std::string &text) {
    std::string &chunk = before_[line];
    chunk += text;
    chunk += doc_.newline;
  }
  std::string indentOf(std::size_t line) const {
    return std::string(lws::lineWords(doc_.lineText(line)).indent);
  }
  [[noreturn]] void fail(std::size_t line, const std::string &what) const {
    throw LwsWriteError(doc_.path + ":" + std::to_string(line + 1) + ": " + what);
  }

  // The line after which a missing field goes.
  std::size_t insertionPoint(const LwsItem &item, LwsField field) const {
    const bool bone = item.kind == LwsKind::Bone;
    const LwsField *order = bone ? std::begin(kBoneOrder) : std::begin(kItemOrder);
    const LwsField *end = bone ? std::end(kBoneOrder) : std::end(kItemOrder);
    const LwsField *at = std::find(order, end, field);
    while (at != order) {
      --at;
      if (*at == kMotion) {
        if (item.motionEnd != kNoLine)
          return item.motionEnd;
      } else if (item.line(*at) != kNoLine) {
        return item.line(*at) + 1;
      }
    }
    return item.first + 1;
  }

  // Sets a field's line to "keyword value", or takes it out (no value).
  void setField(const LwsItem &item, LwsField field, const std::string &keyword,
                const std::optional<std::string> &value) {
    const std::size_t line = item.line(field);
    for (const auto &[f, earlier] : item.overridden)
      if (f == field)
        dropped_[earlier] = true;
    if (!value) {
      if (line != kNoLine)
        dropped_[line] = true;
      return;
    }
    const std::string text = keyword + " " + *value;
    if (line != kNoLine)
      replace(line, indentOf(line) + text);
    else
      insertBefore(insertionPoint(item, field), text);
  }

  void edit(const LwsItem &doc) {
    const Item &now = scene_.items[static_cast<std::size_t>(doc.handle)];
    if (!now.alive) {
      if (doc.kind != LwsKind::Bone)
        fail(doc.first, "only bones can be deleted from a scene read from a file");
      for (std::size_t l = doc.first; l < doc.end; ++l)
        dropped_[l] = true;
      return;
    }
    const Item &read = doc.read;
    if (now.name != read.name)
      rename(doc, now);
    for (std::size_t c = 0; c < 6; ++c) {
      const double was =
          c < 3 ? lws::component(read.position, c) : lws::component(read.rotation, c - 3);
      const double is =
          c < 3 ? lws::component(now.position, c) : lws::component(now.rotation, c - 3);
      if (was != is)
        setChannel(doc, c, lwsNumber(channelValue(now, c)));
    }
    if (doc.kind == LwsKind::Bone)
      editBone(doc, now, read);
    else
      editParent(doc);
  }

  void rename(const LwsItem &doc, const Item &now) {
    const std::string name = checkedName(now.name);
    switch (doc.kind) {
    case LwsKind::Object:
      return; // a loaded object is named by its file
    case LwsKind::Null:
      replace(doc.first, indentOf(doc.first) + "AddNullObject " + name);
      return;
    case LwsKind::Bone:
      setField(doc, LwsField::Name, "BoneName", name);
      return;
    case LwsKind::Light:
      setField(doc, LwsField::Name, "LightName", name);
      return;
    case LwsKind::Camera:
      setField(doc, LwsField::Name, "CameraName", name);
      return;
    }
  }

  // The channel's value at frame 0: its first key when that stands at time 0, else a new key
  // at time 0 before the others.
  void setChannel(const LwsItem &doc, std::size_t c, const std::string &value) {
    const LwsChannel &channel = doc.channels[c];
    if (channel.countLine == kNoLine)
      fail(doc.first, "the item's motion has no channel " + std::to_string(c) +
                          " to hold its new value at frame 0");
    if (channel.firstKey != kNoLine && channel.firstAtZero) {
      const lws::LineWords w = lws::lineWords(doc_.lineText(channel.firstKey));
      std::string_view rest = w.rest;
      lws::nextWord(rest); // the old value
      replace(channel.firstKey, std::string(w.indent) + "Key " + value + std::string(rest));
      return;
    }
    const std::string indent = indentOf(channel.countLine);
    replace(channel.countLine, indent + std::to_string(channel.keys + 1));
    insertBefore(channel.countLine + 1, indent + "Key " + value + " 0 0 0 0 0 0 0 0");
  }

  std::optional<std::uint32_t> idOnLine(std::size_t line) const {
    std::string_view rest = lws::lineWords(doc_.lineText(line)).rest;
    return parseHexId(lws::nextWord(rest));
  }

  // The item's parent, renumbered; for a bone its object when it has no bone parent.
  // A missing line means no parent, or for a bone its object: written only when that changed.
  void editParent(const LwsItem &doc) {
    const Handle parent = scene_.effectiveParent(doc.handle);
    const std::size_t line = doc.line(LwsField::ParentItem);
    if (parent == kNoItem) {
      setField(doc, LwsField::ParentItem, "ParentItem", std::nullopt);
      return;
    }
    const Handle readParent = doc.read.parent != kNoItem ? doc.read.parent : doc.read.object;
    if (line == kNoLine && parent == readParent)
      return;
    const ItemId id = scene_.idOf(parent);
    if (line == kNoLine || idOnLine(line) != id)
      setField(doc, LwsField::ParentItem, "ParentItem", hexId(id));
  }

  void editBone(const LwsItem &doc, const Item &now, const Item &read) {
    // In Layout's order, so that lines added at one place stand in that order.
    if (now.active != read.active)
      setField(doc, LwsField::BoneActive, "BoneActive", now.active ? "1" : "0");
    if (!lws::same(now.restPosition, read.restPosition))
      setField(doc, LwsField::BoneRestPosition, "BoneRestPosition", numbers(now.restPosition));
    if (!lws::same(now.restRotation, read.restRotation))
      setField(doc, LwsField::BoneRestDirection, "BoneRestDirection", numbers(now.restRotation));
    if (now.restLength != read.restLength)
      setField(doc, LwsField::BoneRestLength, "BoneRestLength", lwsNumber(now.restLength));
    if (now.weightMap != read.weightMap)
      setField(doc, LwsField::BoneWeightMapName, "BoneWeightMapName",
               now.weightMap ? std::optional<std::string>(checkedName(*now.weightMap))
                             : std::nullopt);
    if (now.strength != read.strength)
      setField(doc, LwsField::BoneStrength, "BoneStrength", lwsNumber(now.strength));
    static const char *const kControllers[3] = {"HController", "PController", "BController"};
    for (std::size_t c = 0; c < 3; ++c)
      if (now.controllers[c] != read.controllers[c])
        setField(doc, static_cast<LwsField>(static_cast<std::size_t>(LwsField::HController) + c),
                 kControllers[c], std::to_string(now.controllers[c]));
    editParent(doc);
    editGoal(doc, now);
    if (now.fullTimeIK != read.fullTimeIK)
      setField(doc, LwsField::FullTimeIK, "FullTimeIK", now.fullTimeIK ? "1" : "0");
  }

  void editGoal(const LwsItem &doc, const Item &now) {
    const std::size_t line = doc.line(LwsField::GoalObject);
    if (now.goal == kNoItem) {
      const bool none =
          line == kNoLine || lws::whole(lws::lineWords(doc_.lineText(line)).rest) == 0;
      if (!none)
        setField(doc, LwsField::GoalObject, "GoalObject", std::nullopt);
      return;
    }
    const std::string number = BlockWriter::goalNumber(scene_, doc.handle);
    if (line == kNoLine ||
        lws::whole(lws::lineWords(doc_.lineText(line)).rest) != lws::whole(number))
      setField(doc, LwsField::GoalObject, "GoalObject", number);
  }

  void retarget(std::size_t line, Handle target) {
    if (!scene_.items[static_cast<std::size_t>(target)].alive) {
      dropped_[line] = true; // its target is gone, as when Layout deletes an item
      return;
    }
    const ItemId id = scene_.idOf(target);
    if (idOnLine(line) != id)
      replace(line, indentOf(line) + "TargetItem " + hexId(id));
  }

  // ------------------------------------------------------------ added items

  bool added(Handle h) const {
    return static_cast<std::size_t>(h) >= doc_.itemOfHandle.size() ||
           doc_.itemOfHandle[static_cast<std::size_t>(h)] < 0;
  }

  // New bones go at the end of their object's bones, before its shadow options.
  void addBones() {
    for (const LwsItem &doc : doc_.items) {
      if (doc.kind != LwsKind::Object && doc.kind != LwsKind::Null)
        continue;
      BlockWriter block(scene_, doc_.newline);
      for (const Handle b : scene_.items[static_cast<std::size_t>(doc.handle)].bones)
        if (scene_.items[static_cast<std::size_t>(b)].alive && added(b))
          block.bone(b);
      before_[doc.tailAt] += block.take();
    }
  }

  // New objects (goal nulls) go after the last object, before the scene's settings.
  void addObjects() {
    std::size_t at = kNoLine;
    for (const LwsItem &doc : doc_.items)
      if (doc.kind == LwsKind::Object || doc.kind == LwsKind::Null)
        at = doc.end;
    const bool afterObject = at != kNoLine;
    if (!afterObject) {
      at = doc_.lines.size();
      for (const LwsItem &doc : doc_.items)
        if (doc.kind == LwsKind::Light || doc.kind == LwsKind::Camera) {
          at = doc.first;
          break;
        }
    }
    BlockWriter block(scene_, doc_.newline);
    for (const Handle o : scene_.objects) {
      if (!added(o))
        continue;
      if (afterObject)
        block.line("");
      const Item &object = scene_.items[static_cast<std::size_t>(o)];
      if (object.mesh)
        block.object(o, loadLine(object, ""));
      else
        block.null(o);
      if (!afterObject)
        block.line("");
    }
    before_[at] += block.take();
  }

  void refuseAddedLightsAndCameras() const {
    for (const auto *list : {&scene_.lights, &scene_.cameras})
      for (const Handle h : *list)
        if (added(h))
          throw LwsWriteError(doc_.path + ": lights and cameras added to a scene read from a "
                                          "file cannot be written into it");
  }

  // ------------------------------------------------------------ the text

  std::string emit() const {
    // Room for all of it at once: the file, everything inserted and every replacement.
    std::size_t room = doc_.text.size();
    for (const auto &[line, text] : before_)
      room += text.size() + doc_.newline.size();
    for (const std::string &text : texts_)
      room += text.size();
    std::string out;
    out.reserve(room);
    // What goes before each line, in line order: visited as the lines are.
    auto next = before_.begin();
    const auto chunk = [&](std::size_t line) {
      while (next != before_.end() && next->first < line)
        ++next;
      if (next == before_.end() || next->first != line || next->second.empty())
        return;
      // A last line without an ending gets one before what follows it.
      if (line == doc_.lines.size() && line > 0 && doc_.lines[line - 1].ending == 0 &&
          !dropped_[line - 1])
        out += doc_.newline;
      out += next->second;
    };
    const std::size_t count = doc_.lines.size();
    for (std::size_t i = 0; i < count;) {
      chunk(i);
      if (dropped_[i]) {
        ++i;
        continue;
      }
      const LwsLine &line = doc_.lines[i];
      if (replaced_[i] >= 0) {
        out += texts_[static_cast<std::size_t>(replaced_[i])];
        out.append(doc_.text, line.begin + line.length, line.ending);
        ++i;
        continue;
      }
      // The lines from here that stand as read, up to the next one with something before it,
      // go out as one piece of the file's text.
      auto after = next;
      while (after != before_.end() && (after->first <= i || after->second.empty()))
        ++after;
      const std::size_t stop = after == before_.end() ? count : std::min(after->first, count);
      std::size_t j = i + 1;
      while (j < stop && !dropped_[j] && replaced_[j] < 0)
        ++j;
      const LwsLine &last = doc_.lines[j - 1];
      out.append(doc_.text, line.begin, last.begin + last.length + last.ending - line.begin);
      i = j;
    }
    chunk(count);
    return out;
  }

public:
  // "LoadObjectLayer L PATH" for an object with a mesh, from the file it was read from.
  static std::string loadLine(const Item &object, const std::string &contentDir) {
    if (!object.source)
      throw LwsWriteError("the object \"" + escapeBytes(object.name, Escape::Controls) +
                          "\" has a mesh but no object file to load it from");
    std::string path = object.source->path;
    if (!contentDir.empty()) {
      namespace fs = std::filesystem;
      std::error_code ec;
      const fs::path file = fs::weakly_canonical(fs::absolute(path, ec), ec);
      const fs::path content = fs::weakly_canonical(fs::absolute(contentDir, ec), ec);
      const fs::path relative = file.lexically_relative(content);
      path = (relative.empty() ? file : relative).generic_string();
    }
    return "LoadObjectLayer " + std::to_string(object.source->layer + 1) + " " + checkedName(path);
  }

private:
  const LwsDocument &doc_;
  const Scene &scene_;
  std::vector<std::int32_t> replaced_; // per line: index into texts_, or -1
  std::vector<std::string> texts_;
  std::vector<bool> dropped_;
  std::map<std::size_t, std::string> before_; // lines inserted before a line (or at the end)
};

} // namespace

std::string writeLwsOver(const LwsDocument &document, const Scene &scene) {
  return OverWriter(document, scene).write();
}

std::string writeNewLws(const Scene &scene, const std::string &contentDir) {
  // A scene without a light or a camera gets those of a new Layout scene.
  Scene defaults;
  const Handle light = defaults.addLight("Light");
  defaults.items[static_cast<std::size_t>(light)].position = {-2, 2, -2};
  defaults.items[static_cast<std::size_t>(light)].rotation = {45, 35, 0};
  const Handle camera = defaults.addCamera("Camera");
  defaults.items[static_cast<std::size_t>(camera)].position = {0, 0, -5};
  const Scene &lights = scene.lights.empty() ? defaults : scene;
  const Scene &cameras = scene.cameras.empty() ? defaults : scene;

  BlockWriter block(scene, "\r\n");
  for (const char *line :
       {"LWSC", "3", "", "FirstFrame 1", "LastFrame 60", "FrameStep 1", "PreviewFirstFrame 0",
        "PreviewLastFrame 60", "PreviewFrameStep 1", "CurrentFrame 0", "FramesPerSecond 30", ""})
    block.line(line);
  for (const Handle o : scene.objects) {
    const Item &object = scene.items[static_cast<std::size_t>(o)];
    if (object.mesh)
      block.object(o, OverWriter::loadLine(object, contentDir));
    else
      block.null(o);
    block.line("");
  }
  block.line("AmbientColor 1 1 1");
  block.line("AmbientIntensity 0.25");
  block.line("");
  BlockWriter lightBlocks(lights, "\r\n");
  for (const Handle h : lights.lights) {
    lightBlocks.light(h);
    lightBlocks.line("");
  }
  BlockWriter cameraBlocks(cameras, "\r\n");
  for (const Handle h : cameras.cameras) {
    if (h != cameras.cameras.front())
      cameraBlocks.line("");
    cameraBlocks.camera(h);
  }
  return block.take() + lightBlocks.take() + cameraBlocks.take();
}

} // namespace standin
