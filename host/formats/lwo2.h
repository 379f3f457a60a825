// LightWave object files: layers, points, polygons and polygon tags, read from the formats of
// every LightWave (LWO2, and LWO3, LWOB and LWLO as far as they hold them); written as LWO2.
#ifndef PELLION2_HOST_FORMATS_LWO2_H
#define PELLION2_HOST_FORMATS_LWO2_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/scene.h"

namespace standin {

// One layer's mesh, with its layer number (as the LAYR chunk gives it) and name.
struct ObjectLayer {
  std::int32_t number = 0;
  std::string name;
  Mesh mesh;
};

// The FORM types read: LWO2 (LightWave 6 to 2015), LWO3 (2018 and later: the same geometry
// chunks, surfaces and clips in nested FORMs), LWOB (5 and before: points and polygons, no
// layers, tags or skelegons) and LWLO (LWOB with layers).
enum class ObjectFormat : std::uint8_t { Lwo2, Lwo3, Lwob, Lwlo };
std::string_view objectFormatName(ObjectFormat format); // "LWO2", ...
// Whether the format can hold skelegons (BONE polygons): LWOB and LWLO give polygons no type.
bool objectFormatHoldsSkelegons(ObjectFormat format);

struct ObjectFile {
  ObjectFormat format = ObjectFormat::Lwo2;
  std::vector<ObjectLayer> layers; // in file order
};

// An object file of any of the formats; throw InputError naming the file and the place (the
// chunk and the byte).
ObjectFile readObject(const std::string &path);
// The same from the file's bytes; path names the file in messages.
ObjectFile parseObject(const std::string &bytes, const std::string &path);
// The layers alone, as readObject and parseObject give them.
std::vector<ObjectLayer> loadObjectFile(const std::string &lwoPath);
std::vector<ObjectLayer> parseObjectFile(const std::string &bytes, const std::string &path);
// A scene holding one object per layer of an object file, all of them selected. A file of
// more layers than a scene holds objects is refused.
Scene sceneFromObjectFile(const std::string &lwoPath);

// An LWO2 file's bytes holding the layers: TAGS, then per layer LAYR, PNTS, and a POLS chunk
// per run of polygons of one type, each followed by a PTAG chunk per tag type in the run.
// Throws InputError for what the format cannot hold (a zero byte in a text, a polygon of
// more than 1023 points, a layer number above 65535).
std::string writeObjectFile(const std::vector<ObjectLayer> &layers);

// A polygon tag to give a new text: the polygon by its layer (index in file order, as
// readObject gives the layers) and its index in the layer's mesh.
struct PolygonTagRename {
  std::size_t layer = 0;
  std::size_t polygon = 0;
  std::uint32_t type = 0; // the tag type ("PART", "BONE", ...)
  std::string text;
};
// The bytes of an object file (LWO2 or LWO3) with those tags renamed, and no other byte
// changed but the TAGS strings and sizes that this takes: a string that only the renamed
// tags use is rewritten where it stands; otherwise the new text is added at the end of the
// (last) TAGS chunk and the renamed PTAG entries point at it. Throws InputError for a file
// readObject refuses, a polygon without a tag of the type, a text holding a zero byte, and
// what the format cannot hold (more than 65536 tag strings).
std::string renamePolygonTags(const std::string &bytes, const std::string &path,
                              const std::vector<PolygonTagRename> &renames);

} // namespace standin

#endif
