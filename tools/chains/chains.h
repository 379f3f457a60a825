// Chains found by the skeleton's shape. The plug-in reads chains from names alone (a bone
// ends its chain when no child shares its base name), and characters made bone by bone carry
// a name each. Read by shape, a chain starts at a root bone or at a child of a bone with
// several children and runs down through bones with exactly one child to a bone with none or
// several. Giving each such chain one base name in the numbered form the plug-in reads as a
// chain ("Arm", "Arm (2)", "Arm (3)") makes the rig the animator means; names the plug-in
// already reads (a flag, a base name shared with a parent or a child) are left as they are.
//
// The skeleton is either bones or skelegons (BONE polygons of an object's mesh, linked tip to
// base as the plug-in links them), or both where the host's conversion adds the skelegons'
// bones beside the object's own.
#ifndef PELLION2_TOOLS_CHAINS_CHAINS_H
#define PELLION2_TOOLS_CHAINS_CHAINS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/model/scene.h"

namespace chains {

// Which skeleton of an object the rig is made from, by the options of the run.
enum class Conversion : std::uint8_t {
  None,   // the bones (skelegons left alone, or a null the plug-in's conversion skips)
  Plugin, // the plug-in's own: the skelegons, named as rules::skelegonName names them
  Host,   // SkelegonsToBones: the bones, and beside them the skelegons named by "PART"
};
Conversion conversionOf(const standin::Item &object, bool processSkelegons, bool convertInPlugin);

// Why a bone takes its chain's numbered name, or keeps its own.
enum class Fate : std::uint8_t {
  ChainNamed,     // takes its chain's name (its first bone keeps its own where that is it)
  LoneBone,       // a chain of one bone: its name alone makes it a chain end
  SharesBaseName, // shares its base name with its parent or a child: a chain by name already
  Flagged,        // "_F", "_G", "_N" or "_I": it ends or starts a chain as its name says
  NoPartTag,      // a skelegon without a "PART" tag, named by its "BONE" tag or not at all
  UnsendableName, // holds a byte the command channel cannot carry
  NoNameFits,     // no name of its chain's bones can name the chain in every command
};
const char *fateText(Fate fate); // for the report, after a name: "has a flag", ...
const char *fateCode(Fate fate); // for scripts: "chain-named", "lone-bone", ...

struct Member {
  standin::Handle bone = standin::kNoItem; // a bone of the object, or
  int polygon = -1;                        // a skelegon: its polygon in the object's mesh
  std::string name;                        // the name the rig gives it: its own after the run
  int parent = -1;                         // index into Skeleton::members; -1 for none
  Fate fate = Fate::ChainNamed;
  int chain = -1;      // index into Skeleton::chains; -1 for a bone no chain holds
  std::string runName; // the name it carries in the run
};

struct Chain {
  std::vector<int> members; // first (the top) to last
  std::string name;         // the base name its bones carry in the run; "" when none fits
  std::size_t length() const { return members.size(); }
  int first() const { return members.front(); }
  int last() const { return members.back(); }
};

struct Skeleton {
  standin::Handle object = standin::kNoItem;
  std::vector<Member> members; // the bones in the object's order, then the skelegons in scan order
  std::vector<Chain> chains;   // depth first from the roots, in the members' order
  // The members whose name in the run is not their own.
  std::size_t renamed() const;
};

// The skeleton a run with that conversion rigs, with its chains found.
Skeleton skeletonOf(const standin::Scene &scene, standin::Handle object, Conversion conversion);
// The chains of a skeleton whose members hold their names and parents: sets every member's
// fate, chain and run name. The chain names are unique in the skeleton: a name taken by a
// bone that keeps its own, or by a chain before, gets "_2", "_3", ...
void findChains(Skeleton &skeleton);

// The polygon tags that carry the run names of the renamed skelegons: "PART", and "BONE"
// where it held the same name.
struct TagRename {
  int polygon = -1;
  std::uint32_t type = 0;
  std::string text;
};
std::vector<TagRename> tagRenames(const Skeleton &skeleton, const standin::Mesh &mesh);

// The skeletons' run names given to the scene for good (a copy for an animator who runs the
// plug-in in Layout): bones renamed, skelegons' tags rewritten.
void applyRunNames(standin::Scene &scene, const std::vector<Skeleton> &skeletons);

} // namespace chains

#endif
