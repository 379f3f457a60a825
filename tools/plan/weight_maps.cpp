#include "tools/plan/weight_maps.h"

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "host/formats/input_file.h"

namespace plan {

namespace {

// Big-endian: bytes 00 00 01 02 give 258. There is no bounds check, so the caller must have four
// bytes at `at`. The unsigned char cast keeps bytes from 0x80 up from sign-extending.
std::uint32_t u4(const std::string &bytes, std::size_t at) {
  auto b = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + k]));
  };
  return (b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3);
}

// The layers as the object reader numbers them: one per LAYR chunk, and an implicit first
// one when geometry comes before any LAYR.
struct LayerMaps {
  std::int64_t number = 0;
  std::vector<std::string> maps;
};

std::vector<LayerMaps> layersOf(const std::string &bytes) {
  std::vector<LayerMaps> layers;
  // LWO3 lays its layers and weight maps out as LWO2 does (its nested FORMs are chunks here).
  if (bytes.size() < 12 || bytes.compare(0, 4, "FORM") != 0 ||
      (bytes.compare(8, 4, "LWO2") != 0 && bytes.compare(8, 4, "LWO3") != 0))
    return layers;
  const std::size_t end = std::min<std::size_t>(bytes.size(), std::size_t{u4(bytes, 4)} + 8);
  for (std::size_t at = 12; at + 8 <= end;) {
    const std::string id = bytes.substr(at, 4);
    const std::size_t size = u4(bytes, at + 4);
    const std::size_t body = at + 8;
    if (size > end - body)
      break;
    if (id == "LAYR") {
      LayerMaps layer;
      if (size >= 2)
        layer.number = (static_cast<unsigned char>(bytes[body]) << 8) |
                       static_cast<unsigned char>(bytes[body + 1]);
      layers.push_back(std::move(layer));
    } else if ((id == "PNTS" || id == "POLS" || id == "PTAG") && layers.empty()) {
      layers.emplace_back();
    } else if (id == "VMAP" && !layers.empty() && size > 6 && bytes.compare(body, 4, "WGHT") == 0) {
      const std::size_t name = body + 6;
      const std::size_t stop = bytes.find('\0', name);
      if (stop != std::string::npos && stop < body + size)
        layers.back().maps.push_back(bytes.substr(name, stop - name));
    }
    at = body + size + (size & 1);
  }
  return layers;
}

} // namespace

std::vector<std::vector<std::string>> weightMapsOfLayers(const std::string &bytes) {
  std::vector<std::vector<std::string>> out;
  for (LayerMaps &layer : layersOf(bytes))
    out.push_back(std::move(layer.maps));
  return out;
}

std::vector<KnownWeightMaps> knownWeightMaps(const std::string &inputPath,
                                             const standin::Scene &scene) {
  std::vector<KnownWeightMaps> known;
  try {
    if (standin::hasExtension(inputPath, ".lwo")) {
      const std::vector<LayerMaps> layers =
          layersOf(standin::readInputFile(inputPath, "object file"));
      for (std::size_t k = 0; k < layers.size() && k < scene.objects.size(); ++k)
        known.push_back({scene.objects[k], layers[k].maps});
      return known;
    }
    // An object that loads an LWO2 file has its source; without one the text need not be
    // read again (a large scene's second read would cost more than the plan).
    if (std::none_of(scene.objects.begin(), scene.objects.end(), [&](standin::Handle o) {
          return scene.items[static_cast<std::size_t>(o)].source.has_value();
        }))
      return known;
    const nlohmann::json doc =
        nlohmann::json::parse(standin::readInputFile(inputPath, "scene file"));
    const nlohmann::json &objects = doc.at("objects");
    for (std::size_t k = 0; k < objects.size() && k < scene.objects.size(); ++k) {
      const nlohmann::json &object = objects[k];
      if (!object.contains("lwo") || !object["lwo"].is_string())
        continue;
      const std::string name = object["lwo"].get<std::string>();
      const std::filesystem::path file = std::filesystem::path(inputPath).parent_path() / name;
      const std::vector<LayerMaps> layers =
          layersOf(standin::readInputFile(file.string(), "object file"));
      const LayerMaps *chosen = layers.empty() ? nullptr : &layers.front();
      // The number is matched, not the position; with no match the object is left out. Without an
      // unsigned number the first layer stands.
      if (object.contains("layer") && object["layer"].is_number_unsigned()) {
        chosen = nullptr;
        for (const LayerMaps &layer : layers)
          if (layer.number == object["layer"].get<std::int64_t>())
            chosen = &layer;
      }
      // A layer without weight maps still gets an entry, with an empty list.
      if (chosen != nullptr)
        known.push_back({scene.objects[k], chosen->maps});
    }
  } catch (const std::exception &) {
    // One failure also drops the entries already gathered.
    return {}; // the scene was read already; a second look that fails only knows less
  }
  return known;
}

} // namespace plan
