// Layout scene files for pellion2 run: reading one, choosing the objects to work on, and
// writing the scene after the run as a Layout scene.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/formats/input_file.h"
#include "host/standin.h"
#include "tools/pellion2/layout_scene.h"
#include "tools/pellion2/option_requests.h"
#include "tools/pellion2/output.h"

namespace tool {

namespace {

bool holdsSkeleton(const standin::Item &object) {
  if (object.type != standin::ItemType::Object)
    return false;
  if (!object.bones.empty())
    return true;
  if (!object.mesh)
    return false;
  for (const standin::Polygon &p : object.mesh->polygons)
    if (p.type == standin::fourCC("BONE"))
      return true;
  return false;
}

// A file name made of the name's letters, digits, '-', '_' and '.', the rest as '_'.
std::string fileNamePart(const std::string &name) {
  std::string part;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    part += std::isalnum(u) != 0 || c == '-' || c == '_' || c == '.' ? c : '_';
  }
  return part.empty() ? "object" : part;
}

} // namespace

bool isLayoutScene(const std::string &path) {
  return standin::hasExtension(path, ".lws");
}

void selectObjects(standin::Scene &scene, const std::vector<std::string> &names,
                   const standin::LwsDocument *document) {
  std::vector<standin::Handle> chosen;
  // An object using another's bones (UseBonesFrom) holds none of its own to rig.
  const auto usesOthersBones = [&](standin::Handle o) {
    if (document == nullptr)
      return false;
    const std::int32_t at = document->itemOfHandle[static_cast<std::size_t>(o)];
    return at >= 0 && document->items[static_cast<std::size_t>(at)].bonesFrom != standin::kNoItem;
  };
  if (names.empty()) {
    for (const standin::Handle o : scene.objects)
      if (holdsSkeleton(scene.items[static_cast<std::size_t>(o)]) && !usesOthersBones(o))
        chosen.push_back(o);
  }
  for (const std::string &name : names) {
    bool found = false;
    for (const standin::Handle o : scene.objects)
      if (scene.items[static_cast<std::size_t>(o)].name == name) {
        found = true;
        if (std::find(chosen.begin(), chosen.end(), o) == chosen.end())
          chosen.push_back(o);
      }
    if (!found)
      throw UsageError("--select " + printable(name) + ": the scene has no object of that name");
  }
  scene.selection = chosen;
}

void writeLayoutScene(const std::string &out, const std::string &contentDir,
                      const standin::Scene &after, const standin::LwsDocument *document,
                      int version) {
  namespace fs = std::filesystem;
  try {
    if (document != nullptr) {
      writeOutput(out,
                  [&](const PieceSink &sink) { standin::writeLwsOver(*document, after, sink); });
      return;
    }
    // Objects whose mesh came from no file are written as object files beside the scene.
    standin::Scene scene = after;
    const fs::path folder = fs::absolute(out).parent_path();
    const std::string stem = fs::path(out).stem().string();
    std::set<std::string> used;
    std::vector<std::pair<std::string, std::string>> objectFiles; // path, bytes
    for (const standin::Handle o : scene.objects) {
      standin::Item &object = scene.items[static_cast<std::size_t>(o)];
      if (!object.mesh || object.source)
        continue;
      std::string name = stem + "_" + fileNamePart(object.name);
      for (int k = 2; used.count(name) != 0; ++k)
        name = stem + "_" + fileNamePart(object.name) + "_" + std::to_string(k);
      used.insert(name);
      const fs::path file = folder / (name + ".lwo");
      objectFiles.emplace_back(file.string(),
                               standin::writeObjectFile({{0, object.name, *object.mesh}}));
      object.source = standin::Item::Source{file.string(), 0};
    }
    // Nothing is written unless all of it can be.
    const std::string text =
        standin::writeNewLws(scene, contentDir.empty() ? folder.string() : contentDir, version);
    for (const auto &[path, bytes] : objectFiles)
      writeOutput(path, bytes);
    writeOutput(out, text);
  } catch (const standin::LwsWriteError &e) {
    throw std::runtime_error(out + ": " + e.what());
  } catch (const standin::InputError &e) {
    // The run took place; a scene that cannot be written is not refused input.
    throw std::runtime_error(out + ": " + e.what());
  }
}

} // namespace tool
