// pellion2 run --tree: the rig as text.
#ifndef PELLION2_TOOLS_PELLION2_TREE_H
#define PELLION2_TOOLS_PELLION2_TREE_H

#include <string>
#include <vector>

#include "host/model/scene.h"

namespace tool {

// The bones of each object as an indented tree, with the items hanging on them.
std::string treeText(const standin::Scene &scene, const std::vector<standin::Handle> &objects);

} // namespace tool

#endif
