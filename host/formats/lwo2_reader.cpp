// LightWave object files of every format: layers, points, polygons and polygon tags.
// Everything else in the file (surfaces, vertex maps, images) is stepped over.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/formats/input_file.h"
#include "host/formats/internal/object_tags.h"
#include "host/formats/lwo2.h"
#include "host/model/text.h"

namespace standin {
namespace {

// A chunk or form name as it stands in the file, for messages.
std::string idText(const unsigned char *p) {
  // Makes a chunk name legible in a message even when the bytes are not text. It reads exactly
  // four bytes, so the caller must know that p has four left.
  return escapeBytes(std::string_view(reinterpret_cast<const char *>(p), 4), Escape::NonPrintable);
}

bool printableId(const unsigned char *p) {
  return isFourCCText(std::string_view(reinterpret_cast<const char *>(p), 4));
}

// Reads one object file front to back. read() checks the FORM, then walks its chunks and hands
// each known one to a reader, which works between its body offset and chunkEnd_. The readers share
// state: points fill the current layer, polygons refer to points already read, and polygon tags
// refer to the latest POLS chunk and to the strings of earlier TAGS chunks, so chunk order
// matters. Any fault throws InputError.
class ObjectReader {
public:
  // With places null, nothing is noted and the reading is the same. The path is kept by reference
  // and must outlive the reader.
  ObjectReader(const std::string &path, std::string bytes, ObjectTagPlaces *places = nullptr)
      : path_(path), bytes_(std::move(bytes)),
        data_(reinterpret_cast<const unsigned char *>(bytes_.data())), places_(places) {}

  // Call it once per reader: it moves the layers out at the end.
  ObjectFile read() {
    // Twelve bytes are the FORM name, its size and its type, so the fixed reads at offsets 4 and 8
    // below stay inside the file.
    if (bytes_.size() < 12 || std::memcmp(data_, "FORM", 4) != 0)
      throw InputError(path_ + ": not an IFF file (no FORM header at byte 0)");
    const std::size_t formSize = u4(4);
    format_ = formatOf(data_ + 8);
    // (Compared so that no sum wraps where size_t has 32 bits.)
    if (formSize > bytes_.size() - 8)
      throw InputError(path_ + ": cut short: the FORM at byte 0 claims " +
                       std::to_string(formSize) + " bytes but the file holds only " +
                       std::to_string(bytes_.size() - 8));
    if (formSize < 4)
      throw InputError(path_ + ": the FORM at byte 0 claims " + std::to_string(formSize) +
                       " bytes, too few to hold its type");
    // The size counts from byte 8, so a FORM that claims 100 bytes ends at byte 108. Bytes of the
    // file after that are ignored.
    const std::size_t end = formSize + 8;
    std::size_t at = 12;
    while (at < end) {
      if (end - at < 8)
        throw InputError(path_ + ": cut short: a chunk header at byte " + std::to_string(at) +
                         " runs past the end of the FORM");
      // Set before the size is checked, because fail() builds its message from these two.
      chunk_ = idText(data_ + at);
      chunkAt_ = at;
      const std::size_t size = u4(at + 4);
      const std::size_t body = at + 8;
      if (size > end - body)
        fail(body, "cut short: the chunk claims " + std::to_string(size) + " bytes, past the end " +
                       (end == bytes_.size() ? "of the file"
                                             : "of the FORM at byte " + std::to_string(end)));
      // Every bounds check in the chunk readers is against this end, so it must be set before one
      // of them is called.
      chunkEnd_ = body + size;
      // LWO3's nested FORMs (surfaces, clips, envelopes) are chunks of their own size here,
      // stepped over with every chunk not read. LWOB and LWLO hold no tags, and LWOB no layers.
      const unsigned char *id = data_ + at;
      // The older formats share the names PNTS, POLS and LAYR with the newer ones, but their POLS
      // and LAYR bodies are laid out differently and need readers of their own.
      const bool older = format_ == ObjectFormat::Lwob || format_ == ObjectFormat::Lwlo;
      if (std::memcmp(id, "PNTS", 4) == 0)
        readPoints(body);
      else if (std::memcmp(id, "POLS", 4) == 0)
        older ? readOlderPolygons(body) : readPolygons(body);
      else if (std::memcmp(id, "LAYR", 4) == 0 && format_ != ObjectFormat::Lwob)
        older ? readOlderLayer(body) : readLayer(body);
      else if (std::memcmp(id, "TAGS", 4) == 0 && !older)
        readTags(body);
      else if (std::memcmp(id, "PTAG", 4) == 0 && !older)
        readPolygonTags(body);
      else if (places_ != nullptr && !older)
        noteSurface(id, body);
      at = chunkEnd_ + (size & 1); // odd chunks carry a pad byte
    }
    return {format_, std::move(layers_)};
  }

private:
  ObjectFormat formatOf(const unsigned char *type) const {
    for (const ObjectFormat f :
         {ObjectFormat::Lwo2, ObjectFormat::Lwo3, ObjectFormat::Lwob, ObjectFormat::Lwlo})
      if (std::memcmp(type, objectFormatName(f).data(), 4) == 0)
        return f;
    throw InputError(path_ + ": not a LightWave object file: the FORM at byte 0 is of type '" +
                     idText(type) + "' (byte 8; LWO2, LWO3, LWOB and LWLO are read)");
  }

