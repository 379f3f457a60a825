// pellion2_make_lwo SCENE.json OUT.lwo [--object K]: writes the mesh of object K (default 0)
// of a scene file as a one-layer LWO2 file named after the object.
#include <fstream>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "host/standin.h"

// The whole object file is built in memory before OUT.lwo is opened, so a bad scene, index or
// missing mesh leaves an existing file as it was. An InputError ends as one line on standard error
// and status 1; command line errors and --help return from CLI11_PARSE instead.
int main(int argc, char **argv) {
  CLI::App app{"Writes an object's mesh of a scene file as an LWO2 object file."};
  std::string scenePath, outPath;
  std::size_t objectIndex = 0;
  app.add_option("scene", scenePath, "scene file (JSON)")->required();
  app.add_option("out", outPath, "LWO2 file to write")->required();
  app.add_option("--object", objectIndex, "index of the object in the scene file");
  CLI11_PARSE(app, argc, argv);

  try {
    const standin::Scene scene = standin::loadSceneFile(scenePath);
    // The index counts along scene.objects, whose entries are positions in scene.items: with two
    // objects, 1 is the last index taken and 2 is refused.
    if (objectIndex >= scene.objects.size())
      throw standin::InputError(scenePath + ": there is no object " + std::to_string(objectIndex) +
                                " (the scene has " + std::to_string(scene.objects.size()) + ")");
    const standin::Item &object = scene.items[scene.objects[objectIndex]];
    if (!object.mesh)
      throw standin::InputError(scenePath + ": /objects/" + std::to_string(objectIndex) +
                                ": the object has no mesh");
    standin::ObjectLayer layer;
    layer.name = object.name;
    layer.mesh = *object.mesh;
    const std::string bytes = standin::writeObjectFile({layer});
    std::ofstream out(outPath, std::ios::binary | std::ios::trunc);
    if (!out)
      throw standin::InputError(outPath + ": cannot open for writing");
    out << bytes;
    // Flushed before the check, since a full disk may show only when buffered bytes go out, and
    // the stream's destructor reports nothing.
    out.flush();
    if (!out)
      throw standin::InputError(outPath + ": cannot write");
  } catch (const standin::InputError &e) {
    std::cerr << "pellion2_make_lwo: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
