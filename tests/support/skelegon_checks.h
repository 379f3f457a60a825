// Scenes with skelegons and checks of the bones converted from them.
#ifndef PELLION2_TESTS_SUPPORT_SKELEGON_CHECKS_H
#define PELLION2_TESTS_SUPPORT_SKELEGON_CHECKS_H

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host/standin.h"
#include "tests/support/rig_check.h"

namespace testkit {

// Options that leave the conversion alone in the run: the two skelegon options as given,
// every name and goal option off.
std::map<std::string, bool> conversionOnly(bool inPlugin = true);

// The commands of one object's skelegon stage: those after its first "SelectItem" and
// before its second.
std::vector<std::string> skelegonStage(const std::vector<std::string> &transcript,
                                       standin::ItemId object);

// The commands that add one bone from a skelegon, numbers as printed.
std::vector<std::string>
addBoneCommands(const std::string &name, const std::string &position, const std::string &restLength,
                const std::string &rotation,
                const std::optional<std::string> &weightMap = std::nullopt);

// A skelegon of an object's mesh as its bone should come out: world base and tip.
struct Skelegon {
  std::string name;
  standin::Vec3 base, tip;
  std::optional<std::string> weightMap;
};
// The two-vertex "BONE" polygons of the object's mesh, in scan order.
std::vector<Skelegon> skelegonsOf(const standin::Scene &scene, standin::Handle object);
// The skelegon of that PART name; fails the test unless there is exactly one.
Skelegon skelegonNamed(const std::vector<Skelegon> &skelegons, const std::string &name);

// The bone stands where the skelegon lies: name, world base and tip within 1e-6, rest
// length, weight map, active.
void expectBoneFromSkelegon(const standin::Scene &scene, standin::Handle bone, const Skelegon &s);

// The names of the object's bones by index.
std::vector<std::string> boneNames(const standin::Scene &scene, standin::Handle object);

} // namespace testkit

#endif
