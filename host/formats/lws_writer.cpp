// Writing Layout scene files: over the file a scene was read from, changing only what the
// run changed, or as a whole new scene.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/formats/lws.h"
#include "host/formats/lws_fields.h"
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

std::string motionKeyword(LwsKind kind) {
  switch (kind) {
  case LwsKind::Bone:
    return "BoneMotion";
  case LwsKind::Light:
    return "LightMotion";
  case LwsKind::Camera:
    return "CameraMotion";
  default:
    return "ObjectMotion";
  }
}

// " ID" after an item line's keyword in version 4 and later.
std::string idPart(LwsForm form, ItemId id) {
  return form == LwsForm::Version4 ? " " + hexId(id) : "";
}

// "keyword text", checking a name's text.
std::string fieldLine(const LwsFieldRow &row, const std::string &text) {
  return std::string(row.keyword) + " " + (row.name ? checkedName(text) : text);
}

// The blocks of items that Layout writes, line by line from the table of fields, ending each
// line with `newline`.
class BlockWriter {
public:
  BlockWriter(const Scene &scene, std::string newline, LwsForm form,
              const std::vector<ItemId> *ids = nullptr)
      : scene_(scene), newline_(std::move(newline)), form_(form), ids_(ids) {}

  std::string take() { return std::move(out_); }
  void line(std::string_view text) {
    out_ += text;
    out_ += newline_;
  }

  void motion(const std::string &keyword, const Item &item, std::size_t channels) {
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
    if (form_ == LwsForm::Version3)
      line("");
  }

  ItemId idOf(Handle h) const {
    return ids_ != nullptr ? (*ids_)[static_cast<std::size_t>(h)] : scene_.idOf(h);
  }

  // The item line, then each line of the table that the form writes for the kind, in order.
  void block(Handle h, LwsKind kind, const std::string &first) {
    const Item &item = scene_.items[static_cast<std::size_t>(h)];
    const LwsPrint print{scene_, h, item, form_, ids_};
    line(first);
    for (const LwsFieldId f : lwsOrder(kind, form_)) {
      const LwsFieldRow &row = lwsRow(f);
      if (row.when != nullptr && !row.when(item))
        continue;
      switch (row.what) {
      case LwsRowKind::Motion:
        motion(motionKeyword(kind), item, kind == LwsKind::Camera ? 6 : 9);
        break;
      case LwsRowKind::Bones:
        for (const Handle b : item.bones)
          if (scene_.items[static_cast<std::size_t>(b)].alive)
            bone(b);
        break;
      case LwsRowKind::Blank:
        line("");
        break;
      case LwsRowKind::Kept:
        if (const std::optional<std::string_view> text = keptText(kind, f))
          line(text->empty() ? std::string(row.keyword)
                             : std::string(row.keyword) + " " + std::string(*text));
        break;
      case LwsRowKind::Value:
      case LwsRowKind::Link:
        if (row.print != nullptr)
          if (const LwsText text = row.print(print))
            line(fieldLine(row, *text));
        break;
      }
    }
  }

  // A block of the kind in the file read: the best model of what that Layout writes. Its
  // settings that every new block carries (rows with a text of their own; not the item's own
  // pivot, limits or locks) are copied into new blocks of the kind, and those it lacks are
  // left out (but for those written only when an item needs them).
  void setModel(LwsKind kind, const LwsDocument &doc, const LwsItem &model) {
    std::vector<std::pair<LwsFieldId, std::string_view>> &lines =
        models_[static_cast<std::size_t>(kind)].emplace();
    for (const auto &[f, at] : model.fields)
      if (lwsRow(f).what == LwsRowKind::Kept && lwsRow(f).fixed)
        lines.emplace_back(f, lws::lineWords(doc.lineText(at)).rest);
  }

  std::optional<std::string_view> keptText(LwsKind kind, LwsFieldId f) const {
    const LwsFieldRow &row = lwsRow(f);
    const auto &model = models_[static_cast<std::size_t>(kind)];
    if (!model)
      return row.fixed;
    for (const auto &[g, text] : *model)
      if (g == f)
        return text;
    return row.when != nullptr ? row.fixed : std::nullopt;
  }

