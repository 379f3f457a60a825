// A small LWO2 writer: enough for test fixtures and the shipped example objects.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/formats/lwo2.h"

namespace standin {
namespace {

// High byte first. Bits above the low 16 would be lost, so callers keep v in range: putVx by its
// comparison, writeObjectFile by its checks.
void putU2(std::string &out, std::uint32_t v) {
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}

void putU4(std::string &out, std::uint32_t v) {
  putU2(out, v >> 16);
  putU2(out, v & 0xFFFF);
}

void putF4(std::string &out, float f) {
  std::uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  putU4(out, bits);
}

// Indexes from 0xFF00 on take the four-byte form, marked by a first byte of 0xFF.
void putVx(std::string &out, std::uint32_t v) {
  if (v > 0x00FFFFFFu)
    throw InputError("object file: index " + std::to_string(v) + " does not fit 24 bits");
  // 0xFEFF is written as FE FF and 0xFF00 as FF 00 FF 00; in two bytes the latter would start with
  // the marker and be misread.
  if (v < 0xFF00u)
    putU2(out, v);
  else
    putU4(out, v | 0xFF000000u);
}

void putS0(std::string &out, const std::string &text) {
  // A reader ends the text at the first zero byte, so the rest would be taken for other data.
  if (text.find('\0') != std::string::npos)
    throw InputError("object file: a text holds a zero byte");
  out += text;
  out += '\0';
  // "ab" plus its zero is 3 bytes and gets a pad; the empty text takes 2 bytes in all.
  if ((text.size() + 1) & 1)
    out += '\0';
}

void putChunk(std::string &out, const char *id, const std::string &body) {
  out.append(id, 4);
  // The size written leaves out the pad byte, as the reader expects.
  putU4(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (body.size() & 1)
    out += '\0';
}

} // namespace

std::string writeObjectFile(const std::vector<ObjectLayer> &layers) {
  // Every tag text once, in order of first use.
  std::vector<const std::string *> tagList;
  // emplace inserts a text once, numbered by the list's size at that moment. The list points into
  // layers, which stays unchanged during the call.
  std::map<std::string, std::uint32_t> tagIndex;
  for (const ObjectLayer &layer : layers)
    for (const Polygon &poly : layer.mesh.polygons)
      for (const auto &entry : poly.tags)
        if (tagIndex.emplace(entry.second, static_cast<std::uint32_t>(tagList.size())).second)
          tagList.push_back(&entry.second);
  if (tagList.size() > 0xFFFF)
    throw InputError("object file: more than 65535 distinct tag texts");

  std::string form = "LWO2";
  std::string tags;
  for (const std::string *text : tagList)
    putS0(tags, *text);
  putChunk(form, "TAGS", tags);

  for (const ObjectLayer &layer : layers) {
    if (layer.number < 0 || layer.number > 0xFFFF)
      throw InputError("object file: layer number " + std::to_string(layer.number) +
                       " does not fit 16 bits");
    std::string layr;
    putU2(layr, static_cast<std::uint32_t>(layer.number));
    putU2(layr, 0);        // flags
    layr.append(12, '\0'); // pivot at the origin
    putS0(layr, layer.name);
    putChunk(form, "LAYR", layr);

    std::string pnts;
    for (const auto &p : layer.mesh.points)
      for (float c : p)
        putF4(pnts, c);
    putChunk(form, "PNTS", pnts);

    // Polygons of one type go into one POLS chunk; runs keep the file order of the polygons.
    const std::vector<Polygon> &polys = layer.mesh.polygons;
    // Types A A B A give three POLS chunks, not two, so that the order of the polygons survives.
    for (std::size_t start = 0; start < polys.size();) {
      std::size_t stop = start;
      while (stop < polys.size() && polys[stop].type == polys[start].type)
        ++stop;
      std::string pols;
      putU4(pols, polys[start].type);
      std::map<std::uint32_t, std::string> ptags; // tag type to PTAG body
      for (std::size_t i = start; i < stop; ++i) {
        const Polygon &poly = polys[i];
        if (poly.points.size() > 0x3FF) // the count's 10 bits; the top 6 are flags
          throw InputError("object file: a polygon has " + std::to_string(poly.points.size()) +
                           " points; the format holds at most 1023");
        putU2(pols, static_cast<std::uint32_t>(poly.points.size()));
        for (std::uint32_t v : poly.points) {
          if (v >= layer.mesh.points.size())
            throw InputError("object file: point index " + std::to_string(v) + " is out of range");
          putVx(pols, v);
        }
        for (const auto &[type, text] : poly.tags) {
          // The first polygon with this tag type creates an empty body, which then gets the type
          // that opens the chunk.
          std::string &body = ptags[type];
          if (body.empty())
            putU4(body, type);
          // Counted from the start of the run, since PTAG indexes refer to the POLS chunk before
          // them: with start 4, polygon 6 is written as 2.
          putVx(body, static_cast<std::uint32_t>(i - start));
          putU2(body, tagIndex.at(text));
        }
      }
      putChunk(form, "POLS", pols);
      for (const auto &entry : ptags)
        putChunk(form, "PTAG", entry.second);
      start = stop;
    }
  }

  std::string file = "FORM";
  // form begins with its type, so the size counts those 4 bytes; the name FORM and the size itself
  // are left out.
  putU4(file, static_cast<std::uint32_t>(form.size()));
  return file + form;
}

} // namespace standin
