// The weight maps of the objects' meshes, where the input names them: LWO2 and LWO3 files
// keep them in VMAP chunks, which the scene model does not hold.
#ifndef PELLION2_TOOLS_PLAN_WEIGHT_MAPS_H
#define PELLION2_TOOLS_PLAN_WEIGHT_MAPS_H

#include <string>
#include <vector>

#include "host/model/scene.h"
#include "tools/plan/plan.h"

namespace plan {

// The weight map names of each layer of an LWO2 or LWO3 file's bytes, in layer order.
std::vector<std::vector<std::string>> weightMapsOfLayers(const std::string &bytes);

// For an LWO2 object file (one object per layer) or a JSON scene whose objects load LWO2
// files: the weight maps of those objects. Objects whose meshes come from elsewhere are
// left out (their weight maps are unknown); a file that cannot be read gives nothing.
std::vector<KnownWeightMaps> knownWeightMaps(const std::string &inputPath,
                                             const standin::Scene &scene);

} // namespace plan

#endif
