// pellion2_make_lwo SCENE.json OUT.lwo [--object K] [--format F] [--weight-maps]: writes the
// mesh of object K (default 0) of a scene file as a one-layer object file named after the
// object: LWO2 (the default, as the stand-in writes objects), or for the tests the formats of
// other LightWaves, laid out as those write them: LWO3 (the same geometry chunks with a
// bounding box, then each surface and a clip as a nested FORM whose sub-chunks have 4-byte
// sizes), LWOB and LWLO (faces alone, with two-byte indexes and surface numbers). With
// --weight-maps, a weight map (VMAP WGHT) for each "BNWT" tag of its skelegons, over the
// skelegon's points (LWO2 and LWO3).
#include <algorithm>
#include <array>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "host/standin.h"

namespace {

using standin::InputError;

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
void putS0(std::string &out, const std::string &text) {
  out += text;
  out += '\0';
  if ((text.size() + 1) & 1)
    out += '\0';
}
std::string chunk(const char *id, const std::string &body) {
  std::string out(id, 4);
  putU4(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (body.size() & 1)
    out += '\0';
  return out;
}
// LWO2's sub-chunks (in SURF) have two-byte sizes; LWO3's have four, as its chunks do.
std::string subChunk2(const char *id, const std::string &body) {
  std::string out(id, 4);
  putU2(out, static_cast<std::uint32_t>(body.size()));
  out += body;
  if (body.size() & 1)
    out += '\0';
  return out;
}
std::string form(const char *type, const std::string &chunks) {
  return chunk("FORM", std::string(type, 4) + chunks);
}

struct Chunk {
  std::string id, body;
};

// The chunks of an IFF FORM the stand-in wrote.
std::vector<Chunk> chunksOf(const std::string &bytes) {
  std::vector<Chunk> chunks;
  const auto u4 = [&](std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < 4; ++k)
      v = v << 8 | static_cast<unsigned char>(bytes[at + k]);
    return v;
  };
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    const std::size_t size = u4(at + 4);
    chunks.push_back({bytes.substr(at, 4), bytes.substr(at + 8, size)});
    at += 8 + size + (size & 1);
  }
  return chunks;
}

// Each BNWT tag's weight map: weight 1 on the points of the skelegons that name it.
std::map<std::string, std::set<std::uint32_t>> weightMaps(const standin::Mesh &mesh) {
  std::map<std::string, std::set<std::uint32_t>> maps;
  for (const standin::Polygon &p : mesh.polygons)
    if (const auto tag = p.tags.find(standin::kBnwtTag);
        p.type == standin::kBoneType && tag != p.tags.end() && !tag->second.empty())
      maps[tag->second].insert(p.points.begin(), p.points.end());
  return maps;
}

std::string vmapChunks(const standin::Mesh &mesh) {
  std::string out;
  for (const auto &[name, points] : weightMaps(mesh)) {
    std::string body = "WGHT";
    putU2(body, 1);
    putS0(body, name);
    for (const std::uint32_t p : points) {
      putU2(body, p); // the fixtures' meshes have fewer than 0xFF00 points
      putF4(body, 1.0f);
    }
    out += chunk("VMAP", body);
  }
  return out;
}

std::vector<std::string> surfacesOf(const standin::Mesh &mesh) {
  std::vector<std::string> names;
  for (const standin::Polygon &p : mesh.polygons)
    if (const auto tag = p.tags.find(standin::kSurfTag);
        tag != p.tags.end() && std::find(names.begin(), names.end(), tag->second) == names.end())
      names.push_back(tag->second);
  if (names.empty())
    names.push_back("Default");
  return names;
}

std::string lwo2(const standin::ObjectLayer &layer, bool maps) {
  std::string chunks;
  for (const Chunk &c : chunksOf(standin::writeObjectFile({layer}))) {
    chunks += chunk(c.id.c_str(), c.body);
    if (c.id == "PNTS" && maps)
      chunks += vmapChunks(layer.mesh);
  }
  return form("LWO2", chunks);
}

