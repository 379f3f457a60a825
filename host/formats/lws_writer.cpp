// Writing Layout scene files: over the file a scene was read from, changing only what the
// run changed, or as a whole new scene.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <iterator>
#include <memory>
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
#include "host/formats/parts.h"
#include "host/model/text.h"

namespace standin {

namespace {

// lwsNumber's text added to out, without a string of its own.
void appendNumber(std::string &out, double value) {
  if (!lwsWritableNumber(value))
    throw LwsWriteError("a number that is not finite cannot be written to a scene file");
  if (value == 0.0) {
    out += '0'; // and never "-0"
    return;
  }
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

} // namespace

std::string lwsNumber(double value) {
  std::string text;
  appendNumber(text, value);
  return text;
}

namespace {

constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// A name a scene file cannot carry, and why.
std::string nameRefusal(const std::string &name) {
  return "the name \"" + escapeBytes(name, Escape::Controls) +
         "\" holds a line break, which a scene file cannot carry";
}
void checkName(const std::string &name) {
  if (!lwsWritableName(name))
    throw LwsWriteError(nameRefusal(name));
}

// The value at frame 0 of a motion channel: position in metres, rotation in radians.
double channelValue(const Item &item, std::size_t channel) {
  if (channel < 3)
    return lws::component(item.position, channel);
  if (channel < 6)
    return lws::component(item.rotation, channel - 3) * kRadiansPerDegree;
  return 1.0; // scale
}

// The path an object's item line loads it by: its file's, relative to the content directory
// when one is given.
std::string objectPath(const Item::Source &source, const std::string &contentDir) {
  if (contentDir.empty())
    return source.path;
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path file = fs::weakly_canonical(fs::absolute(source.path, ec), ec);
  const fs::path content = fs::weakly_canonical(fs::absolute(contentDir, ec), ec);
  const fs::path relative = file.lexically_relative(content);
  return (relative.empty() ? file : relative).generic_string();
}

// What the item line of the row cannot carry for the item (empty: nothing): an object with a
// mesh but no file to load it from, a name or path with a line break.
std::string itemLineRefusal(const LwsPrint &p, const LwsFieldRow &row,
                            const std::string &contentDir) {
  for (const LwsWord word : row.wordsOf(p.form)) {
    const bool loads = word == LwsWord::Layer || word == LwsWord::Path;
    if (loads && !p.item.source)
      return "the object \"" + escapeBytes(p.item.name, Escape::Controls) +
             "\" has a mesh but no object file to load it from";
    const std::string *name = word == LwsWord::Name ? &p.item.name : nullptr;
    std::string path;
    if (word == LwsWord::Path)
      name = &(path = objectPath(*p.item.source, contentDir));
    if (name != nullptr && !lwsWritableName(*name))
      return nameRefusal(*name);
  }
  return {};
}

// The item line of the row for the item, in the form: its keyword, then its words.
std::string itemLine(const LwsPrint &p, const LwsFieldRow &row, const std::string &contentDir) {
  if (std::string refusal = itemLineRefusal(p, row, contentDir); !refusal.empty())
    throw LwsWriteError(refusal);
  std::string text(row.keyword);
  for (const LwsWord word : row.wordsOf(p.form)) {
    if (word == LwsWord::None)
      continue;
    text += ' ';
    switch (word) {
    case LwsWord::None:
      break;
    case LwsWord::Layer:
      text += std::to_string(p.item.source->layer + 1);
      break;
    case LwsWord::Id:
      text += hexId(p.idOf(p.handle));
      break;
    case LwsWord::Path:
      text += objectPath(*p.item.source, contentDir);
      break;
    case LwsWord::Name:
      text += p.item.name;
      break;
    }
  }
  return text;
}

// The kind of block a new item is written as.
LwsKind newKind(const Item &item) {
  switch (item.type) {
  case ItemType::Bone:
    return LwsKind::Bone;
  case ItemType::Light:
    return LwsKind::Light;
  case ItemType::Camera:
    return LwsKind::Camera;
  case ItemType::Object:
    break;
  }
  return item.mesh ? LwsKind::Object : LwsKind::Null;
}

// The blocks of items that Layout writes, line by line from the table of fields, ending each
// line with `newline`.
class BlockWriter {
public:
  // contentDir: objects are loaded by paths relative to it (none: as their files are named).
  BlockWriter(const Scene &scene, std::string newline, LwsForm form,
              const std::vector<ItemId> *ids = nullptr, std::string contentDir = {})
      : scene_(scene), newline_(std::move(newline)), form_(form), ids_(ids),
        contentDir_(std::move(contentDir)) {}

