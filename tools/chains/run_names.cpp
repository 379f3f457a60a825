// Chain names for one run, and every bone's own name given back after it.
#include <map>
#include <string>
#include <vector>

#include "host/runtime/commands.h"
#include "tools/chains/run_names.h"

namespace chains {

std::size_t RunNames::chainsRenamed() const {
  std::size_t n = 0;
  for (const Skeleton &skeleton : skeletons)
    for (const Chain &chain : skeleton.chains)
      for (const int m : chain.members)
        if (skeleton.members[static_cast<std::size_t>(m)].runName !=
            skeleton.members[static_cast<std::size_t>(m)].name) {
          ++n;
          break;
        }
  return n;
}

std::size_t RunNames::bonesRenamed() const {
  std::size_t n = 0;
  for (const Skeleton &skeleton : skeletons)
    n += skeleton.renamed();
  return n;
}

RunNames nameChainsForRun(standin::Scene &scene, const std::vector<standin::Handle> &objects,
                          bool processSkelegons, bool convertInPlugin) {
  RunNames names;
  for (const standin::Handle o : objects) {
    const standin::Item &object = scene.items[static_cast<std::size_t>(o)];
    Skeleton skeleton =
        skeletonOf(scene, o, conversionOf(object, processSkelegons, convertInPlugin));
    if (skeleton.renamed() == 0)
      continue;
    for (const Member &member : skeleton.members)
      if (member.bone != standin::kNoItem && member.runName != member.name)
        names.bones.emplace_back(member.bone, member.name);
    if (object.mesh)
      for (const TagRename &r : tagRenames(skeleton, *object.mesh))
        names.tags.push_back(
            {o, r.polygon, r.type,
             object.mesh->polygons[static_cast<std::size_t>(r.polygon)].tags.at(r.type)});
    names.skeletons.push_back(std::move(skeleton));
  }
  applyRunNames(scene, names.skeletons);
  return names;
}

void giveNamesBack(standin::Scene &scene, const RunNames &names, const standin::RunResult &run) {
  for (const auto &[bone, name] : names.bones)
    scene.items[static_cast<std::size_t>(bone)].name = name;
  for (const RunNames::Tag &tag : names.tags)
    scene.items[static_cast<std::size_t>(tag.object)]
        .mesh->polygons[static_cast<std::size_t>(tag.polygon)]
        .tags[tag.type] = tag.text;

  // The bones the conversions made from renamed skelegons, by object and name as made.
  std::map<standin::Handle, std::map<std::string, std::string>> ownName;
  for (const Skeleton &skeleton : names.skeletons)
    for (const Member &member : skeleton.members)
      if (member.polygon >= 0 && member.runName != member.name)
        ownName[skeleton.object][member.runName] = member.name;
  if (ownName.empty())
    return;
  for (const standin::CommandEffect &effect : run.effects) {
    if (!effect.done || effect.row == nullptr ||
        (effect.row->name != "AddBone" && effect.row->name != "SkelegonsToBones"))
      continue;
    for (const standin::CommandEffect::Made &made : effect.made) {
      standin::Item &bone = scene.items[static_cast<std::size_t>(made.item)];
      const auto object = ownName.find(bone.object);
      if (bone.type != standin::ItemType::Bone || object == ownName.end())
        continue;
      const auto own = object->second.find(made.name);
      if (own != object->second.end())
        bone.name = own->second;
    }
  }
}

} // namespace chains