std::string lwo3(const standin::ObjectLayer &layer, bool maps) {
  std::string chunks;
  for (const Chunk &c : chunksOf(standin::writeObjectFile({layer}))) {
    chunks += chunk(c.id.c_str(), c.body);
    if (c.id != "PNTS")
      continue;
    std::array<float, 3> low{0, 0, 0}, high{0, 0, 0};
    for (std::size_t k = 0; k < 3; ++k) {
      for (std::size_t i = 0; i < layer.mesh.points.size(); ++i) {
        const float v = layer.mesh.points[i][k];
        low[k] = i == 0 ? v : std::min(low[k], v);
        high[k] = i == 0 ? v : std::max(high[k], v);
      }
    }
    std::string box;
    for (const float v : low)
      putF4(box, v);
    for (const float v : high)
      putF4(box, v);
    chunks += chunk("BBOX", box);
    if (maps)
      chunks += vmapChunks(layer.mesh);
  }
  // Each surface: its name and source under a four-blank ID, its version, smoothing and
  // sides, and an empty node graph; then one still image clip.
  for (const std::string &name : surfacesOf(layer.mesh)) {
    std::string names;
    putS0(names, name);
    putS0(names, "");
    std::string version, smoothing, sides;
    putU4(version, 950);
    putF4(smoothing, 1.5625f);
    putU2(sides, 1);
    std::string graph;
    putU4(graph, 1);
    chunks +=
        form("SURF", chunk("    ", names) + chunk("VERS", version) + chunk("SMAN", smoothing) +
                         chunk("SIDE", sides) + form("NODS", chunk("VERS", graph)));
  }
  std::string index, image;
  putU4(index, 1);
  putS0(image, "Images/skin.png");
  chunks += form("CLIP", chunk("    ", index) + form("STIL", chunk("    ", image)));
  return form("LWO3", chunks);
}

// LWOB and LWLO: the faces alone (an LWOB holds no skelegons), each with its surface's number
// from 1; LWLO with a layer chunk first.
std::string lwob(const standin::ObjectLayer &layer, bool layered) {
  const standin::Mesh &mesh = layer.mesh;
  if (mesh.points.size() > 0x10000)
    throw InputError("an LWOB object holds at most 65536 points");
  const std::vector<std::string> surfaces = surfacesOf(mesh);
  std::string chunks;
  if (layered) {
    std::string body;
    putU2(body, static_cast<std::uint32_t>(layer.number));
    putU2(body, 0);
    putS0(body, layer.name);
    chunks += chunk("LAYR", body);
  }
  std::string points, names, polygons;
  for (const auto &p : mesh.points)
    for (const float v : p)
      putF4(points, v);
  for (const std::string &name : surfaces)
    putS0(names, name);
  for (const standin::Polygon &p : mesh.polygons) {
    if (p.type != standin::kFaceType)
      continue;
    putU2(polygons, static_cast<std::uint32_t>(p.points.size()));
    for (const std::uint32_t v : p.points)
      putU2(polygons, v);
    const auto tag = p.tags.find(standin::kSurfTag);
    const auto surface = tag == p.tags.end()
                             ? surfaces.begin()
                             : std::find(surfaces.begin(), surfaces.end(), tag->second);
    putU2(polygons, static_cast<std::uint32_t>(surface - surfaces.begin() + 1));
  }
  chunks += chunk("PNTS", points) + chunk("SRFS", names) + chunk("POLS", polygons);
  for (const std::string &name : surfaces) {
    std::string body;
    putS0(body, name);
    body += subChunk2("COLR", std::string("\xC8\xC8\xC8\x00", 4));
    chunks += chunk("SURF", body);
  }
  return form(layered ? "LWLO" : "LWOB", chunks);
}

} // namespace

int main(int argc, char **argv) {
  CLI::App app{"Writes an object's mesh of a scene file as an object file."};
  std::string scenePath, outPath, format = "LWO2";
  std::size_t objectIndex = 0;
  bool maps = false;
  app.add_option("scene", scenePath, "scene file (JSON)")->required();
  app.add_option("out", outPath, "object file to write")->required();
  app.add_option("--object", objectIndex, "index of the object in the scene file");
  app.add_option("--format", format, "LWO2 (the default), LWO3, LWOB or LWLO")
      ->check(CLI::IsMember({"LWO2", "LWO3", "LWOB", "LWLO"}));
  app.add_flag("--weight-maps", maps, "a weight map for each BNWT tag (LWO2 and LWO3)");
  CLI11_PARSE(app, argc, argv);

  try {
    const standin::Scene scene = standin::loadSceneFile(scenePath);
    if (objectIndex >= scene.objects.size())
      throw InputError(scenePath + ": there is no object " + std::to_string(objectIndex) +
                       " (the scene has " + std::to_string(scene.objects.size()) + ")");
    const standin::Item &object = scene.items[scene.objects[objectIndex]];
    if (!object.mesh)
      throw InputError(scenePath + ": /objects/" + std::to_string(objectIndex) +
                       ": the object has no mesh");
    standin::ObjectLayer layer;
    layer.name = object.name;
    layer.mesh = *object.mesh;
    const std::string bytes = format == "LWO3"   ? lwo3(layer, maps)
                              : format == "LWOB" ? lwob(layer, false)
                              : format == "LWLO" ? lwob(layer, true)
                              : maps             ? lwo2(layer, true)
                                                 : standin::writeObjectFile({layer});
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out)
      throw InputError(outPath + ": cannot open for writing");
    out << bytes;
    out.flush();
    if (!out)
      throw InputError(outPath + ": cannot write");
  } catch (const InputError &e) {
    std::cerr << "pellion2_make_lwo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