  std::string take() { return std::move(out_); }
  std::string_view text() const { return out_; }
  void clear() { out_.clear(); }
  // Room for `more` blocks like the `written` ones so far (with some to spare), so that the
  // text of many new blocks is not copied again each time it outgrows its room.
  void reserveLike(std::size_t written, std::size_t more) {
    if (written > 0 && more > 0)
      out_.reserve(out_.size() + out_.size() / written * more * 3 / 2);
  }
  void line(std::string_view text) {
    out_ += text;
    out_ += newline_;
  }

  // The motion of the row's kind (kLwsMotion), each channel's one key its value at frame 0.
  void motion(const LwsFieldRow &row, const Item &item) {
    const auto digit = [](std::size_t n) { return static_cast<char>('0' + n); };
    line(row.keyword);
    out_ += kLwsMotion.channels;
    out_ += ' ';
    out_ += digit(row.channels);
    out_ += newline_;
    for (std::size_t c = 0; c < row.channels; ++c) {
      out_ += kLwsMotion.channel;
      out_ += ' ';
      out_ += digit(c);
      out_ += newline_;
      line(kLwsMotion.open);
      out_ += kLwsMotion.indent;
      line("1");
      out_ += kLwsMotion.indent;
      out_ += kLwsMotion.key;
      out_ += ' ';
      appendNumber(out_, channelValue(item, c));
      out_ += kLwsMotion.newKey;
      out_ += newline_;
      out_ += kLwsMotion.indent;
      line(kLwsMotion.behaviors);
      line(kLwsMotion.close);
    }
  }

  ItemId idOf(Handle h) const {
    return ids_ != nullptr ? (*ids_)[static_cast<std::size_t>(h)] : scene_.idOf(h);
  }

  // The item's block as the kind's: each line of the table that the form writes for the
  // kind, in order, from its item line on.
  void block(Handle h, LwsKind kind) {
    const Item &item = scene_.items[static_cast<std::size_t>(h)];
    const LwsPrint print{scene_, h, item, form_, ids_};
    for (const LwsFieldId f : lwsOrder(kind, form_)) {
      const LwsFieldRow &row = lwsRow(f);
      if (row.when != nullptr && !row.when(item))
        continue;
      switch (row.what) {
      case LwsRowKind::Start:
        line(itemLine(print, row, contentDir_));
        break;
      case LwsRowKind::Motion:
        motion(row, item);
        break;
      case LwsRowKind::Channel:
        break; // written by the motion
      case LwsRowKind::Bones:
        for (const Handle b : item.bones)
          if (scene_.items[static_cast<std::size_t>(b)].alive)
            block(b, LwsKind::Bone);
        break;
      case LwsRowKind::Blank:
        line("");
        break;
      case LwsRowKind::Kept:
        if (const std::optional<std::string_view> text = keptText(kind, f)) {
          out_ += row.keyword;
          if (!text->empty()) {
            out_ += ' ';
            out_ += *text;
          }
          out_ += newline_;
          if (!row.closer.empty())
            line(row.closer);
        }
        break;
      case LwsRowKind::Value:
        if (const LwsText text = row.value->print(item))
          keywordLine(row, *text);
        break;
      case LwsRowKind::Link:
        if (row.print != nullptr)
          if (const LwsText text = row.print(print))
            keywordLine(row, *text);
        break;
      }
    }
  }

  // Whether the item's block as the kind's can be written: each of its lines asked whether
  // printing it would refuse the item, as it would refuse it.
  bool writable(Handle h, LwsKind kind) const {
    const Item &item = scene_.items[static_cast<std::size_t>(h)];
    const LwsPrint print{scene_, h, item, form_, ids_};
    for (const LwsFieldId f : lwsOrder(kind, form_)) {
      const LwsFieldRow &row = lwsRow(f);
      if (row.when != nullptr && !row.when(item))
        continue;
      switch (row.what) {
      case LwsRowKind::Start:
        if (!itemLineRefusal(print, row, contentDir_).empty())
          return false;
        break;
      case LwsRowKind::Value:
      case LwsRowKind::Motion:
        if (!row.value->writable(item))
          return false;
        break;
      case LwsRowKind::Link:
        if (row.refusal != nullptr && !row.refusal(print).empty())
          return false;
        break;
      case LwsRowKind::Bones:
        for (const Handle b : item.bones)
          if (scene_.items[static_cast<std::size_t>(b)].alive && !writable(b, LwsKind::Bone))
            return false;
        break;
      case LwsRowKind::Kept:
      case LwsRowKind::Channel:
      case LwsRowKind::Blank:
        break;
      }
    }
    return true;
  }

