// LWO2 object files: layers, points, polygons and polygon tags.
#ifndef PELLION2_HOST_FORMATS_LWO2_H
#define PELLION2_HOST_FORMATS_LWO2_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/model/scene.h"

namespace standin {

// One layer's mesh, with its layer number (as the LAYR chunk gives it) and name.
struct ObjectLayer {
  std::int32_t number = 0;
  std::string name;
  Mesh mesh;
};

// The layers of an LWO2 file, in file order; throw InputError naming the file and the place.
std::vector<ObjectLayer> loadObjectFile(const std::string &lwoPath);
// The same from the file's bytes; path names the file in messages.
std::vector<ObjectLayer> parseObjectFile(const std::string &bytes, const std::string &path);
// A scene holding one object per layer of an LWO2 file, all of them selected. A file of
// more layers than a scene holds objects is refused.
Scene sceneFromObjectFile(const std::string &lwoPath);

// An LWO2 file's bytes holding the layers: TAGS, then per layer LAYR, PNTS, and a POLS chunk
// per run of polygons of one type, each followed by a PTAG chunk per tag type in the run.
// Throws InputError for what the format cannot hold (a zero byte in a text, a polygon of
// more than 1023 points, a layer number above 65535).
std::string writeObjectFile(const std::vector<ObjectLayer> &layers);

} // namespace standin

#endif
