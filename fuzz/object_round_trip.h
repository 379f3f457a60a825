// What every object-file fuzz target holds the reader to: on any bytes, the layers of an
// object of one of the formats, or a refusal naming the file (and, for a chunk, the chunk and
// the offset). Layers it reads are written back as LWO2 and read again, and must come out the
// same.
#ifndef PELLION2_FUZZ_OBJECT_ROUND_TRIP_H
#define PELLION2_FUZZ_OBJECT_ROUND_TRIP_H

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "host/standin.h"

namespace fuzzing {

// The first difference between two readings, or "" when they are the same.
inline std::string difference(const std::vector<standin::ObjectLayer> &a,
                              const std::vector<standin::ObjectLayer> &b) {
  if (a.size() != b.size())
    return std::to_string(a.size()) + " layers, then " + std::to_string(b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    const std::string layer = "layer " + std::to_string(i) + ": ";
    const standin::Mesh &m = a[i].mesh;
    const standin::Mesh &n = b[i].mesh;
    if (a[i].number != b[i].number || a[i].name != b[i].name)
      return layer + "number or name";
    // Bit for bit: a NaN read from a file must come back as the same NaN.
    if (m.points.size() != n.points.size() ||
        (!m.points.empty() &&
         std::memcmp(m.points.data(), n.points.data(), m.points.size() * sizeof m.points[0]) != 0))
      return layer + "points";
    if (m.polygons.size() != n.polygons.size())
      return layer + std::to_string(m.polygons.size()) + " polygons, then " +
             std::to_string(n.polygons.size());
    for (std::size_t p = 0; p < m.polygons.size(); ++p) {
      const std::string polygon = layer + "polygon " + std::to_string(p) + ": ";
      if (m.polygons[p].type != n.polygons[p].type)
        return polygon + "type";
      if (m.polygons[p].points != n.polygons[p].points)
        return polygon + "points";
      if (m.polygons[p].tags != n.polygons[p].tags)
        return polygon + "tags";
    }
  }
  return "";
}

// The reading of the bytes checked; the format they were read as, or none when refused.
inline std::optional<standin::ObjectFormat> checkObjectReading(const std::string &bytes) {
  standin::ObjectFile file;
  try {
    file = standin::parseObject(bytes, "fuzz.lwo");
  } catch (const standin::InputError &e) {
    if (std::string(e.what()).rfind("fuzz.lwo: ", 0) != 0) {
      std::fprintf(stderr, "a refusal that does not name the file: %s\n", e.what());
      std::abort();
    }
    return std::nullopt;
  }
  std::string written;
  try {
    written = standin::writeObjectFile(file.layers);
  } catch (const standin::InputError &) {
    return file.format; // read, but beyond what the writer can hold
  }
  if (const std::string d =
          difference(file.layers, standin::parseObjectFile(written, "written.lwo"));
      !d.empty()) {
    std::fprintf(stderr, "an object changed on its way through a file: %s\n", d.c_str());
    std::abort();
  }
  return file.format;
}

} // namespace fuzzing

#endif