  // The offset is counted from the start of the file, not of the chunk. Usable only once the chunk
  // walk has set chunk_ and chunkAt_.
  [[noreturn]] void fail(std::size_t offset, const std::string &what) const {
    throw InputError(path_ + ": chunk " + chunk_ + " at byte " + std::to_string(chunkAt_) + ": " +
                     what + " (byte " + std::to_string(offset) + ")");
  }

  // The first comparison keeps the unsigned subtraction from wrapping: s0 can leave the position
  // one past chunkEnd_ when a chunk ends without the string's pad byte.
  void need(std::size_t at, std::size_t n) const {
    if (at > chunkEnd_ || chunkEnd_ - at < n)
      fail(at, "cut short: the data runs past the end of the chunk");
  }

  // Big-endian, and without a bounds check: the caller must have made sure of the four bytes. u2,
  // f4, vx and id4 check for themselves and also advance the position they are given.
  std::uint32_t u4(std::size_t at) const {
    const unsigned char *p = data_ + at;
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
  }
  std::uint32_t u2(std::size_t &at) const {
    need(at, 2);
    const std::uint32_t v = (std::uint32_t{data_[at]} << 8) | std::uint32_t{data_[at + 1]};
    at += 2;
    return v;
  }
  float f4(std::size_t &at) const {
    need(at, 4);
    const std::uint32_t bits = u4(at);
    at += 4;
    // The bits are copied rather than the pointer cast, which would break the language's aliasing
    // rules.
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  // A variable-length index: two bytes, or four when the first byte is 0xFF.
  std::uint32_t vx(std::size_t &at) const {
    need(at, 2);
    // The first byte is a marker and not part of the value, so it is masked off: 00 05 gives 5,
    // while FF 01 00 00 gives 65536. Two bytes reach up to FE FF, which is 65279.
    if (data_[at] == 0xFF) {
      need(at, 4);
      const std::uint32_t v = u4(at) & 0x00FFFFFFu;
      at += 4;
      return v;
    }
    return u2(at);
  }
  // A zero-terminated string padded to an even length.
  std::string s0(std::size_t &at) const {
    const std::size_t start = at;
    while (at < chunkEnd_ && data_[at] != 0)
      ++at;
    if (at >= chunkEnd_)
      fail(start, "a string has no terminating zero byte inside the chunk");
    std::string s(bytes_, start, at - start);
    ++at;
    // The length counted here includes the zero byte: "ab" takes three bytes and a pad, "abc"
    // takes four and none.
    if ((at - start) & 1)
      ++at;
    return s;
  }
  std::uint32_t id4(std::size_t &at) const {
    need(at, 4);
    if (!printableId(data_ + at))
      fail(at, "'" + idText(data_ + at) + "' is not a four-character code");
    const std::uint32_t v = u4(at);
    at += 4;
    return v;
  }

  // The layer that geometry goes to, which is the last one begun. An LWOB file has its LAYR chunks
  // stepped over, so its geometry all lands in the implicit layer. The reference is good only
  // until another layer is added.
  ObjectLayer &layer() {
    if (layers_.empty())
      layers_.emplace_back(); // geometry before any LAYR belongs to an implicit layer 0
    return layers_.back();
  }

  // Strings are appended across TAGS chunks, so a tag index counts through all those read so far.
  // For each chunk the places keep the index of its first string, and for each string the bytes it
  // takes.
  void readTags(std::size_t at) {
    if (places_ != nullptr)
      places_->tagChunks.push_back({chunkAt_, chunkEnd_ - at, tags_.size()});
    while (at < chunkEnd_) {
      const std::size_t begin = at;
      tags_.push_back(s0(at));
      // The pad byte of the last string may be absent, which leaves the position one past the
      // chunk; the noted end is held to the chunk.
      if (places_ != nullptr)
        places_->tags.push_back({tags_.back(), begin, std::min(at, chunkEnd_)});
    }
  }

  // A surface's name: LWO2's SURF chunk begins with it, LWO3's FORM SURF holds it first in
  // a sub-chunk of four blanks. Only noted: the reading steps over surfaces as before.
  void noteSurface(const unsigned char *id, std::size_t body) {
    std::size_t at = body;
    if (std::memcmp(id, "FORM", 4) == 0) {
      // Twelve bytes are the type SURF, the four blanks and the sub-chunk's size; the name starts
      // after them.
      if (chunkEnd_ - body < 12 || std::memcmp(data_ + body, "SURF    ", 8) != 0)
        return;
      at = body + 12;
    } else if (std::memcmp(id, "SURF", 4) != 0) {
      return;
    }
    const std::size_t start = at;
    while (at < chunkEnd_ && data_[at] != 0)
      ++at;
    // A name without a terminating zero is left out rather than refused, so noting places does not
    // reject a file over its surfaces.
    if (at < chunkEnd_)
      places_->surfaces.emplace_back(bytes_, start, at - start);
  }

  void readLayer(std::size_t at) {
    ObjectLayer next;
    next.number = static_cast<std::int32_t>(u2(at));
    u2(at); // flags
    need(at, 12);
    at += 12; // pivot
    next.name = s0(at);
    layers_.push_back(std::move(next));
    // Polygon tags count from the layer's own latest POLS chunk. Without this reset, a PTAG chunk
    // right after LAYR would apply the previous layer's range to the new mesh.
    polsStart_ = polsCount_ = 0;
    havePols_ = false;
  }

  // LWLO: a layer's number, flags and name, no pivot.
  void readOlderLayer(std::size_t at) {
    ObjectLayer next;
    next.number = static_cast<std::int32_t>(u2(at));
    u2(at); // flags
    next.name = s0(at);
    layers_.push_back(std::move(next));
  }

  void readPoints(std::size_t at) {
    const std::size_t size = chunkEnd_ - at;
    // Three four-byte floats make a point. Checking the whole size first means that the loop ends
    // exactly on the chunk's end.
    if (size % 12 != 0)
      fail(at, "the size " + std::to_string(size) + " is not a multiple of 12");
    std::vector<std::array<float, 3>> &points = layer().mesh.points;
    // A layer may have several PNTS chunks; their points are appended, and indexes run through all
    // of them.
    points.reserve(points.size() + size / 12);
    while (at < chunkEnd_) {
      std::array<float, 3> p{};
      p[0] = f4(at);
      p[1] = f4(at);
      p[2] = f4(at);
      points.push_back(p);
    }
  }

  void readPolygons(std::size_t at) {
    Mesh &mesh = layer().mesh;
    const std::uint32_t type = id4(at);
    // Taken before polygons are added, since the mesh may already hold those of earlier POLS
    // chunks.
    polsStart_ = mesh.polygons.size();
    while (at < chunkEnd_) {
      Polygon poly;
      poly.type = type;
      // For example, 0x0403 is a polygon of 3 points with one flag bit set. The flags are dropped.
      const std::uint32_t count = u2(at) & 0x03FFu; // the top 6 bits are flags
      poly.points.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t where = at;
        const std::uint32_t v = vx(at);
        // Only points already read count, so a POLS chunk must come after the points it uses.
        if (v >= mesh.points.size())
          fail(where, "point index " + std::to_string(v) + " is out of range (the layer has " +
                          std::to_string(mesh.points.size()) + " points)");
        poly.points.push_back(v);
      }
      mesh.polygons.push_back(std::move(poly));
    }
    polsCount_ = mesh.polygons.size() - polsStart_;
    havePols_ = true;
  }

