// Reading a Layout scene file: items in file order, their frame-0 motion, bone settings and
// links, and a record of where each item's lines stand for writing the scene back.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <filesystem>
#include <numbers>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "host/formats/input_file.h"
#include "host/formats/lwo2.h"
#include "host/formats/lws.h"
#include "host/formats/lws_fields.h"
#include "host/formats/lws_lines.h"
#include "host/formats/object_files.h"
#include "host/formats/parts.h"
#include "host/model/input_error.h"
#include "host/model/text.h"

namespace standin {

namespace {

using lws::lineWords;
using lws::nextWord;
using lws::whole;

constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;
// The newest version whose item lines are known to have the form of version 5.
constexpr std::int64_t kNewestVersion = 8;

// The file name of a path as Layout writes it (either separator), without its extension.
std::string fileStem(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\:");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && dot > 0)
    name = name.substr(0, dot);
  return std::string(name);
}

// A Key line's words after its keyword: the value and the time, read; the words past them,
// only checked. On a fault, `bad` holds the word that is not a number, or is empty when the
// line has fewer than two words.
struct KeyWords {
  bool ok = false;
  std::string_view bad;
  double value = 0, time = 0;
};

KeyWords keyWords(std::string_view rest) {
  KeyWords key;
  for (int k = 0;; ++k) {
    // A lone digit after one blank, the most common of the words past the time, is checked
    // in place.
    if (k >= 2 && rest.size() >= 2 && rest[0] == ' ' && rest[1] >= '0' && rest[1] <= '9' &&
        (rest.size() == 2 || rest[2] == ' ' || rest[2] == '\t')) {
      rest.remove_prefix(2);
      continue;
    }
    const std::string_view word = nextWord(rest);
    if (word.empty()) {
      key.ok = k >= 2;
      return key;
    }
    double v = 0;
    if (!lws::readDecimal(word, v)) {
      key.bad = word;
      return key;
    }
    if (k == 0)
      key.value = v;
    else if (k == 1)
      key.time = v;
  }
}

// An object file read, or why it could not be.
struct ObjectRead {
  std::optional<ObjectFile> file;
  std::string problem;
};

class Reader {
public:
  Reader(InputBytes text, const std::string &path, const LwsReadOptions &options)
      : options_(options), scene_(out_.scene), doc_(out_.document), file_(out_.document) {
    doc_.path = path;
    doc_.storage = std::move(text.owner);
    doc_.text = text.bytes;
  }

  LwsScene read() {
    splitLines();
    header();
    if (!readInParts()) {
      readLines(2, file_.lineCount());
      if (keptBlock_ != nullptr)
        fail(keptBlockLine_, "the " + std::string(keptBlock_->keyword) + " block has no " +
                                 std::string(keptBlock_->closer));
      if (!opened_.empty())
        fail(opened_.back(), "the block opened here is not closed (a \"}\" is missing)");
      settleFields();
      readValues();
    }
    finishItems();
    resolveLinks();
    loadObjectFiles();
    return std::move(out_);
  }

private:
  // A part of the file (see readInParts): its lines are those of the file, its records its own.
  Reader(const LwsDocument &file, const LwsReadOptions &options)
      : options_(options), scene_(out_.scene), doc_(out_.document), file_(file), part_(true) {}

  void readLines(std::size_t begin, std::size_t end) {
    std::size_t i = begin;
    for (; i < end; ++i) {
      line(i);
      if (resumeAt_ != 0) {
        i = resumeAt_ - 1;
        resumeAt_ = 0;
      }
    }
    overran_ = i > end;
  }

  // The values each item's lines gave, kept to tell what a run changes.
  void readValues() {
    for (LwsItem &item : doc_.items)
      lwsKeep(item.kind, scene_.items[static_cast<std::size_t>(item.handle)], doc_.values, item);
  }

  [[noreturn]] void fail(std::size_t line, const std::string &what) const {
    throw InputError(file_.path + ":" + std::to_string(line + 1) + ": " + what);
  }

  std::string quoted(std::string_view text) const {
    return "\"" + escapeBytes(text, Escape::Controls) + "\"";
  }