  // A block of the kind in the file read: the best model of what that Layout writes. Its
  // settings that every new block carries (rows with a text of their own; not the item's own
  // pivot, limits or locks) are copied into new blocks of the kind, and those it lacks are
  // left out (but for those written only when an item needs them).
  void setModel(LwsKind kind, const LwsDocument &doc, const LwsItem &model) {
    std::vector<std::pair<LwsFieldId, std::string_view>> &lines =
        models_[static_cast<std::size_t>(kind)].emplace();
    for (const auto &[f, at] : doc.fieldsOf(model))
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

  // A new item's block, as the kind of item it is.
  void item(Handle h) { block(h, newKind(scene_.items[static_cast<std::size_t>(h)])); }
  bool writable(Handle h) const {
    return writable(h, newKind(scene_.items[static_cast<std::size_t>(h)]));
  }

private:
  // "KEYWORD TEXT" of a value or a link.
  void keywordLine(const LwsFieldRow &row, const std::string &text) {
    if (row.value != nullptr && row.value->name)
      checkName(text);
    out_ += row.keyword;
    out_ += ' ';
    out_ += text;
    out_ += newline_;
  }

  const Scene &scene_;
  std::string newline_;
  LwsForm form_;
  const std::vector<ItemId> *ids_;
  std::string contentDir_;
  std::array<std::optional<std::vector<std::pair<LwsFieldId, std::string_view>>>, kLwsKinds>
      models_;
  std::string out_;
};

// ---------------------------------------------------------------- writing over a document

// A flag for each line of a file, and a quick way to the next line whose flag is set.
class LineFlags {
public:
  explicit LineFlags(std::size_t lines) : words_((lines + 63) / 64, 0) {}

  class Flag {
  public:
    Flag(std::uint64_t &word, std::uint64_t bit) : word_(word), bit_(bit) {}
    Flag &operator=(bool set) {
      word_ = set ? word_ | bit_ : word_ & ~bit_;
      return *this;
    }
    operator bool() const { return (word_ & bit_) != 0; }

  private:
    std::uint64_t &word_;
    std::uint64_t bit_;
  };
  Flag operator[](std::size_t line) { return {words_[line / 64], std::uint64_t{1} << (line % 64)}; }

  // Every flag set in other set here too.
  void add(const LineFlags &other) {
    for (std::size_t w = 0; w < words_.size(); ++w)
      words_[w] |= other.words_[w];
  }

  // The first line in [from, stop) whose flag is set, or stop.
  std::size_t next(std::size_t from, std::size_t stop) const {
    for (std::size_t at = from; at < stop; at = (at / 64 + 1) * 64)
      if (const std::uint64_t word = words_[at / 64] >> (at % 64); word != 0)
        return std::min(stop, at + static_cast<std::size_t>(std::countr_zero(word)));
    return stop;
  }

private:
  std::vector<std::uint64_t> words_;
};

// The places of a kind's fields in Layout's order of its block (see OverWriter::placesOf).
// Outside the writer, which holds them in optionals: a class's own nested type is not yet
// complete enough there for every compiler.
struct Places {
  std::array<std::uint16_t, 256> target{}, line{};
  std::vector<std::uint16_t> motion;
};

// What the writer puts before a line: new lines, a piece of its one text of them, or a new
// block, whole.
inline constexpr std::uint32_t kInsertedLines = 0xFFFFFFFF;
struct Insertion {
  std::uint32_t line;
  std::uint32_t block; // the block's index, or kInsertedLines
  std::size_t at, length;
};

class OverWriter {
public:
  // streamNew: new objects' and nulls' blocks that nothing in them can refuse are made as they
  // are given, not held as text (sizeAtMost leaves them out). parts: as writeLwsOver's.
  OverWriter(const LwsDocument &doc, const Scene &scene, bool streamNew, std::size_t parts)
      : doc_(doc), scene_(scene), form_(doc.form), streamNew_(streamNew), parts_(parts),
        dropped_(doc.lineCount()) {}

  // Every change worked out, and every refusal found, before any text is given.
  void prepare() {
    if (scene_.items.size() < doc_.itemOfHandle.size())
      throw LwsWriteError(doc_.path + ": the scene holds fewer items than the file it was read "
                                      "from");
    if (form_ == LwsForm::Version4)
      assignIds();
    editItems();
    for (const auto &[line, target] : doc_.targets)
      retarget(line, target);
    addBones();
    addObjects();
    refuseAddedLightsAndCameras();
  }

