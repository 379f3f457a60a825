// Scene files: the stand-in's own JSON scenes, read strictly and written so that they read
// back to the same text.
#ifndef PELLION2_HOST_FORMATS_SCENE_JSON_H
#define PELLION2_HOST_FORMATS_SCENE_JSON_H

#include <string>

#include "host/model/scene.h"

namespace standin {

// Throw InputError naming the file, the place (a JSON pointer, or the byte of a fault of the
// text itself) and its line and column.
Scene loadSceneFile(const std::string &path);
// From the file's text; path names the file in messages and anchors "lwo" paths.
Scene parseScene(const std::string &jsonText, const std::string &path);
// JSON text, every field.
std::string writeScene(const Scene &scene);
void saveSceneFile(const Scene &scene, const std::string &path);

} // namespace standin

#endif
