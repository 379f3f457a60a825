// The scene that pellion2 run and plan work on, read from the file named.
#ifndef PELLION2_TOOLS_PELLION2_INPUT_H
#define PELLION2_TOOLS_PELLION2_INPUT_H

#include <optional>
#include <string>
#include <vector>

#include "host/formats/lws.h"
#include "host/model/scene.h"

namespace tool {

// The input of run and plan: a JSON scene, an object file or a Layout scene (with the
// document its write-back needs), the objects to work on chosen by name, or for a Layout
// scene every object with bones or skelegons. A Layout scene's warnings (object files not
// found or not readable) go to standard error, after the content directory when it was found
// above the scene. An object --select names whose file is not readable is refused.
struct Input {
  standin::Scene scene;
  std::optional<standin::LwsDocument> document;
};
// Whether the scene read has an object left out.
bool objectLeftOut(const Input &input);
// A Layout scene that the run writes over (writtenOver) is read into a copy of its bytes.
Input loadInput(const std::string &path, const std::string &contentDir,
                const std::vector<std::string> &select, bool writtenOver = false);

} // namespace tool

#endif
