// The scene file reader on any bytes: a scene, or a refusal that names the place. A scene
// it reads is written back and read again, and must come out the same; what the quick reader
// reads, the careful one reads to the same scene.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/formats/scene_json_fast.h"
#include "host/standin.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const std::string text(reinterpret_cast<const char *>(data), size);
  standin::Scene scene;
  try {
    scene = standin::parseScene(text, "fuzz.json");
  } catch (const standin::InputError &e) {
    if (std::string(e.what()).rfind("fuzz.json", 0) != 0) {
      std::fprintf(stderr, "a refusal that does not name the file: %s\n", e.what());
      std::abort();
    }
    return 0;
  }
  std::string written;
  try {
    written = standin::writeScene(scene);
  } catch (const standin::InputError &) {
    return 0; // read, but not writable (a name with a zero byte): refused on the way out
  }
  if (standin::readSceneQuickly(text, "fuzz.json") &&
      standin::writeScene(standin::parseSceneCarefully(text, "fuzz.json")) != written) {
    std::fprintf(stderr, "the quick and the careful reader read different scenes\n");
    std::abort();
  }
  const std::string again = standin::writeScene(standin::parseScene(written, "written.json"));
  if (again != written) {
    std::fprintf(stderr, "a scene changed on its way through a file:\n%s\n----\n%s\n",
                 written.c_str(), again.c_str());
    std::abort();
  }
  return 0;
}