  // No less than the text's size once prepared: the file's, and all that is added to it.
  std::size_t sizeAtMost() const {
    std::size_t size = doc_.text.size() + textsOf_.size() + doc_.newline.size();
    for (const Insertion &insertion : insertions_)
      size += insertion.length;
    return size;
  }

private:
  const std::vector<ItemId> *ids() const { return form_ == LwsForm::Version4 ? idList_ : nullptr; }
  ItemId idOf(Handle h) const {
    return form_ == LwsForm::Version4 ? (*idList_)[static_cast<std::size_t>(h)] : scene_.idOf(h);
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
    for (std::size_t kind = 0; kind < kLwsKinds; ++kind)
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
    ItemId nextObject = kObjectBase;
    for (const Handle o : scene_.objects) {
      if (!added(o))
        continue;
      while (used.count(nextObject) != 0)
        ++nextObject;
      if (nextObject >= kLightBase) // past the objects' IDs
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
               used.count(kBoneBit | n << 16 | low) != 0)
          ++n;
        if (n >= static_cast<ItemId>(kMaxBonesPerObject))
          throw LwsWriteError(
              doc_.path + ": no bone ID is left for a new bone of object \"" +
              escapeBytes(scene_.items[static_cast<std::size_t>(o)].name, Escape::Controls) + "\"");
        const ItemId id = kBoneBit | n << 16 | low;
        ids_[static_cast<std::size_t>(b)] = id;
        used.insert(id);
      }
    }
  }

  // ------------------------------------------------------------ edits in parts

  // Each item's edits are its own: a scene of many items is edited in parts side by side, each
  // part's edits made by a writer of its own and then taken over in item order, so that the
  // text is what editing the items one after another makes. The first refusal in item order
  // is the one given.
  static constexpr std::size_t kItemsPerPart = 2048;

  void editItems() {
    const std::size_t count = doc_.items.size();
    const std::size_t parts = partsFor(count, kItemsPerPart, parts_);
    if (parts < 2) {
      for (const LwsItem &item : doc_.items)
        edit(item);
      return;
    }
    // Part 0 is this writer's own.
    std::vector<std::unique_ptr<OverWriter>> writers(parts);
    for (std::size_t k = 1; k < parts; ++k) {
      writers[k] = std::make_unique<OverWriter>(doc_, scene_, streamNew_, parts_);
      writers[k]->idList_ = idList_;
    }
    runParts(parts, [&](std::size_t k) {
      OverWriter &writer = k == 0 ? *this : *writers[k];
      for (std::size_t i = count * k / parts; i < count * (k + 1) / parts; ++i)
        writer.edit(doc_.items[i]);
    });
    for (std::size_t k = 1; k < parts; ++k)
      absorb(*writers[k]);
  }

  // A part's edits after this writer's own.
  void absorb(OverWriter &part) {
    const auto textsBase = static_cast<std::uint32_t>(texts_.size());
    const auto textsOfBase = static_cast<std::uint32_t>(textsOf_.size());
    textsOf_ += part.textsOf_;
    for (const auto &[at, length] : part.texts_)
      texts_.emplace_back(at + textsOfBase, length);
    for (const auto &[line, text] : part.replaced_)
      replaced_.emplace_back(line, text + textsBase);
    const std::size_t insertedBase = inserted_.size();
    const auto blocksBase = static_cast<std::uint32_t>(blocks_.size());
    inserted_ += part.inserted_;
    for (std::string &block : part.blocks_)
      blocks_.push_back(std::move(block));
    for (Insertion insertion : part.insertions_) {
      if (insertion.block == kInsertedLines)
        insertion.at += insertedBase;
      else
        insertion.block += blocksBase;
      insertions_.push_back(insertion);
    }
    dropped_.add(part.dropped_);
  }

  // ------------------------------------------------------------ edits

  // The line's new text: the parts one after another.
  void replace(std::size_t line, std::initializer_list<std::string_view> parts) {
    const std::size_t at = textsOf_.size();
    for (const std::string_view part : parts)
      textsOf_ += part;
    replaced_.emplace_back(static_cast<std::uint32_t>(line),
                           static_cast<std::uint32_t>(texts_.size()));
    texts_.emplace_back(static_cast<std::uint32_t>(at),
                        static_cast<std::uint32_t>(textsOf_.size() - at));
  }
  void replace(std::size_t line, std::string_view text) { replace(line, {text}); }
  // New blocks before a line, their text taken over whole.
  void blocksBefore(std::size_t line, std::string &&text) {
    if (text.empty())
      return;
    insertions_.push_back({static_cast<std::uint32_t>(line),
                           static_cast<std::uint32_t>(blocks_.size()), 0, text.size()});
    blocks_.push_back(std::move(text));
  }
  // A new line before the line: the parts one after another.
  void insertBefore(std::size_t line, std::initializer_list<std::string_view> parts) {
    const std::size_t at = inserted_.size();
    for (const std::string_view part : parts)
      inserted_ += part;
    inserted_ += doc_.newline;
    insertions_.push_back(
        {static_cast<std::uint32_t>(line), kInsertedLines, at, inserted_.size() - at});
  }
  std::string_view textOf(const Insertion &insertion) const {
    return insertion.block == kInsertedLines
               ? std::string_view(inserted_).substr(insertion.at, insertion.length)
               : std::string_view(blocks_[insertion.block]);
  }
  std::string indentOf(std::size_t line) const {
    return std::string(lws::lineWords(doc_.lineText(line)).indent);
  }
  [[noreturn]] void fail(std::size_t line, const std::string &what) const {
    throw LwsWriteError(doc_.path + ":" + std::to_string(line + 1) + ": " + what);
  }

