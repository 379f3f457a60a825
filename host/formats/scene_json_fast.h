// The quick way through a JSON scene: a reader of well-formed scenes that gives up, rather
// than reports, on anything else, so that the careful reader (scene_json.cpp) still words
// every refusal. Whatever it reads, it reads to the scene the careful reader makes.
#ifndef PELLION2_HOST_FORMATS_SCENE_JSON_FAST_H
#define PELLION2_HOST_FORMATS_SCENE_JSON_FAST_H

#include <optional>
#include <string>

#include "host/model/scene.h"

namespace standin {

// The scene, or none when the text is not a scene this reader vouches for (a fault, a
// duplicate key, a string it does not decode, or no quick reader in this build).
std::optional<Scene> readSceneQuickly(const std::string &jsonText, const std::string &path);

} // namespace standin

#endif