  void bone(Handle h) { block(h, LwsKind::Bone, "AddBone" + idPart(form_, idOf(h))); }
  void object(Handle h, const std::string &loadLine) { block(h, LwsKind::Object, loadLine); }
  void null(Handle h) {
    block(h, LwsKind::Null,
          "AddNullObject" + idPart(form_, idOf(h)) + " " +
              checkedName(scene_.items[static_cast<std::size_t>(h)].name));
  }
  void light(Handle h) { block(h, LwsKind::Light, "AddLight" + idPart(form_, idOf(h))); }
  void camera(Handle h) { block(h, LwsKind::Camera, "AddCamera" + idPart(form_, idOf(h))); }

  // "LoadObjectLayer L [ID] PATH" for an object with a mesh, from the file it was read from.
  std::string loadLine(Handle h, const std::string &contentDir) const {
    const Item &object = scene_.items[static_cast<std::size_t>(h)];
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
    return "LoadObjectLayer " + std::to_string(object.source->layer + 1) + idPart(form_, idOf(h)) +
           " " + checkedName(path);
  }

private:
  const Scene &scene_;
  std::string newline_;
  LwsForm form_;
  const std::vector<ItemId> *ids_;
  std::array<std::optional<std::vector<std::pair<LwsFieldId, std::string_view>>>, 5> models_;
  std::string out_;
};

// ---------------------------------------------------------------- writing over a document

class OverWriter {
public:
  OverWriter(const LwsDocument &doc, const Scene &scene)
      : doc_(doc), scene_(scene), form_(doc.form), replaced_(doc.lineCount(), -1),
        dropped_(doc.lineCount(), false) {}

  void write(const LwsSink &sink) {
    if (scene_.items.size() < doc_.itemOfHandle.size())
      throw LwsWriteError(doc_.path + ": the scene holds fewer items than the file it was read "
                                      "from");
    if (form_ == LwsForm::Version4)
      assignIds();
    for (const LwsItem &item : doc_.items)
      edit(item);
    for (const auto &[line, target] : doc_.targets)
      retarget(line, target);
    addBones();
    addObjects();
    refuseAddedLightsAndCameras();
    emit(sink);
  }

private:
  const std::vector<ItemId> *ids() const { return form_ == LwsForm::Version4 ? &ids_ : nullptr; }
  ItemId idOf(Handle h) const {
    return form_ == LwsForm::Version4 ? ids_[static_cast<std::size_t>(h)] : scene_.idOf(h);
  }
  // Version 4 and later: new blocks modelled on the first block of their kind in the file.
  BlockWriter blockWriter() {
    BlockWriter block(scene_, doc_.newline, form_, ids());
    if (form_ != LwsForm::Version4)
      return block;
    if (!models_) {
      models_.emplace();
      models_->fill(nullptr);
      for (const LwsItem &item : doc_.items)
        if ((*models_)[static_cast<std::size_t>(item.kind)] == nullptr)
          (*models_)[static_cast<std::size_t>(item.kind)] = &item;
    }
    for (std::size_t kind = 0; kind < 5; ++kind)
      if (const LwsItem *model = (*models_)[kind])
        block.setModel(static_cast<LwsKind>(kind), doc_, *model);
    return block;
  }