  // LWOB and LWLO: faces of two-byte point indexes, each followed by its surface number; a
  // negative one says that a count of detail polygons follows, which are polygons alike.
  void readOlderPolygons(std::size_t at) {
    Mesh &mesh = layer().mesh;
    while (at < chunkEnd_) {
      Polygon poly;
      poly.type = kFaceType;
      // All sixteen bits are the count here; there are no flags to mask off.
      const std::uint32_t count = u2(at);
      poly.points.reserve(count);
      for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t where = at;
        const std::uint32_t v = u2(at);
        if (v >= mesh.points.size())
          fail(where, "point index " + std::to_string(v) + " is out of range (the " +
                          (format_ == ObjectFormat::Lwob ? "object" : "layer") + " has " +
                          std::to_string(mesh.points.size()) + " points)");
        poly.points.push_back(v);
      }
      const std::uint32_t surface = u2(at);
      // The top bit is the sign of a two-byte number. Only the count is skipped: the detail
      // polygons after it have the same layout, so the loop reads them as it does the others.
      if (surface & 0x8000u)
        u2(at); // the count of detail polygons
      mesh.polygons.push_back(std::move(poly));
    }
  }

  // Each entry is a polygon index and a tag index, and the chunk's one type applies to all of
  // them.
  void readPolygonTags(std::size_t at) {
    if (!havePols_)
      fail(at, "polygon tags come before any POLS chunk of the layer");
    const std::uint32_t type = id4(at);
    Mesh &mesh = layer().mesh;
    while (at < chunkEnd_) {
      const std::size_t where = at;
      const std::uint32_t poly = vx(at);
      if (poly >= polsCount_)
        fail(where, "polygon index " + std::to_string(poly) +
                        " is out of range (the last POLS chunk has " + std::to_string(polsCount_) +
                        " polygons)");
      const std::size_t tagAt = at;
      const std::uint32_t tag = u2(at);
      if (tag >= tags_.size())
        fail(tagAt, "tag index " + std::to_string(tag) + " is out of range (TAGS holds " +
                        std::to_string(tags_.size()) + " strings)");
      // The index in the file is relative to the latest POLS chunk: if 10 polygons came before
      // that chunk, entry 2 tags mesh polygon 12. A second entry for the same polygon and type
      // replaces the text, while the places keep both.
      mesh.polygons[polsStart_ + poly].tags[type] = tags_[tag];
      // The layer index cannot wrap below zero, because a POLS chunk has been read and that made
      // sure of a layer.
      if (places_ != nullptr)
        places_->polygonTags.push_back({layers_.size() - 1, polsStart_ + poly, type, tag, tagAt});
    }
  }

