// Layout scene files for pellion2 run.
#ifndef PELLION2_TOOLS_PELLION2_LAYOUT_SCENE_H
#define PELLION2_TOOLS_PELLION2_LAYOUT_SCENE_H

#include <string>
#include <vector>

#include "host/formats/lws.h"
#include "host/model/scene.h"

namespace tool {

// Layout scene files (.lws): input by extension; the objects to work on (by name, or every
// object with bones or skelegons but one using another's bones), and the scene after the run
// written over the file read (document) or, without one, as a whole new scene.
bool isLayoutScene(const std::string &path);
void selectObjects(standin::Scene &scene, const std::vector<std::string> &names,
                   const standin::LwsDocument *document = nullptr);
void writeLayoutScene(const std::string &out, const std::string &contentDir,
                      const standin::Scene &after, const standin::LwsDocument *document,
                      int version = 3);

} // namespace tool

#endif
