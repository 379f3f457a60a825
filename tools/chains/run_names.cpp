// Chain names for one run, and every bone's own name given back after it.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/runtime/commands.h"
#include "tools/chains/run_names.h"

namespace chains {

// A chain counts once, at its first member whose run name differs; the break moves on to the next
// chain. With bones "Arm" and "Elbow" run as "Arm" and "Arm (2)", the first member matches and the
// second counts the chain.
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
    // Skelegon members have no bone handle and are skipped here; their old texts are saved as tags
    // below.
    for (const Member &member : skeleton.members)
      if (member.bone != standin::kNoItem && member.runName != member.name)
        names.bones.emplace_back(member.bone, member.name);
    // The tag text is copied from the mesh while it still holds the old value. at() throws if the
    // polygon lacks the tag, so each rename must point at a tag that exists.
    if (object.mesh)
      for (const TagRename &r : tagRenames(skeleton, *object.mesh))
        names.tags.push_back(
            {o, r.polygon, r.type,
             object.mesh->polygons[static_cast<std::size_t>(r.polygon)].tags.at(r.type)});
    names.skeletons.push_back(std::move(skeleton));
  }
  // Renaming waits until every object has been read, since the saved names and tags must be the
  // ones from before the run.
  applyRunNames(scene, names.skeletons);
  return names;
}

// Bones and tags go back by handle and polygon index, so neither may have shifted since
// nameChainsForRun. Bones made during the run have no saved entry and are matched through
// membersOfRun.
void giveNamesBack(standin::Scene &scene, const RunNames &names, const standin::RunResult &run) {
  for (const auto &[bone, name] : names.bones)
    scene.items[static_cast<std::size_t>(bone)].name = name;
  for (const RunNames::Tag &tag : names.tags)
    scene.items[static_cast<std::size_t>(tag.object)]
        .mesh->polygons[static_cast<std::size_t>(tag.polygon)]
        .tags[tag.type] = tag.text;

  // The bones the conversions made from renamed skelegons.
  for (const auto &[bone, of] : membersOfRun(scene, names, run)) {
    const Member &member =
        names.skeletons[of.skeleton].members[static_cast<std::size_t>(of.member)];
    // Members with a bone handle were restored by the first loop, so this handles members that
    // came from a polygon.
    if (member.polygon >= 0 && member.runName != member.name)
      scene.items[static_cast<std::size_t>(bone)].name = member.name;
  }
}

std::unordered_map<standin::Handle, MemberOf>
membersOfRun(const standin::Scene &scene, const RunNames &names, const standin::RunResult &run) {
  std::unordered_map<standin::Handle, MemberOf> members;
  // The skelegons of each object by the name their bones are made with, where it is one's.
  std::map<standin::Handle, std::map<std::string, MemberOf>> made;
  // Duplicates are collected first and erased after the loop. Erasing at the second occurrence
  // would let a third one insert the name again as if it were unique.
  std::set<std::pair<standin::Handle, std::string>> shared;
  for (std::size_t k = 0; k < names.skeletons.size(); ++k) {
    const Skeleton &skeleton = names.skeletons[k];
    for (std::size_t m = 0; m < skeleton.members.size(); ++m) {
      const Member &member = skeleton.members[m];
      const MemberOf of{k, static_cast<int>(m)};
      if (member.bone != standin::kNoItem)
        members[member.bone] = of;
      else if (!made[skeleton.object].emplace(member.runName, of).second)
        shared.emplace(skeleton.object, member.runName);
    }
  }
  for (const auto &[object, name] : shared)
    made[object].erase(name);
  for (const standin::CommandEffect &effect : run.effects) {
    if (!effect.done || effect.row == nullptr ||
        (effect.row->name != "AddBone" && effect.row->name != "SkelegonsToBones"))
      continue;
    for (const standin::CommandEffect::Made &m : effect.made) {
      const standin::Item &bone = scene.items[static_cast<std::size_t>(m.item)];
      const auto object = made.find(bone.object);
      if (bone.type != standin::ItemType::Bone || object == made.end())
        continue;
      // The match uses the name recorded when the bone was made, not its present name in the
      // scene, so names already given back do not disturb it.
      if (const auto of = object->second.find(m.name); of != object->second.end())
        members[m.item] = of->second;
    }
  }
  return members;
}

} // namespace chains