  const std::string &path_;
  const std::string bytes_;
  ObjectFormat format_ = ObjectFormat::Lwo2;
  // Must stay declared after bytes_, since members are initialised in that order and this one
  // points into it. A copied reader would still point into the first one's bytes.
  const unsigned char *const data_; // bytes_ as unsigned bytes
  std::vector<std::string> tags_;
  std::vector<ObjectLayer> layers_;
  std::string chunk_;
  std::size_t chunkAt_ = 0, chunkEnd_ = 0;
  std::size_t polsStart_ = 0, polsCount_ = 0; // polygons of the most recent POLS chunk
  bool havePols_ = false;
  ObjectTagPlaces *places_; // noted as the file is read, when asked for
};

} // namespace

// formatOf compares these names with the file's type field, so each must be exactly the four bytes
// that stand in the file.
std::string_view objectFormatName(ObjectFormat format) {
  switch (format) {
  case ObjectFormat::Lwo2:
    return "LWO2";
  case ObjectFormat::Lwo3:
    return "LWO3";
  case ObjectFormat::Lwob:
    return "LWOB";
  case ObjectFormat::Lwlo:
    return "LWLO";
  }
  return "LWO2";
}

bool objectFormatHoldsSkelegons(ObjectFormat format) {
  return format == ObjectFormat::Lwo2 || format == ObjectFormat::Lwo3;
}

ObjectFile readObject(const std::string &path) {
  return ObjectReader(path, readInputFile(path, "object file")).read();
}

ObjectFile parseObject(const std::string &bytes, const std::string &path) {
  return ObjectReader(path, bytes).read();
}

// Runs the full reading and drops the layers, so a file that parseObject refuses is refused here
// with the same error.
ObjectTagPlaces readObjectTagPlaces(const std::string &bytes, const std::string &path) {
  ObjectTagPlaces places;
  ObjectReader(path, bytes, &places).read();
  return places;
}

std::vector<ObjectLayer> loadObjectFile(const std::string &path) {
  return readObject(path).layers;
}

std::vector<ObjectLayer> parseObjectFile(const std::string &bytes, const std::string &path) {
  return parseObject(bytes, path).layers;
}

Scene sceneFromObjectFile(const std::string &path) {
  std::vector<ObjectLayer> layers = loadObjectFile(path);
  // Names the layers that have no name of their own: "ship/hull.lwo" gives "hull", and several
  // unnamed layers all pass the same one.
  const std::string base = std::filesystem::path(path).stem().string();
  Scene scene;
  for (std::size_t i = 0; i < layers.size(); ++i) {
    ObjectLayer &layer = layers[i];
    Handle object = kNoItem;
    try {
      object = scene.addObject(layer.name.empty() ? base : layer.name, std::move(layer.mesh));
      // Keeps the file and the layer's own number with the item, not its position in the file; the
      // two can differ.
      scene.items[static_cast<std::size_t>(object)].source = Item::Source{path, layer.number};
    } catch (const SceneLimitError &e) {
      // The scene's own error does not know the file, so it is thrown again as an input error with
      // the path, the layer's position counted from 1 and its number. Only the mesh was moved
      // from, so the number is still there to report.
      throw InputError(path + ": layer " + std::to_string(i + 1) + " of " +
                       std::to_string(layers.size()) + " (number " + std::to_string(layer.number) +
                       "): " + e.what() + ", and each layer becomes one");
    }
    scene.selection.push_back(object);
  }
  return scene;
}

} // namespace standin