  // The line after which a missing field goes: after the nearest line before it in Layout's
  // order that the block has.
  // Found in one pass over the block's fields, by their places in the order.
  std::size_t insertionPoint(const LwsItem &item, LwsFieldId field) {
    const Places &places = placesOf(item.kind);
    const std::size_t target = places.target[field];
    std::size_t nearest = kNoPlace, line = item.first + 1;
    if (item.motionEnd != kNoLine)
      for (const std::uint16_t motion : places.motion)
        if (motion < target && (nearest == kNoPlace || motion > nearest)) {
          nearest = motion;
          line = item.motionEnd;
        }
    // A field given again counts at its last line, as it does when it is read.
    for (const auto &[f, at] : doc_.fieldsOf(item))
      if (const std::size_t place = places.line[f];
          place < target && (nearest == kNoPlace || place >= nearest)) {
        nearest = place;
        line = at + 1;
      }
    return line;
  }

  // The places of a kind's fields in Layout's order of its block: as the field to place (the
  // order's end for one that has none), as a line of the block (the motion's rows placed by
  // the motion's end alone), and the motion's.
  static constexpr std::uint16_t kNoPlace = 0xFFFF;
  const Places &placesOf(LwsKind kind) {
    std::optional<Places> &places = places_[static_cast<std::size_t>(kind)];
    if (!places) {
      const std::span<const LwsFieldId> order = lwsOrder(kind, form_);
      places.emplace();
      places->target.fill(static_cast<std::uint16_t>(order.size()));
      places->line.fill(kNoPlace);
      for (std::size_t at = 0; at < order.size(); ++at) {
        const auto place = static_cast<std::uint16_t>(at);
        places->target[order[at]] = place;
        if (lwsRow(order[at]).what == LwsRowKind::Motion)
          places->motion.push_back(place);
        else
          places->line[order[at]] = place;
      }
    }
    return *places;
  }