  // One pass over the text, sixteen or eight bytes at a time: each block's line feeds are found
  // together, without a call per line.
  void splitLines() {
    const std::string_view t = doc_.text;
    if (t.size() > kMaxInputBytes)
      throw InputError(file_.path + ": the scene file is too large (" + std::to_string(t.size()) +
                       " bytes; the limit is " + std::to_string(kMaxInputBytes) + " bytes)");
    std::vector<std::uint32_t> &starts = doc_.lineStarts;
    // Room for lines of a dozen bytes; a file of shorter ones grows the table.
    starts.reserve(t.size() / 12 + 2);
    const char *const data = t.data();
    const std::size_t size = t.size();
    // Lines that may start an item (by their first bytes: "Add...", "LoadObject..."), where
    // parts may begin; and room for as many items up front, since the items are large and a
    // file holds thousands (the scene's room takes in the run's additions too).
    const auto lineAt = [&](std::size_t at) {
      if (lwsMayStartItem(data + at, size - at))
        itemStarts_.push_back(static_cast<std::uint32_t>(starts.size()));
      starts.push_back(static_cast<std::uint32_t>(at));
    };
    if (size > 0)
      lineAt(0);
    std::size_t at = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time where the processor compares them at once.
    const __m128i feed = _mm_set1_epi8('\n');
    for (; at + 16 <= size; at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
      auto feeds = static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, feed)));
      for (; feeds != 0; feeds &= feeds - 1) {
        const std::size_t next = at + static_cast<std::size_t>(std::countr_zero(feeds)) + 1;
        if (next < size)
          lineAt(next);
      }
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
      for (; at + 8 <= size; at += 8) {
        for (std::uint64_t feeds = lws::bytesEqual(data + at, '\n'); feeds != 0;
             feeds &= feeds - 1) {
          const std::size_t next = at + static_cast<std::size_t>(std::countr_zero(feeds) / 8) + 1;
          if (next < size)
            lineAt(next);
        }
      }
    }
    for (; at < size; ++at)
      if (data[at] == '\n' && at + 1 < size)
        lineAt(at + 1);
    starts.push_back(static_cast<std::uint32_t>(size));
    doc_.newline = file_.lineCount() > 0 && doc_.lineEnding(0) == 2 ? "\r\n" : "\n";
    reserveItems();
  }

  void reserveItems() {
    doc_.items.reserve(itemStarts_.size());
    reserveValues(itemStarts_.size());
    scene_.items.reserve(itemRoomFor(itemStarts_.size()));
  }

  void header() {
    if (file_.lineCount() == 0 || file_.lineText(0) != "LWSC")
      fail(0, "not a Layout scene file (the first line is not \"LWSC\")");
    if (file_.lineCount() < 2)
      fail(0, "the scene version is missing after \"LWSC\"");
    const std::string_view text = file_.lineText(1);
    const std::optional<std::int64_t> version = whole(lws::trimmed(text));
    if (!version)
      fail(1, "the scene version " + quoted(text) + " is not a number");
    if (*version >= 3 && *version <= kNewestVersion) {
      doc_.version = static_cast<int>(*version);
      doc_.form = lwsForm(doc_.version);
      return;
    }
    const std::string v = "scene version " + std::to_string(*version);
    const std::string read =
        "; versions 3 (Layout 6 to 8) to " + std::to_string(kNewestVersion) + " are read";
    if (*version == 1 || *version == 2)
      fail(1, v + " is an older format (Layout 5 and before)" + read);
    fail(1, "unknown " + v + read);
  }

  // ------------------------------------------------------------ reading in parts

  // A large file is read in parts side by side, each from an item line up to the next part's
  // first line, into records of its own, and the parts are then joined in file order. A part
  // cannot know what came before it: it takes its first line to stand outside any block and
  // plug-in, and a first bone to go to the object before it. The join holds each part to what
  // the one before it ended in; on any fault or doubt nothing of the parts is kept and the
  // file is read again from its start in one piece, which gives the refusal.
  static constexpr std::size_t kLinesPerPart = std::size_t{1} << 16;

  bool readInParts() {
    const std::size_t wanted = partsFor(file_.lineCount(), kLinesPerPart, options_.parts);
    if (wanted < 2)
      return false;
    // Part k reads lines [bounds[k], bounds[k + 1]).
    const std::vector<std::size_t> bounds = partBounds(wanted);
    if (bounds.size() < 3)
      return false;
    // Each part's records are given their room here: taken by one thread, from the heap the
    // rest of the run takes its memory from.
    std::vector<std::unique_ptr<Reader>> parts;
    for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
      parts.push_back(std::unique_ptr<Reader>(new Reader(file_, options_)));
      parts.back()->reserveFor(bounds[k + 1] - bounds[k], itemStarts_.size());
    }
    runParts(parts.size(),
             [&](std::size_t k) { parts[k]->readPart(bounds[k], bounds[k + 1], k > 0); });
    for (std::size_t k = 0; k < parts.size(); ++k) {
      const Reader &part = *parts[k];
      const bool last = k + 1 == parts.size();
      if (!part.whole_ || part.overran_ || part.keptBlock_ != nullptr || !part.opened_.empty() ||
          (!last && parts[k + 1]->carried_ && part.object_ < 0))
        return false;
    }
    if (join(parts)) {
      doc_.parts = parts.size();
      return true;
    }
    restart();
    return false;
  }

  // The first line of each part (the first item line at or past an even share of the lines),
  // then the end of the file.
  std::vector<std::size_t> partBounds(std::size_t parts) const {
    std::vector<std::size_t> starts{2};
    const std::size_t lines = file_.lineCount();
    auto candidate = itemStarts_.cbegin();
    for (std::size_t k = 1; k < parts; ++k) {
      const std::size_t share = 2 + (lines - 2) * k / parts;
      candidate = std::lower_bound(candidate, itemStarts_.cend(),
                                   static_cast<std::uint32_t>(std::max(share, starts.back() + 1)));
      while (candidate != itemStarts_.cend() && !partLine(*candidate))
        ++candidate;
      if (candidate == itemStarts_.cend())
        break;
      starts.push_back(*candidate);
    }
    starts.push_back(lines);
    return starts;
  }

  // A line that starts an item as it stands, unindented.
  bool partLine(std::size_t i) const {
    const std::string_view text = file_.lineText(i);
    const std::string_view k = lineWords(text).keyword;
    return k.data() == text.data() && startRow(lwsKeyword(k)) != nullptr;
  }

  // The item line a keyword's rows are, or null.
  static const LwsFieldRow *startRow(const LwsKeywordRows *rows) {
    if (rows == nullptr || lwsRow(rows->first).what != LwsRowKind::Start)
      return nullptr;
    return &lwsRow(rows->first);
  }

  // Room for the values as read of so many items, each as much as a bone's (the most).
  void reserveValues(std::size_t items) {
    const auto [bytes, names] = lwsValuesRoom(LwsKind::Bone);
    doc_.values.bytes.reserve(items * bytes);
    doc_.values.names.reserve(items * names);
  }

  // Room for the records of a part of so many lines, by what the whole file holds a line.
  void reserveFor(std::size_t lines, std::size_t fileItems) {
    const std::size_t whole = std::max<std::size_t>(file_.lineCount(), 1);
    const std::size_t items = fileItems * lines / whole + 2;
    doc_.items.reserve(items);
    reserveValues(items);
    scene_.items.reserve(items);
    doc_.fieldLines.reserve(lines / 4);
    links_.reserve(2 * items);
  }

  // Lines [begin, end) as a part: after another part, a first bone goes to a stand-in for the
  // object the part before ended in, which the join replaces.
  void readPart(std::size_t begin, std::size_t end, bool follows) noexcept {
    try {
      const LwsFieldRow *first = startRow(lwsKeyword(lineWords(file_.lineText(begin)).keyword));
      if (follows && first != nullptr && first->startKind() == LwsKind::Bone) {
        carried_ = true;
        LwsItem object;
        object.first = begin;
        object.handle = scene_.addObject("");
        object_ = 0;
        doc_.items.push_back(std::move(object));
      }
      readLines(begin, end);
      settleFields();
      readValues();
      whole_ = true;
    } catch (...) {
      whole_ = false; // read again in one piece, which refuses the file
    }
  }

  // The parts' records after this reader's, in file order: false when the whole breaks a
  // limit that no part alone could see (an object's bones, the scene's objects, the IDs).
  bool join(std::vector<std::unique_ptr<Reader>> &parts) {
    for (const std::unique_ptr<Reader> &part : parts)
      joinPart(*part);
    if (scene_.objects.size() > kMaxObjects)
      return false;
    for (const Handle o : scene_.objects)
      if (scene_.items[static_cast<std::size_t>(o)].bones.size() >
          static_cast<std::size_t>(kMaxBonesPerObject))
        return false;
    if (file_.form == LwsForm::Version3)
      return true;
    idLines_.reserve(doc_.items.size());
    for (std::size_t k = 0; k < doc_.items.size(); ++k)
      if (!idLines_.emplace(doc_.items[k].id, std::pair{doc_.items[k].first, k}).second)
        return false;
    return true;
  }

  void joinPart(Reader &part) {
    Scene &from = part.scene_;
    // The stand-in object of a part that begins with a bone is the last object so far.
    const std::size_t skip = part.carried_ ? 1 : 0;
    const Handle carried = skip != 0 ? scene_.objects.back() : kNoItem;
    const Handle base = static_cast<Handle>(scene_.items.size() - skip);
    const auto global = [&](Handle h) { return skip != 0 && h == 0 ? carried : base + h; };
    const auto objectsBefore = static_cast<std::int32_t>(scene_.objects.size() - skip);
    const auto lightsBefore = static_cast<std::int32_t>(scene_.lights.size());
    const auto camerasBefore = static_cast<std::int32_t>(scene_.cameras.size());
    const auto carriedBones = static_cast<std::int32_t>(
        skip != 0 ? scene_.items[static_cast<std::size_t>(carried)].bones.size() : 0);
    for (std::size_t h = skip; h < from.items.size(); ++h) {
      Item &item = from.items[h];
      switch (item.type) {
      case ItemType::Object:
        item.index += objectsBefore;
        for (Handle &b : item.bones)
          b = global(b);
        break;
      case ItemType::Light:
        item.index += lightsBefore;
        break;
      case ItemType::Camera:
        item.index += camerasBefore;
        break;
      case ItemType::Bone:
        if (skip != 0 && item.object == 0)
          item.index += carriedBones;
        item.object = global(item.object);
        break;
      }
      scene_.items.push_back(std::move(item));
    }
    if (skip != 0)
      for (const Handle b : from.items[0].bones)
        scene_.items[static_cast<std::size_t>(carried)].bones.push_back(global(b));
    for (std::size_t o = skip; o < from.objects.size(); ++o)
      scene_.objects.push_back(global(from.objects[o]));
    for (const Handle h : from.lights)
      scene_.lights.push_back(global(h));
    for (const Handle h : from.cameras)
      scene_.cameras.push_back(global(h));

    const auto fieldsBefore = static_cast<std::uint32_t>(doc_.fieldLines.size());
    const auto bytesBefore = static_cast<std::uint32_t>(doc_.values.bytes.size());
    const auto namesBefore = static_cast<std::uint32_t>(doc_.values.names.size());
    const std::size_t itemsBase = doc_.items.size() - skip;
    for (std::size_t k = skip; k < part.doc_.items.size(); ++k) {
      LwsItem &item = part.doc_.items[k];
      item.handle = global(item.handle);
      item.fieldsAt += fieldsBefore;
      item.valuesAt += bytesBefore;
      item.namesAt += namesBefore;
      doc_.items.push_back(std::move(item));
    }
    doc_.values.bytes.insert(doc_.values.bytes.end(), part.doc_.values.bytes.begin(),
                             part.doc_.values.bytes.end());
    doc_.values.names.insert(doc_.values.names.end(),
                             std::make_move_iterator(part.doc_.values.names.begin()),
                             std::make_move_iterator(part.doc_.values.names.end()));
    doc_.fieldLines.insert(doc_.fieldLines.end(), part.doc_.fieldLines.begin(),
                           part.doc_.fieldLines.end());
    for (Link link : part.links_) {
      link.item += itemsBase;
      links_.push_back(link);
    }
    closers_.insert(closers_.end(), part.closers_.begin(), part.closers_.end());
    for (ObjectFileRecord &record : part.doc_.objectFiles) {
      record.object = global(record.object);
      doc_.objectFiles.push_back(std::move(record));
    }
  }

  // Nothing read: the records as they stood before the parts were joined.
  void restart() {
    scene_ = Scene{};
    doc_.items.clear();
    doc_.fieldLines.clear();
    doc_.values = {};
    doc_.objectFiles.clear();
    reserveItems();
    links_.clear();
    closers_.clear();
    idLines_.clear();
  }

  // ------------------------------------------------------------ one line

  void line(std::size_t i) {
    const std::string_view text = file_.lineText(i);
    const lws::LineWords w = lineWords(text);
    if (keptBlock_ != nullptr) {
      if (w.keyword == keptBlock_->closer)
        keptBlock_ = nullptr;
      return;
    }
    const std::string_view k = w.keyword;
    if (k.empty())
      return; // a blank line (a keyword is empty only there)
    // By the first byte: the lines of blocks and comments are told apart at once.
    switch (k.front()) {
    case '/':
      if (k.size() >= 2 && k[1] == '/')
        return;
      break;
    case '{':
      openBlock(i, w);
      return;
    case '}':
      if (k.size() == 1 && w.rest.empty()) {
        closeBlock(i);
        return;
      }
      break;
    default:
      break;
    }
    // A block kept as it is (a plug-in's data) opens in any block, or none.
    const bool top = opened_.empty();
    const LwsKeywordRows *rows = top || kLwsMayOpenKeptBlock[static_cast<unsigned char>(k.front())]
                                     ? lwsKeyword(k)
                                     : nullptr;
    if (rows != nullptr && !lwsRow(rows->first).closer.empty()) {
      keptBlock_ = &lwsRow(rows->first);
      keptBlockLine_ = i;
      return;
    }
    if (!top) {
      if (envelope_ && opened_.size() == 1)
        envelopeLine(i, w);
      return;
    }
    channelNext_ = -1;
    topLine(i, w, rows);
  }

  void openBlock(std::size_t i, const lws::LineWords &w) {
    if (opened_.size() >= static_cast<std::size_t>(kMaxLwsDepth))
      fail(i, "blocks nested more than " + std::to_string(kMaxLwsDepth) + " levels deep");
    const bool envelope = opened_.empty() && channelNext_ >= 0 && kLwsMotion.opensEnvelope(w);
    opened_.push_back(i);
    if (envelope) {
      envelope_ = true;
      envelopeChannel_ = channelNext_;
      envelopeCount_ = -1;
      envelopeKeys_ = 0;
      envelopeCountLine_ = kNoLine;
      // No key yet: an envelope that holds none must not keep the last envelope's first key,
      // or a value written to its channel would go over that key.
      envelopeFirstKey_ = kNoLine;
      envelopeFirstAtZero_ = false;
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
    // Layout saves (in every version) and opens an envelope that says it holds no keys over
    // one Key line: read as the key that stands there.
    const bool noneButOne = envelopeCount_ == 0 && envelopeKeys_ == 1;
    if (static_cast<std::size_t>(envelopeCount_) != envelopeKeys_ && !noneButOne)
      fail(envelopeCountLine_, "the envelope's key count is " + std::to_string(envelopeCount_) +
                                   ", but it holds " + std::to_string(envelopeKeys_) + " keys");
    envelopeRead(i);
  }

  // An envelope read whole, its "}" on line i: its channel's record and the motion's end.
  void envelopeRead(std::size_t i) {
    LwsItem &item = doc_.items.back();
    if (envelopeChannel_ < 6) {
      LwsChannel &c = item.channels[static_cast<std::size_t>(envelopeChannel_)];
      c.countLine = envelopeCountLine_;
      c.firstKey = envelopeFirstKey_;
      c.keys = static_cast<std::uint32_t>(envelopeKeys_); // at most one a line
      c.firstAtZero = envelopeFirstAtZero_;
    }
    item.motionEnd = i + 1;
    if (i + 1 < file_.lineCount() && file_.lineText(i + 1).empty())
      item.motionEnd = i + 2;
  }

  // The envelope after the Channel line c, when each of its lines stands as Layout writes
  // it: "{ Envelope", the count, that many Key lines and settings, all indented by two
  // blanks, then "}". Read by its bytes, most of a scene's lines are read without taking
  // them apart into words; it leaves the reader as reading them one by one would. Any other
  // envelope, or a fault, changes nothing and returns false: its lines are read one by one.
  bool quickEnvelope(std::size_t c) {
    const std::size_t lines = file_.lineCount();
    if (c + 3 >= lines || !kLwsMotion.isOpenLine(file_.lineText(c + 1)))
      return false;
    const std::string_view said = file_.lineText(c + 2);
    const std::size_t indent = kLwsMotion.indent.size();
    std::int64_t count = 0;
    if (said.size() <= indent || !lws::startsWith(said, kLwsMotion.indent) ||
        !lws::shortWhole(lws::after(said, indent), count))
      return false;
    std::size_t keys = 0, firstKey = kNoLine;
    bool firstAtZero = false;
    double value = 0;
    std::size_t j = c + 3;
    for (;; ++j) {
      if (j >= lines)
        return false;
      const std::string_view t = file_.lineText(j);
      if (t.size() == 1 && t[0] == kLwsMotion.close[0])
        break;
      // A setting ("Behaviors") of a capital first letter, which the reader passes over; any
      // other line, or one that may open a block kept as it is, is read one by one.
      if (t.size() <= indent || !lws::startsWith(t, kLwsMotion.indent) || t[indent] < 'A' ||
          t[indent] > 'Z' || kLwsMayOpenKeptBlock[static_cast<unsigned char>(t[indent])])
        return false;
      const std::string_view words = lws::after(t, indent);
      if (words.front() != kLwsMotion.key.front())
        continue;
      const std::size_t past = kLwsMotion.key.size() + 1; // the keyword and a blank
      if (words.size() < past || !lws::startsWith(words, kLwsMotion.key) || words[past - 1] != ' ')
        return false;
      const KeyWords key = keyWords(lws::after(words, past));
      if (!key.ok)
        return false;
      if (keys == 0) {
        firstKey = j;
        firstAtZero = key.time == 0.0;
        value = key.value;
      }
      ++keys;
    }
    const bool noneButOne = count == 0 && keys == 1; // as Layout saves it (closeBlock)
    if (static_cast<std::size_t>(count) != keys && !noneButOne)
      return false;
    envelopeChannel_ = channelNext_;
    envelopeCount_ = count;
    envelopeKeys_ = keys;
    envelopeCountLine_ = c + 2;
    envelopeFirstKey_ = firstKey;
    envelopeFirstAtZero_ = firstAtZero;
    if (keys > 0)
      setChannelValue(envelopeChannel_, value);
    channelNext_ = -1;
    envelopeRead(j);
    resumeAt_ = j + 1;
    return true;
  }

  void envelopeLine(std::size_t i, const lws::LineWords &w) {
    if (envelopeCount_ < 0) {
      const std::optional<std::int64_t> count = whole(w.keyword);
      if (!count || *count < 0 || !lws::trimmed(w.rest).empty())
        fail(i, "the envelope's key count " + quoted(file_.lineText(i)) + " is not a whole number");
      envelopeCount_ = *count;
      envelopeCountLine_ = i;
      return;
    }
    if (w.keyword != kLwsMotion.key)
      return;
    const KeyWords key = keyWords(w.rest);
    if (!key.ok && key.bad.empty())
      fail(i, "a Key line needs at least a value and a time");
    if (!key.ok)
      fail(i, "Key: " + quoted(key.bad) + " is not a number");
    if (envelopeKeys_ == 0) {
      envelopeFirstKey_ = i;
      envelopeFirstAtZero_ = key.time == 0.0;
      setChannelValue(envelopeChannel_, key.value);
    }
    ++envelopeKeys_;
  }

  // The value at frame 0: the first key's (before it, the envelope holds its first value),
  // in the item and as read.
  void setChannelValue(std::int64_t channel, double value) {
    if (channel >= 6)
      return;
    Item &item = currentItem();
    const auto c = static_cast<std::size_t>(channel);
    double &held = c < 3 ? lws::component(item.position, c) : lws::component(item.rotation, c - 3);
    held = c < 3 ? value : value * kDegreesPerRadian;
    doc_.items.back().channels[c].value = held;
  }

  Item &currentItem() {
    return scene_.items[static_cast<std::size_t>(doc_.items.back().handle)];
  }

  // ------------------------------------------------------------ lines outside blocks

  // A line outside any block, and its keyword's rows (null for a keyword of none): an item
  // line, a line of the current item, or a setting of the scene (kept as it is).
  void topLine(std::size_t i, const lws::LineWords &w, const LwsKeywordRows *rows) {
    if (rows == nullptr)
      return;
    const LwsFieldRow &row = lwsRow(rows->first);
    if (row.what == LwsRowKind::Start) {
      itemLine(i, w, row);
      return;
    }
    if (row.closesObject && object_ >= 0)
      closers_.push_back(i);
    if (doc_.items.empty())
      return; // a setting of the header
    if (row.what == LwsRowKind::Channel) {
      const std::optional<std::int64_t> n = whole(lws::trimmed(w.rest));
      if (!n || *n < 0)
        fail(i, std::string(w.keyword) + " " + quoted(w.rest) + ": not a channel number");
      channelNext_ = *n;
      if (options_.quickEnvelopes)
        quickEnvelope(i);
      return;
    }
    if (const LwsFieldId f = rows->of(doc_.items.back().kind); f != kLwsNoRow)
      itemField(i, f, w);
  }

  LwsValueReader valueReader(std::size_t i, const lws::LineWords &w) const {
    return LwsValueReader{file_.path, i, w};
  }

  // Version 4 and later: the ID on an item line, taken off rest with the blank after it; it
  // must be of the kind.
  ItemId itemLineId(std::size_t i, const lws::LineWords &w, std::string_view &rest,
                    ItemType type) const {
    const std::string_view word = lws::takeItemId(rest);
    const std::optional<std::uint32_t> id = parseHexId(word);
    if (!id)
      fail(i, std::string(w.keyword) + ": " + quoted(word) + " is not an item ID (version " +
                  std::to_string(file_.version) + " gives each item line an ID)");
    if (lwsIdType(*id) != type)
      fail(i, std::string(w.keyword) + " " + hexId(*id) + ": not the ID of " +
                  (type == ItemType::Object   ? "an object (1xxxxxxx)"
                   : type == ItemType::Light  ? "a light (2xxxxxxx)"
                   : type == ItemType::Camera ? "a camera (3xxxxxxx)"
                                              : "a bone (4xxxxxxx to 7xxxxxxx)"));
    return *id;
  }

  void setId(std::size_t i, ItemId id) {
    if (file_.form == LwsForm::Version3)
      return;
    if (part_) {
      doc_.items.back().id = id; // whether another item has it is seen once the parts are joined
      return;
    }
    const auto [at, fresh] = idLines_.emplace(id, std::pair{i, doc_.items.size() - 1});
    if (!fresh)
      fail(i, "the ID " + hexId(id) + " is already that of the item on line " +
                  std::to_string(at->second.first + 1));
    doc_.items.back().id = id;
  }

  void itemField(std::size_t i, LwsFieldId f, const lws::LineWords &w) {
    const LwsFieldRow &row = lwsRow(f);
    if (row.what == LwsRowKind::Motion)
      return; // its channels are what is read of it
    doc_.fieldLines.emplace_back(f, static_cast<std::uint32_t>(i));
    const LwsValueReader reader = valueReader(i, w);
    if (row.what == LwsRowKind::Value) {
      row.value->read(reader, currentItem());
      return;
    }
    if (row.what != LwsRowKind::Link)
      return;
    // Version 3 names a goal by its object's number from 1, 4 and later by its ID.
    const bool number = row.link == LwsLink::Goal && file_.form == LwsForm::Version3;
    links_.push_back(
        {i, doc_.items.size() - 1, f,
         number ? static_cast<std::uint32_t>(reader.integer(0, INT32_MAX)) : reader.itemId()});
  }

  // ------------------------------------------------------------ items

  // Where each item's block ends, once every item is known: an object's block holds its
  // bones and ends at the last line that closes an object (ShadowOptions) after them (while
  // it was the object bones went to), else at the next item; a bone's runs to the next bone
  // or its object's tail.
  void finishItems() {
    std::vector<LwsItem> &items = doc_.items;
    auto closer = closers_.cbegin();
    for (std::size_t k = 0; k < items.size();) {
      LwsItem &item = items[k];
      std::size_t bonesEnd = k + 1; // past the item's bones
      while (bonesEnd < items.size() && items[bonesEnd].kind == LwsKind::Bone)
        ++bonesEnd;
      const std::size_t next =
          bonesEnd < items.size() ? std::size_t{items[bonesEnd].first} : file_.lineCount();
      if (lwsItemType(item.kind) != ItemType::Object) {
        item.end = next;
        k = bonesEnd;
        continue;
      }
      std::size_t closerLine = kNoLine;
      for (; closer != closers_.cend() && *closer < next; ++closer)
        if (*closer >= item.first)
          closerLine = *closer;
      const bool bones = bonesEnd > k + 1;
      const std::size_t lastBoneLine = bones ? items[bonesEnd - 1].first : item.first;
      if (closerLine != kNoLine && closerLine > lastBoneLine) {
        item.tailAt = closerLine;
        item.end = closerLine + 1;
      } else {
        item.tailAt = item.end = next;
      }
      item.bonesAt = bones ? items[k + 1].first : item.tailAt;
      for (std::size_t b = k + 1; b < bonesEnd; ++b)
        items[b].end = b + 1 < bonesEnd ? items[b + 1].first : item.tailAt;
      k = bonesEnd;
    }
  }

  Handle add(std::size_t i, LwsKind kind, const std::string &name) {
    try {
      switch (lwsItemType(kind)) {
      case ItemType::Object:
        return scene_.addObject(name);
      case ItemType::Light:
        return scene_.addLight(name);
      case ItemType::Camera:
        return scene_.addCamera(name);
      case ItemType::Bone:
        return scene_.addBone(doc_.items[static_cast<std::size_t>(object_)].handle, name, true);
      }
    } catch (const SceneLimitError &e) {
      fail(i, e.what());
    }
    return kNoItem;
  }

  // The current item's recorded lines: those given since it began.
  void settleFields() {
    if (!doc_.items.empty()) {
      LwsItem &item = doc_.items.back();
      item.fieldCount = static_cast<std::uint32_t>(doc_.fieldLines.size() - item.fieldsAt);
    }
  }

  // A bone goes to the object before it (its keyword names the line in a refusal).
  void startItem(std::size_t i, std::string_view keyword, LwsKind kind, const std::string &name) {
    if (kind == LwsKind::Bone && object_ < 0)
      fail(i, "a bone outside an object (" + std::string(keyword) +
                  (lightsBegun_ || !doc_.items.empty() ? " after a light or camera)"
                                                       : " before any object)"));
    settleFields();
    if (kind != LwsKind::Bone)
      object_ = -1;
    LwsItem item;
    item.kind = kind;
    item.first = i;
    item.fieldsAt = static_cast<std::uint32_t>(doc_.fieldLines.size());
    item.handle = add(i, kind, name);
    const ItemType type = lwsItemType(kind);
    if (type == ItemType::Object)
      object_ = static_cast<std::int32_t>(doc_.items.size());
    if (type == ItemType::Light || type == ItemType::Camera)
      lightsBegun_ = true;
    doc_.items.push_back(std::move(item));
  }

  // An item line: its words in the file's form, then the item. An object's file is read once
  // the whole scene is: its content directory is found from every path the scene loads.
  void itemLine(std::size_t i, const lws::LineWords &w, const LwsFieldRow &row) {
    const LwsKind kind = row.startKind();
    std::string_view rest = w.rest, name, path;
    std::int64_t layer = 1;
    ItemId id = 0;
    bool loads = false;
    for (const LwsWord word : row.wordsOf(file_.form)) {
      switch (word) {
      case LwsWord::None:
        break;
      case LwsWord::Layer: {
        const std::string_view number = nextWord(rest);
        const std::optional<std::int64_t> n = whole(number);
        if (!n || *n < 1)
          fail(i, std::string(w.keyword) + ": the layer " + quoted(number) +
                      " is not a number from 1");
        layer = *n;
        if (!rest.empty())
          rest.remove_prefix(1);
        break;
      }
      case LwsWord::Id:
        id = itemLineId(i, w, rest, lwsItemType(kind));
        break;
      case LwsWord::Path:
        // Layout takes a path from its first byte past the blanks after the keyword.
        path = lws::trimFront(rest);
        if (path.empty())
          fail(i, std::string(w.keyword) + ": the object file's path is missing");
        loads = true;
        break;
      case LwsWord::Name:
        name = rest;
        break;
      }
    }
    startItem(i, w.keyword, kind, loads ? fileStem(path) : std::string(name));
    setId(i, id);
    if (!loads)
      return;
    const auto layerNumber = static_cast<std::int32_t>(layer - 1);
    currentItem().source = Item::Source{std::string(path), layerNumber};
    if (options_.loadObjects) {
      ObjectFileRecord record;
      record.object = doc_.items.back().handle;
      record.line = i;
      record.path = std::string(path);
      record.layer = layerNumber;
      doc_.objectFiles.push_back(std::move(record));
    }
  }

  // Each object's mesh, from the layer of its file (each file read once), named after the
  // layer when it has a name. A file that is not found or cannot be read leaves its object
  // without a mesh and a warning.
  void loadObjectFiles() {
    if (doc_.objectFiles.empty())
      return;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path scene = fs::absolute(fs::path(file_.path), ec);
    const std::string folder = scene.parent_path().lexically_normal().generic_string();
    std::vector<std::string> relative;
    for (const ObjectFileRecord &record : doc_.objectFiles)
      if (objectPathKind(record.path) == ObjectPathKind::Relative) {
        std::string portable = record.path;
        std::replace(portable.begin(), portable.end(), '\\', '/');
        relative.push_back(std::move(portable));
      }
    doc_.content = findContentDirectory(folder, options_.contentDir, relative);
    std::unordered_map<std::string, ObjectRead> read; // by the file taken
    for (ObjectFileRecord &record : doc_.objectFiles) {
      locateObjectFile(record, folder, doc_.content);
      if (record.outcome == ObjectOutcome::Loaded)
        takeLayer(record, read.try_emplace(record.foundAt).first->second);
      if (record.outcome != ObjectOutcome::Loaded)
        doc_.warnings.push_back(file_.path + ":" + std::to_string(record.line + 1) +
                                ": object file " + quoted(record.path) + " " +
                                objectFileText(record) + "; the object is kept without a mesh");
    }
  }

  void takeLayer(ObjectFileRecord &record, ObjectRead &read) {
    if (!read.file && read.problem.empty()) {
      try {
        read.file = readObject(record.foundAt);
      } catch (const InputError &e) {
        read.problem = e.what();
      }
    }
    if (!read.file) {
      record.outcome = ObjectOutcome::Unreadable;
      record.problem = read.problem;
      return;
    }
    record.format = read.file->format;
    for (const ObjectLayer &l : read.file->layers)
      if (l.number == record.layer) {
        Item &item = scene_.items[static_cast<std::size_t>(record.object)];
        if (!l.name.empty())
          item.name = l.name;
        item.mesh = l.mesh;
        return;
      }
    record.outcome = ObjectOutcome::Unreadable;
    record.problem = record.foundAt + ": the " + std::string(objectFormatName(read.file->format)) +
                     " file has no layer " + std::to_string(record.layer + 1) + " (LAYR number " +
                     std::to_string(record.layer) + ")";
  }

  // ------------------------------------------------------------ links

  struct Link {
    std::size_t line;
    std::size_t item; // in doc_.items
    LwsFieldId field; // its row
    std::uint32_t value;
  };

  // The item a reference names: by the IDs on item lines from version 4, else by where
  // items stand.
  Handle named(ItemId id) const {
    if (file_.form == LwsForm::Version3)
      return scene_.find(id);
    const auto found = idLines_.find(id);
    return found == idLines_.end() ? kNoItem : doc_.items[found->second.second].handle;
  }

  void resolveLinks() {
    doc_.itemOfHandle.assign(scene_.items.size(), -1);
    for (std::size_t k = 0; k < doc_.items.size(); ++k)
      doc_.itemOfHandle[static_cast<std::size_t>(doc_.items[k].handle)] =
          static_cast<std::int32_t>(k);
    std::vector<std::size_t> parentLine(scene_.items.size(), kNoLine);
    for (const Link &link : links_) {
      LwsItem &doc = doc_.items[link.item];
      Item &item = scene_.items[static_cast<std::size_t>(doc.handle)];
      const LwsLink kind = lwsRow(link.field).link;
      const std::string keyword(lwsRow(link.field).keyword);
      if (kind == LwsLink::Goal && file_.form == LwsForm::Version3) {
        if (link.value > scene_.objects.size())
          fail(link.line, keyword + " " + std::to_string(link.value) +
                              ": the scene has no object number " + std::to_string(link.value) +
                              " (it holds " + std::to_string(scene_.objects.size()) +
                              " objects, numbered from 1)");
        if (doc.kind == LwsKind::Bone)
          item.goal = link.value == 0 ? kNoItem : scene_.objects[link.value - 1];
        continue;
      }
      if (kind == LwsLink::Goal && link.value == 0) {
        if (doc.kind == LwsKind::Bone)
          item.goal = kNoItem; // no goal (a later line counts over an earlier one)
        continue;
      }
      const Handle target = named(link.value);
      if (target == kNoItem)
        fail(link.line, keyword + " " + hexId(link.value) + ": the scene has no such item");
      switch (kind) {
      case LwsLink::None:
      case LwsLink::Target:
        doc_.targets.emplace_back(link.line, target);
        continue;
      case LwsLink::Goal:
        if (doc.kind == LwsKind::Bone)
          item.goal = target;
        continue;
      case LwsLink::BonesFrom:
        if (scene_.items[static_cast<std::size_t>(target)].type != ItemType::Object ||
            target == doc.handle)
          fail(link.line, keyword + " " + hexId(link.value) + ": not another object");
        doc.bonesFrom = target;
        continue;
      case LwsLink::Parent:
        break;
      }
      if (target == doc.handle)
        fail(link.line, keyword + ": an item cannot be its own parent");
      if (doc.kind == LwsKind::Bone) {
        const Item &t = scene_.items[static_cast<std::size_t>(target)];
        if (target == item.object)
          item.parent = kNoItem;
        else if (t.type == ItemType::Bone && t.object == item.object)
          item.parent = target;
        else
          fail(link.line, keyword + " " + hexId(link.value) +
                              ": a bone's parent is its own object or one of its bones");
      } else {
        item.parent = target;
      }
      parentLine[static_cast<std::size_t>(doc.handle)] = link.line;
    }
    refuseLoops(parentLine);
  }

  // Every chain of parents ends.
  void refuseLoops(const std::vector<std::size_t> &parentLine) const {
    const std::vector<Handle> loop = scene_.firstParentLoop();
    if (loop.empty())
      return;
    // The loop's first link that a line gives (a root bone hangs on its object by none).
    auto at = loop.begin();
    while (parentLine[static_cast<std::size_t>(*at)] == kNoLine)
      ++at;
    const std::size_t line = parentLine[static_cast<std::size_t>(*at)];
    fail(line, std::string(lineWords(file_.lineText(line)).keyword) +
                   ": the parent links make a loop (" +
                   quoted(scene_.items[static_cast<std::size_t>(loop.front())].name) +
                   " is its own ancestor)");
  }

  const LwsReadOptions &options_;
  LwsScene out_;
  Scene &scene_;
  LwsDocument &doc_;        // the records read
  const LwsDocument &file_; // the file's text, lines and form: doc_, or the whole file's
  bool part_ = false;       // a part of the file (readInParts)
  bool carried_ = false;    // a part from a bone on: its first item stands for that bone's object
  bool overran_ = false;    // a part read past its end (an envelope ran on into the next part)
  bool whole_ = false;      // a part read to its end without a fault
  std::vector<std::uint32_t> itemStarts_;  // lines that may start an item (lwsMayStartItem)
  std::vector<std::size_t> opened_;        // lines of the open blocks
  const LwsFieldRow *keptBlock_ = nullptr; // a block kept as it is is open (Plugin): its row
  std::size_t keptBlockLine_ = 0;
  std::int64_t channelNext_ = -1; // a Channel line was just read: its number
  bool envelope_ = false;         // inside a channel's envelope
  std::int64_t envelopeChannel_ = 0, envelopeCount_ = -1;
  std::size_t envelopeKeys_ = 0, envelopeCountLine_ = kNoLine, envelopeFirstKey_ = kNoLine;
  bool envelopeFirstAtZero_ = false;
  std::size_t resumeAt_ = 0; // an envelope was read whole: the line to read next
  std::int32_t object_ = -1; // in doc_.items: the object bones go to
  // Lines that close an object's block (ShadowOptions) read while an object was the one bones
  // go to, in file order.
  std::vector<std::size_t> closers_;
  bool lightsBegun_ = false;
  std::vector<Link> links_;
  // Version 4 and later: each ID read, its line and its item (in doc_.items).
  std::unordered_map<ItemId, std::pair<std::size_t, std::size_t>> idLines_;
};

} // namespace

LwsScene parseLws(const std::string &text, const std::string &path, const LwsReadOptions &options) {
  const auto copy = std::make_shared<const std::string>(text);
  return Reader({std::shared_ptr<const char>(copy, copy->data()), *copy}, path, options).read();
}

LwsScene loadLwsFile(const std::string &path, const LwsReadOptions &options) {
  if (options.mapFile)
    return Reader(mapInputFile(path, "scene file"), path, options).read();
  const auto copy = std::make_shared<const std::string>(readInputFile(path, "scene file"));
  return Reader({std::shared_ptr<const char>(copy, copy->data()), *copy}, path, options).read();
}

} // namespace standin
