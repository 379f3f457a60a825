// Polygon tags renamed in an object file: on any bytes the reader takes, every tag of a
// polygon in three renamed (to texts that several polygons share, so that strings are
// rewritten in place and added both), and the file must read back as the same layers with
// those tags renamed, or be refused naming the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/object_round_trip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  std::vector<standin::ObjectLayer> layers;
  try {
    layers = standin::parseObjectFile(bytes, "fuzz.lwo");
  } catch (const standin::InputError &) {
    return 0; // the reader's refusals are fuzz_lwo2's
  }
  std::vector<standin::PolygonTagRename> renames;
  for (std::size_t l = 0; l < layers.size(); ++l)
    for (std::size_t p = 0; p < layers[l].mesh.polygons.size(); ++p)
      for (auto &[type, text] : layers[l].mesh.polygons[p].tags)
        if ((p + type) % 3 != 0 && text.find('\0') == std::string::npos) {
          text += " (" + std::to_string(p % 4) + ")";
          renames.push_back({l, p, type, text});
        }
  std::string renamed;
  try {
    renamed = standin::renamePolygonTags(bytes, "fuzz.lwo", renames);
  } catch (const standin::InputError &e) {
    if (std::string(e.what()).rfind("fuzz.lwo: ", 0) != 0) {
      std::fprintf(stderr, "a refusal that does not name the file: %s\n", e.what());
      std::abort();
    }
    return 0;
  }
  if (const std::string d =
          fuzzing::difference(layers, standin::parseObjectFile(renamed, "renamed.lwo"));
      !d.empty()) {
    std::fprintf(stderr, "the renamed file reads otherwise: %s\n", d.c_str());
    std::abort();
  }
  return 0;
}