  // Sets a field's line to "keyword value", or takes it out (no value).
  void setField(const LwsItem &item, LwsFieldId field, const LwsText &value) {
    // The last line of the field counts; the ones given before it go.
    std::size_t line = kNoLine;
    for (const auto &[f, at] : doc_.fieldsOf(item))
      if (f == field) {
        if (line != kNoLine)
          dropped_[line] = true;
        line = at;
      }
    if (!value) {
      if (line != kNoLine)
        dropped_[line] = true;
      return;
    }
    const LwsFieldRow &row = lwsRow(field);
    if (row.value != nullptr && row.value->name)
      checkName(*value);
    if (line == kNoLine)
      insertBefore(insertionPoint(item, field), {row.keyword, " ", *value});
    else
      replace(line, {lws::lineWords(doc_.lineText(line)).indent, row.keyword, " ", *value});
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
    // The item as read: what its rows read (lwsKeep), and its channels at frame 0.
    const LwsAsRead read = lwsAsRead(doc_.values, doc);
    for (std::size_t c = 0; c < 6; ++c) {
      const double is =
          c < 3 ? lws::component(now.position, c) : lws::component(now.rotation, c - 3);
      if (doc.channels[c].value != is)
        setChannel(doc, c, lwsNumber(channelValue(now, c)));
    }
    // In Layout's order, so that lines added at one place stand in that order; then the
    // values that the form has no place for.
    const auto field = [&](LwsFieldId f) {
      const LwsFieldRow &row = lwsRow(f);
      if (row.what == LwsRowKind::Value) {
        if (read.same(f, now))
          return;
        const LwsText is = row.value->print(now);
        if (read.print(f) != is)
          setField(doc, f, is);
      } else if (row.what == LwsRowKind::Start) {
        // Of an item line's words, a run changes only a null's name.
        if (row.has(form_, LwsWord::Name) && !read.same(f, now))
          replace(doc.first, {indentOf(doc.first),
                              itemLine({scene_, doc.handle, now, form_, ids()}, row, {})});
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
      replace(channel.firstKey, {w.indent, kLwsMotion.key, " ", value, rest});
      return;
    }
    const std::string indent = indentOf(channel.countLine);
    replace(channel.countLine, indent + std::to_string(channel.keys + 1));
    insertBefore(channel.countLine + 1, {indent, kLwsMotion.key, " ", value, kLwsMotion.newKey});
  }

  std::optional<std::uint32_t> idOnLine(std::size_t line) const {
    std::string_view rest = lws::lineWords(doc_.lineText(line)).rest;
    return parseHexId(lws::nextWord(rest));
  }

  // The item's parent, by its ID; for a bone its object when it has no bone parent.
  // A missing line means no parent, or for a bone its object: written only when that changed.
  void editParent(const LwsItem &doc, LwsFieldId field) {
    const Handle parent = scene_.effectiveParent(doc.handle);
    const std::size_t line = doc_.line(doc, field);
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
      return lws::whole(lws::trimmed(rest));                // as the reader takes it
    const std::optional<std::uint32_t> id = idOnLine(line); // as the reader takes it
    return id ? std::optional<std::int64_t>(*id) : std::nullopt;
  }

  void editGoal(const LwsItem &doc, const Item &now, LwsFieldId field) {
    const std::size_t line = doc_.line(doc, field);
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
      replace(line, {indentOf(line), lws::lineWords(doc_.lineText(line)).keyword, " ", hexId(id)});
  }

  // ------------------------------------------------------------ added items

  bool added(Handle h) const {
    return static_cast<std::size_t>(h) >= doc_.itemOfHandle.size() ||
           doc_.itemOfHandle[static_cast<std::size_t>(h)] < 0;
  }

  // New bones go at the end of their object's bones, before its shadow options.
  void addBones() {
    for (const LwsItem &doc : doc_.items) {
      if (lwsItemType(doc.kind) != ItemType::Object)
        continue;
      const std::vector<Handle> &bones = scene_.items[static_cast<std::size_t>(doc.handle)].bones;
      const auto isNew = [&](Handle b) {
        return scene_.items[static_cast<std::size_t>(b)].alive && added(b);
      };
      const auto toWrite =
          static_cast<std::size_t>(std::count_if(bones.begin(), bones.end(), isNew));
      if (toWrite == 0)
        continue;
      BlockWriter block = blockWriter();
      std::size_t written = 0;
      for (const Handle b : bones)
        if (isNew(b)) {
          if (written == 1)
            block.reserveLike(written, toWrite - written);
          ++written;
          block.item(b);
        }
      blocksBefore(doc.tailAt, block.take());
    }
  }

  // New objects (goal nulls) go after the last object, before the scene's settings.
  void addObjects() {
    std::size_t at = kNoLine;
    for (const LwsItem &doc : doc_.items)
      if (lwsItemType(doc.kind) == ItemType::Object)
        at = doc.end;
    const bool afterObject = at != kNoLine;
    if (!afterObject) {
      at = doc_.lineCount();
      for (const LwsItem &doc : doc_.items)
        if (doc.kind != LwsKind::Bone && lwsItemType(doc.kind) != ItemType::Object) {
          at = doc.first;
          break;
        }
    }
    std::size_t toWrite = 0, written = 0;
    bool plain = streamNew_;
    const BlockWriter asked = blockWriter();
    for (const Handle o : scene_.objects)
      if (added(o)) {
        ++toWrite;
        plain = plain && asked.writable(o);
      }
    if (plain && toWrite > 0) {
      for (const Handle o : scene_.objects)
        if (added(o))
          streamed_.push_back(o);
      streamedAt_ = at;
      streamedAfterObject_ = afterObject;
      return;
    }
    BlockWriter block = blockWriter();
    for (const Handle o : scene_.objects) {
      if (!added(o))
        continue;
      if (written == 1)
        block.reserveLike(written, toWrite - written);
      ++written;
      if (afterObject)
        block.line("");
      block.item(o);
      if (!afterObject)
        block.line("");
    }
    blocksBefore(at, block.take());
  }

  // The streamed blocks, a run of them at a time; many are made side by side, in parts of
  // their own, and given part after part.
  template <class Out> void emitStreamed(Out &out) {
    makeStreamed();
    if (!streamedTexts_.empty()) {
      for (const std::string &text : streamedTexts_)
        out(text);
      return;
    }
    BlockWriter block = blockWriter();
    writeStreamed(block, 0, streamed_.size(), [&](std::string_view run) { out(run); });
  }
  // Many blocks are made side by side, in parts of their own, before they are given.
  void makeStreamed() {
    if (streamed_.empty() || !streamedTexts_.empty())
      return;
    blockWriter(); // the models of new blocks, found once, before any part reads them
    const std::size_t parts = partsFor(streamed_.size(), kStreamedPerPart, parts_);
    if (parts < 2)
      return;
    streamedTexts_.resize(parts);
    runParts(parts, [&](std::size_t k) {
      BlockWriter block = blockWriter();
      const std::size_t count = streamed_.size();
      writeStreamed(block, count * k / parts, count * (k + 1) / parts,
                    [&](std::string_view run) { streamedTexts_[k] += run; });
    });
  }
  template <class Out>
  void writeStreamed(BlockWriter &block, std::size_t from, std::size_t to, const Out &out) {
    for (std::size_t n = from; n < to; ++n) {
      if (streamedAfterObject_)
        block.line("");
      block.item(streamed_[n]);
      if (!streamedAfterObject_)
        block.line("");
      if (block.text().size() >= kStreamRun) {
        out(block.text());
        block.clear();
      }
    }
    out(block.text());
  }
  static constexpr std::size_t kStreamedPerPart = 1024;
  bool streamedBefore(std::size_t line) const { return line == streamedAt_ && !streamed_.empty(); }

  void refuseAddedLightsAndCameras() const {
    for (const auto *list : {&scene_.lights, &scene_.cameras})
      for (const Handle h : *list)
        if (added(h))
          throw LwsWriteError(doc_.path + ": lights and cameras added to a scene read from a "
                                          "file cannot be written into it");
  }

  // ------------------------------------------------------------ the text

  // Short pieces gathered into one before they go to the sink, so that the many short lines
  // replaced between the file's own cost one call of the sink, not two each.
  static constexpr std::size_t kShort = std::size_t{4} << 10, kRoom = std::size_t{64} << 10;
  class Gathered {
  public:
    explicit Gathered(const LwsSink &sink) : sink_(sink) {}
    void operator()(std::string_view piece) {
      if (piece.size() >= kShort) {
        flush();
        sink_(piece);
        return;
      }
      if (gathered_.size() + piece.size() > kRoom)
        flush();
      gathered_ += piece;
    }
    void flush() {
      if (!gathered_.empty())
        sink_(gathered_);
      gathered_.clear();
    }

  private:
    const LwsSink &sink_;
    std::string gathered_;
  };

  // The same gathering for a part of the text made beside others: its pieces are kept, in
  // order, to go to the sink once every part before it has gone.
  class Kept {
  public:
    void operator()(std::string_view piece) {
      if (piece.size() >= kShort) {
        flush();
        pieces_.push_back(piece);
        return;
      }
      if (rooms_.empty() || rooms_.back().size() + piece.size() > kRoom) {
        flush();
        rooms_.emplace_back().reserve(kRoom); // never grown past its room: views stay valid
        from_ = 0;
      }
      rooms_.back() += piece;
    }
    void flush() {
      if (!rooms_.empty() && rooms_.back().size() > from_) {
        pieces_.push_back(std::string_view(rooms_.back()).substr(from_));
        from_ = rooms_.back().size();
      }
    }
    const std::vector<std::string_view> &pieces() const { return pieces_; }

  private:
    std::vector<std::string_view> pieces_;
    std::deque<std::string> rooms_;
    std::size_t from_ = 0;
  };

public:
  // The text in pieces, in order: the file's own lines go out as they stand in it. A long
  // file's lines are given in parts made side by side.
  void emit(const LwsSink &sink) {
    // In line order; a line replaced again keeps its last text.
    std::sort(replaced_.begin(), replaced_.end());
    std::size_t kept = 0;
    for (std::size_t r = 0; r < replaced_.size(); ++r) {
      if (kept > 0 && replaced_[kept - 1].first == replaced_[r].first)
        --kept;
      replaced_[kept++] = replaced_[r];
    }
    replaced_.resize(kept);
    // What goes before each line, in line order and, at one line, in the order given: visited
    // as the lines are. The edits come in about the file's order, so mostly nothing moves.
    const auto byLine = [](const Insertion &a, const Insertion &b) { return a.line < b.line; };
    if (!std::is_sorted(insertions_.begin(), insertions_.end(), byLine))
      std::stable_sort(insertions_.begin(), insertions_.end(), byLine);
    const std::size_t count = doc_.lineCount();
    const std::size_t parts = partsFor(count, kLinesPerPart, parts_);
    if (parts < 2) {
      Gathered out(sink);
      emitLines(0, count, out);
      out.flush();
      return;
    }
    makeStreamed();
    std::vector<Kept> texts(parts);
    runParts(parts, [&](std::size_t k) {
      emitLines(count * k / parts, count * (k + 1) / parts, texts[k]);
      texts[k].flush();
    });
    for (const Kept &text : texts)
      for (const std::string_view piece : text.pieces())
        sink(piece);
  }

private:
  static constexpr std::size_t kLinesPerPart = std::size_t{1} << 16;

  // Lines [from, to) of the text, and after the last line what goes at the end.
  template <class Out> void emitLines(std::size_t from, std::size_t to, Out &out) {
    const std::string_view text = doc_.text, replacing = textsOf_;
    const std::size_t count = doc_.lineCount();
    auto replacement = std::lower_bound(
        replaced_.cbegin(), replaced_.cend(),
        std::pair<std::uint32_t, std::uint32_t>(static_cast<std::uint32_t>(from), 0));
    auto next = std::partition_point(insertions_.cbegin(), insertions_.cend(),
                                     [&](const Insertion &i) { return i.line < from; });
    const auto chunk = [&](std::size_t line) {
      while (next != insertions_.cend() && next->line < line)
        ++next;
      const bool here = next != insertions_.cend() && next->line == line;
      if (!here && !streamedBefore(line))
        return;
      // A last line without an ending gets one before what follows it.
      if (line == count && line > 0 && doc_.lineEnding(line - 1) == 0 && !dropped_[line - 1])
        out(doc_.newline);
      for (; next != insertions_.cend() && next->line == line; ++next)
        out(textOf(*next));
      if (streamedBefore(line))
        emitStreamed(out);
    };
    for (std::size_t i = from; i < to;) {
      chunk(i);
      if (dropped_[i]) {
        ++i;
        continue;
      }
      while (replacement != replaced_.cend() && replacement->first < i)
        ++replacement;
      if (replacement != replaced_.cend() && replacement->first == i) {
        const auto [at, length] = texts_[replacement->second];
        out(replacing.substr(at, length));
        if (const std::size_t ending = doc_.lineEnding(i); ending > 0)
          out(text.substr(doc_.lineEnd(i) - ending, ending));
        ++i;
        continue;
      }
      // The lines from here that stand as read, up to the next one with something before it,
      // go out as one piece of the file's text.
      auto after = next;
      while (after != insertions_.cend() && after->line <= i)
        ++after;
      std::size_t stop = after == insertions_.cend() ? to : std::min<std::size_t>(after->line, to);
      if (streamedAt_ > i && !streamed_.empty())
        stop = std::min(stop, streamedAt_);
      if (replacement != replaced_.cend())
        stop = std::min<std::size_t>(stop, replacement->first);
      const std::size_t j = dropped_.next(i + 1, stop);
      out(text.substr(doc_.lineBegin(i), doc_.lineEnd(j - 1) - doc_.lineBegin(i)));
      i = j;
    }
    if (to == count)
      chunk(count);
  }

private:
  const LwsDocument &doc_;
  const Scene &scene_;
  LwsForm form_;
  bool streamNew_;
  std::size_t parts_;
  // New objects and nulls whose blocks are made as they are given, before the line
  // streamedAt_.
  std::vector<Handle> streamed_;
  std::vector<std::string> streamedTexts_; // their blocks, when made in parts beforehand
  std::size_t streamedAt_ = kNoLine;
  bool streamedAfterObject_ = false;
  static constexpr std::size_t kStreamRun = std::size_t{64} << 10;
  std::vector<ItemId> ids_;                   // version 4 and later: the ID written for each handle
  const std::vector<ItemId> *idList_ = &ids_; // those of the writer a part works for
  std::optional<std::array<const LwsItem *, kLwsKinds>> models_; // by kind: the first block of each
  // The replaced lines and their texts' indexes in texts_: few of a file's lines.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> replaced_;
  // The replacing lines' texts one after another, and where each stands in them: one block
  // for them all rather than one each.
  std::string textsOf_;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> texts_;
  LineFlags dropped_;
  std::array<std::optional<Places>, kLwsKinds> places_; // by kind, once needed
  // What goes before a line (or at the end): new lines, their texts one after another in
  // inserted_, or new blocks whole; in the order given, one record each.
  std::vector<Insertion> insertions_;
  std::string inserted_;
  std::vector<std::string> blocks_;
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

void writeLwsOver(const LwsDocument &document, const Scene &scene, const LwsSink &sink,
                  std::size_t parts) {
  OverWriter writer(document, scene, true, parts);
  writer.prepare();
  writer.emit(sink);
}

std::string writeLwsOver(const LwsDocument &document, const Scene &scene, std::size_t parts) {
  OverWriter writer(document, scene, false, parts);
  writer.prepare();
  std::string out;
  out.reserve(writer.sizeAtMost());
  writer.emit([&out](std::string_view piece) { out += piece; });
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

  BlockWriter block(scene, "\r\n", form, nullptr, contentDir);
  for (const char *line : header(version))
    block.line(line);
  for (const Handle o : scene.objects) {
    block.item(o);
    block.line("");
  }
  block.line("AmbientColor 1 1 1");
  block.line("AmbientIntensity 0.25");
  block.line("");
  BlockWriter lightBlocks(lights, "\r\n", form);
  for (const Handle h : lights.lights) {
    lightBlocks.item(h);
    lightBlocks.line("");
  }
  BlockWriter cameraBlocks(cameras, "\r\n", form);
  for (const Handle h : cameras.cameras) {
    if (h != cameras.cameras.front())
      cameraBlocks.line("");
    cameraBlocks.item(h);
  }
  return block.take() + lightBlocks.take() + cameraBlocks.take();
}

} // namespace standin
