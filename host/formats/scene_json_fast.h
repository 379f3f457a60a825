// The quick way through a JSON scene: a reader of well-formed scenes that gives up, rather
// than reports, on anything else, so that the careful reader (scene_json.cpp) still words
// every refusal. Whatever it reads, it reads to the scene the careful reader makes.
#ifndef PELLION2_HOST_FORMATS_SCENE_JSON_FAST_H
#define PELLION2_HOST_FORMATS_SCENE_JSON_FAST_H

#include <optional>
#include <string>
#include <string_view>

#include "host/model/scene.h"

namespace standin {

// The scene, or none when the text is not a scene this reader vouches for (a fault, a
// duplicate key, a string or a number it does not read as the careful reader does).
std::optional<Scene> readSceneQuickly(std::string_view jsonText, const std::string &path);

} // namespace standin

#endif