  // Version 4 and later: every item read keeps its ID; each new one gets an ID that no item
  // read had (a bone's low 16 bits those of its object).
  void assignIds() {
    ids_.assign(scene_.items.size(), 0);
    std::unordered_set<ItemId> used;
    for (const LwsItem &item : doc_.items) {
      ids_[static_cast<std::size_t>(item.handle)] = item.id;
      used.insert(item.id);
    }
    ItemId nextObject = 0x10000000u;
    for (const Handle o : scene_.objects) {
      if (!added(o))
        continue;
      while (used.count(nextObject) != 0)
        ++nextObject;
      if (nextObject > 0x1FFFFFFFu)
        throw LwsWriteError(doc_.path + ": no object ID is left for a new object");
      ids_[static_cast<std::size_t>(o)] = nextObject;
      used.insert(nextObject++);
    }
    std::unordered_map<ItemId, ItemId> nextBone; // by an object's low 16 bits
    for (const Handle o : scene_.objects) {
      const ItemId low = ids_[static_cast<std::size_t>(o)] & 0xFFFFu;
      for (const Handle b : scene_.items[static_cast<std::size_t>(o)].bones) {
        if (!added(b) || !scene_.items[static_cast<std::size_t>(b)].alive)
          continue;
        ItemId &n = nextBone[low];
        while (n < static_cast<ItemId>(kMaxBonesPerObject) &&
               used.count(0x40000000u | n << 16 | low) != 0)
          ++n;
        if (n >= static_cast<ItemId>(kMaxBonesPerObject))
          throw LwsWriteError(
              doc_.path + ": no bone ID is left for a new bone of object \"" +
              escapeBytes(scene_.items[static_cast<std::size_t>(o)].name, Escape::Controls) + "\"");
        const ItemId id = 0x40000000u | n << 16 | low;
        ids_[static_cast<std::size_t>(b)] = id;
        used.insert(id);
      }
    }
  }

  // ------------------------------------------------------------ edits

  void replace(std::size_t line, std::string_view text) {
    replaced_[line] = static_cast<std::int32_t>(texts_.size());
    texts_.emplace_back(static_cast<std::uint32_t>(textsOf_.size()),
                        static_cast<std::uint32_t>(text.size()));
    textsOf_ += text;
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

  // The line after which a missing field goes: after the nearest line before it in Layout's
  // order that the block has.
  std::size_t insertionPoint(const LwsItem &item, LwsFieldId field) const {
    const std::span<const LwsFieldId> order = lwsOrder(item.kind, form_);
    auto at = std::find(order.begin(), order.end(), field);
    while (at != order.begin()) {
      --at;
      const LwsFieldRow &row = lwsRow(*at);
      if (row.what == LwsRowKind::Motion) {
        if (item.motionEnd != kNoLine)
          return item.motionEnd;
      } else if (const std::size_t line = item.line(*at); line != kNoLine) {
        return line + 1;
      }
    }
    return item.first + 1;
  }

  // Sets a field's line to "keyword value", or takes it out (no value).
  void setField(const LwsItem &item, LwsFieldId field, const LwsText &value) {
    const std::size_t line = item.line(field);
    for (const auto &[f, at] : item.fields)
      if (f == field && at != line)
        dropped_[at] = true;
    if (!value) {
      if (line != kNoLine)
        dropped_[line] = true;
      return;
    }
    const std::string text = fieldLine(lwsRow(field), *value);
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
    Item read;
    read.type = now.type;
    lwsRestore(doc.read, read);
    if (doc.kind == LwsKind::Null && now.name != read.name)
      replace(doc.first, indentOf(doc.first) + "AddNullObject" + idPart(form_, doc.id) + " " +
                             checkedName(now.name));
    for (std::size_t c = 0; c < 6; ++c) {
      const double was =
          c < 3 ? lws::component(read.position, c) : lws::component(read.rotation, c - 3);
      const double is =
          c < 3 ? lws::component(now.position, c) : lws::component(now.rotation, c - 3);
      if (was != is)
        setChannel(doc, c, lwsNumber(channelValue(now, c)));
    }
    // In Layout's order, so that lines added at one place stand in that order; then the
    // values that the form has no place for.
    const LwsPrint before{scene_, doc.handle, read, form_, ids()};
    const LwsPrint after{scene_, doc.handle, now, form_, ids()};
    const auto field = [&](LwsFieldId f) {
      const LwsFieldRow &row = lwsRow(f);
      if (row.what == LwsRowKind::Value) {
        if (row.same != nullptr && row.same(read, now))
          return;
        const LwsText is = row.print(after);
        if (row.print(before) != is)
          setField(doc, f, is);
      } else if (row.what == LwsRowKind::Link && row.link == LwsLink::Parent) {
        editParent(doc, f);
      } else if (row.what == LwsRowKind::Link && row.link == LwsLink::Goal &&
                 doc.kind == LwsKind::Bone) {
        editGoal(doc, now, f);
      }
    };
    const std::span<const LwsFieldId> order = lwsOrder(doc.kind, form_);
    for (const LwsFieldId f : order)
      field(f);
    for (const LwsFieldId f : lwsUnplaced(doc.kind, form_))
      field(f);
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

  // The item's parent, by its ID; for a bone its object when it has no bone parent.
  // A missing line means no parent, or for a bone its object: written only when that changed.
  void editParent(const LwsItem &doc, LwsFieldId field) {
    const Handle parent = scene_.effectiveParent(doc.handle);
    const std::size_t line = doc.line(field);
    if (parent == kNoItem) {
      setField(doc, field, std::nullopt);
      return;
    }
    // No line: read as no parent, which for a bone is its object.
    if (line == kNoLine && parent == scene_.items[static_cast<std::size_t>(doc.handle)].object)
      return;
    const ItemId id = idOf(parent);
    if (line == kNoLine || idOnLine(line) != id)
      setField(doc, field, hexId(id));
  }

  // The goal as the line names it: an object's number from 1 in version 3, an ID later.
  std::optional<std::int64_t> goalOnLine(std::size_t line) const {
    const std::string_view rest = lws::lineWords(doc_.lineText(line)).rest;
    if (form_ == LwsForm::Version3)
      return lws::whole(rest);
    const std::optional<std::uint32_t> id = idOnLine(line); // as the reader takes it
    return id ? std::optional<std::int64_t>(*id) : std::nullopt;
  }

  void editGoal(const LwsItem &doc, const Item &now, LwsFieldId field) {
    const std::size_t line = doc.line(field);
    if (now.goal == kNoItem) {
      if (line != kNoLine && goalOnLine(line) != 0)
        setField(doc, field, std::nullopt);
      return;
    }
    const std::string text = *lwsRow(field).print({scene_, doc.handle, now, form_, ids()});
    const std::int64_t goal = form_ == LwsForm::Version3 ? *lws::whole(text) : idOf(now.goal);
    if (line == kNoLine || goalOnLine(line) != goal)
      setField(doc, field, text);
  }

  void retarget(std::size_t line, Handle target) {
    if (!scene_.items[static_cast<std::size_t>(target)].alive) {
      dropped_[line] = true; // its target is gone, as when Layout deletes an item
      return;
    }
    const ItemId id = idOf(target);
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
      BlockWriter block = blockWriter();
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
      at = doc_.lineCount();
      for (const LwsItem &doc : doc_.items)
        if (doc.kind == LwsKind::Light || doc.kind == LwsKind::Camera) {
          at = doc.first;
          break;
        }
    }
    BlockWriter block = blockWriter();
    for (const Handle o : scene_.objects) {
      if (!added(o))
        continue;
      if (afterObject)
        block.line("");
      if (scene_.items[static_cast<std::size_t>(o)].mesh)
        block.object(o, block.loadLine(o, ""));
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

  // The text in pieces, in order: the file's own lines go out as they stand in it.
  void emit(const LwsSink &out) const {
    const std::string_view text = doc_.text, replacing = textsOf_;
    // What goes before each line, in line order: visited as the lines are.
    auto next = before_.begin();
    const auto chunk = [&](std::size_t line) {
      while (next != before_.end() && next->first < line)
        ++next;
      if (next == before_.end() || next->first != line || next->second.empty())
        return;
      // A last line without an ending gets one before what follows it.
      if (line == doc_.lineCount() && line > 0 && doc_.lineEnding(line - 1) == 0 &&
          !dropped_[line - 1])
        out(doc_.newline);
      out(next->second);
    };
    const std::size_t count = doc_.lineCount();
    for (std::size_t i = 0; i < count;) {
      chunk(i);
      if (dropped_[i]) {
        ++i;
        continue;
      }
      if (replaced_[i] >= 0) {
        const auto [at, length] = texts_[static_cast<std::size_t>(replaced_[i])];
        out(replacing.substr(at, length));
        if (const std::size_t ending = doc_.lineEnding(i); ending > 0)
          out(text.substr(doc_.lineEnd(i) - ending, ending));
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
      out(text.substr(doc_.lineBegin(i), doc_.lineEnd(j - 1) - doc_.lineBegin(i)));
      i = j;
    }
    chunk(count);
  }

  const LwsDocument &doc_;
  const Scene &scene_;
  LwsForm form_;
  std::vector<ItemId> ids_; // version 4 and later: the ID written for each handle
  std::optional<std::array<const LwsItem *, 5>> models_; // by kind: the first block of each
  std::vector<std::int32_t> replaced_;                   // per line: index into texts_, or -1
  // The replacing lines' texts one after another, and where each stands in them: one block
  // for them all rather than one each.
  std::string textsOf_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> texts_;
  std::vector<bool> dropped_;
  std::map<std::size_t, std::string> before_; // lines inserted before a line (or at the end)
};

// The header of a new scene as Layout saves one of the version.
const std::vector<const char *> &header(int version) {
  static const std::vector<const char *> v3 = {"LWSC",
                                               "3",
                                               "",
                                               "FirstFrame 1",
                                               "LastFrame 60",
                                               "FrameStep 1",
                                               "PreviewFirstFrame 0",
                                               "PreviewLastFrame 60",
                                               "PreviewFrameStep 1",
                                               "CurrentFrame 0",
                                               "FramesPerSecond 30",
                                               ""};
  static const std::vector<const char *> v5 = {"LWSC",
                                               "5",
                                               "",
                                               "RenderRangeType 0",
                                               "FirstFrame 1",
                                               "LastFrame 60",
                                               "FrameStep 1",
                                               "RenderRangeObject 0",
                                               "RenderRangeArbitrary 1-60",
                                               "PreviewFirstFrame 0",
                                               "PreviewLastFrame 60",
                                               "PreviewFrameStep 1",
                                               "CurrentFrame 0",
                                               "FramesPerSecond 30",
                                               "ChangeScene 0",
                                               ""};
  return version == 3 ? v3 : v5;
}

} // namespace

void writeLwsOver(const LwsDocument &document, const Scene &scene, const LwsSink &sink) {
  OverWriter(document, scene).write(sink);
}

std::string writeLwsOver(const LwsDocument &document, const Scene &scene) {
  std::string out;
  out.reserve(document.text.size());
  writeLwsOver(document, scene, [&out](std::string_view piece) { out += piece; });
  return out;
}

std::string writeNewLws(const Scene &scene, const std::string &contentDir, int version) {
  if (version != 3 && version != 5)
    throw LwsWriteError("a new scene is written as version 3 or 5, not " + std::to_string(version));
  const LwsForm form = lwsForm(version);
  // A scene without a light or a camera gets those of a new Layout scene.
  Scene defaults;
  const Handle light = defaults.addLight("Light");
  defaults.items[static_cast<std::size_t>(light)].position = {-2, 2, -2};
  defaults.items[static_cast<std::size_t>(light)].rotation = {45, 35, 0};
  const Handle camera = defaults.addCamera("Camera");
  defaults.items[static_cast<std::size_t>(camera)].position = {0, 0, -5};
  const Scene &lights = scene.lights.empty() ? defaults : scene;
  const Scene &cameras = scene.cameras.empty() ? defaults : scene;

  BlockWriter block(scene, "\r\n", form);
  for (const char *line : header(version))
    block.line(line);
  for (const Handle o : scene.objects) {
    const Item &object = scene.items[static_cast<std::size_t>(o)];
    if (object.mesh)
      block.object(o, block.loadLine(o, contentDir));
    else
      block.null(o);
    block.line("");
  }
  block.line("AmbientColor 1 1 1");
  block.line("AmbientIntensity 0.25");
  block.line("");
  BlockWriter lightBlocks(lights, "\r\n", form);
  for (const Handle h : lights.lights) {
    lightBlocks.light(h);
    lightBlocks.line("");
  }
  BlockWriter cameraBlocks(cameras, "\r\n", form);
  for (const Handle h : cameras.cameras) {
    if (h != cameras.cameras.front())
      cameraBlocks.line("");
    cameraBlocks.camera(h);
  }
  return block.take() + lightBlocks.take() + cameraBlocks.take();
}

} // namespace standin
