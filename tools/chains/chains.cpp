// Chains by shape: which bones keep their names, the chains the others make, and the names
// those chains take.
#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/runtime/skelegons_to_bones.h"
#include "host_access/command_channel.h"
#include "rig_rules/bone_names.h"
#include "rig_rules/commands.h"
#include "rig_rules/skelegon_rules.h"
#include "tools/chains/chains.h"

namespace chains {
namespace {

// The "BONE" tag, where later modellers keep a skelegon's name too, has the code of the type.
constexpr std::uint32_t kBoneTag = standin::kBoneType;

// The command channel carries every byte of the name.
bool sendable(std::string_view name) {
  return std::none_of(name.begin(), name.end(),
                      [](char c) { return isControlByte(static_cast<unsigned char>(c)); });
}

// The text up to its first zero byte, as the host hands names out.
std::string hostText(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

// A name as the plug-in reads it: its base name, and whether it ends in a flag.
struct NameReading {
  std::string baseName;
  bool flagged = false;
};
NameReading readName(std::string_view name) {
  const rules::NameReading read = rules::readName(name.data(), name.size());
  return {std::string(name.substr(0, read.baseLength)), read.flag != rules::kPlainBone};
}

std::string numbered(const std::string &name, std::size_t position) {
  return position == 0 ? name : name + " (" + std::to_string(position + 1) + ")";
}

// Whether the plug-in's formatter makes the command of the row with that text.
bool carried(Command command, const std::string &text) {
  char formatted[kCommandBufferSize];
  return formatCommand(formatted, sizeof formatted, rowOf(command).text, text.c_str());
}

// A name that the plug-in reads as a chain's base name in every numbered form, and that every
// command of the run carries: its bones' "AddBone NAME (n)" (from skelegons), and the goal of
// its last bone.
bool fitsAsChainName(const std::string &name, std::size_t length) {
  if (name.empty() || !sendable(name))
    return false;
  const NameReading reading = readName(name);
  if (reading.flagged || reading.baseName != name)
    return false;
  return carried(Command::AddBone, numbered(name, length - 1)) &&
         carried(Command::AddGoalBone, name) && carried(Command::AddGoalNull, name);
}

const std::string *polygonTag(const standin::Polygon &polygon, std::uint32_t type) {
  const auto it = polygon.tags.find(type);
  return it == polygon.tags.end() ? nullptr : &it->second;
}

// The name the conversion gives the bone of a skelegon.
std::string skelegonName(const standin::Polygon &polygon, Conversion conversion) {
  const std::string *part = polygonTag(polygon, standin::kPartTag);
  if (conversion == Conversion::Host)
    return part != nullptr ? *part : std::string();
  // The plug-in reads the tags as the host hands them out, up to a zero byte.
  const std::string *bone = polygonTag(polygon, kBoneTag);
  const std::string partText = part != nullptr ? hostText(*part) : std::string();
  const std::string boneText = bone != nullptr ? hostText(*bone) : std::string();
  return rules::skelegonName(partText.c_str(), boneText.c_str());
}

void addSkelegons(Skeleton &skeleton, const standin::Mesh &mesh, Conversion conversion) {
  std::vector<std::array<std::uint32_t, 2>> ends;
  std::vector<int> polygons;
  for (std::size_t p = 0; p < mesh.polygons.size(); ++p) {
    const standin::Polygon &polygon = mesh.polygons[p];
    // As both conversions take them: two points, both in the mesh.
    if (polygon.type != standin::kBoneType || polygon.points.size() != 2 ||
        polygon.points[0] >= mesh.points.size() || polygon.points[1] >= mesh.points.size())
      continue;
    ends.push_back({polygon.points[0], polygon.points[1]});
    polygons.push_back(static_cast<int>(p));
  }
  const standin::SkelegonLinks links = standin::linkSkelegons(ends, mesh.points.size());
  const int first = static_cast<int>(skeleton.members.size());
  for (std::size_t k = 0; k < polygons.size(); ++k) {
    const standin::Polygon &polygon = mesh.polygons[static_cast<std::size_t>(polygons[k])];
    Member member;
    member.polygon = polygons[k];
    member.name = skelegonName(polygon, conversion);
    member.parent = links.parent[k] < 0 ? -1 : first + links.parent[k];
    const std::string *part = polygonTag(polygon, standin::kPartTag);
    if (part == nullptr)
      member.fate = Fate::NoPartTag;
    else if (!sendable(*part))
      member.fate = Fate::UnsendableName;
    skeleton.members.push_back(std::move(member));
  }
}

} // namespace

Conversion conversionOf(const standin::Item &object, bool processSkelegons, bool convertInPlugin) {
  if (!processSkelegons)
    return Conversion::None;
  if (!convertInPlugin)
    return Conversion::Host;
  // The plug-in's conversion replaces the bones of an object with a mesh, and skips a null.
  return object.mesh ? Conversion::Plugin : Conversion::None;
}

const char *fateText(Fate fate) {
  switch (fate) {
  case Fate::ChainNamed:
    return "takes its chain's name";
  case Fate::LoneBone:
    return "a chain of one bone";
  case Fate::SharesBaseName:
    return "shares its base name with its parent or a child";
  case Fate::Flagged:
    return "has a flag";
  case Fate::NoPartTag:
    return "a skelegon without a \"PART\" tag";
  case Fate::UnsendableName:
    return "holds a byte the command channel cannot carry";
  case Fate::NoNameFits:
    return "no name of its chain fits the commands as a chain name";
  }
  return "";
}

const char *fateCode(Fate fate) {
  static const char *const codes[] = {"chain-named", "lone-bone",   "shares-base-name",
                                      "flagged",     "no-part-tag", "unsendable-name",
                                      "no-name-fits"};
  return codes[static_cast<int>(fate)];
}

std::size_t Skeleton::renamed() const {
  std::size_t n = 0;
  for (const Member &m : members)
    n += m.runName != m.name ? 1 : 0;
  return n;
}

Skeleton skeletonOf(const standin::Scene &scene, standin::Handle object, Conversion conversion) {
  Skeleton skeleton;
  skeleton.object = object;
  const standin::Item &item = scene.items[static_cast<std::size_t>(object)];
  if (conversion != Conversion::Plugin) {
    std::unordered_map<standin::Handle, int> memberOf; // of the object's bones alone
    for (const standin::Handle b : item.bones)
      if (scene.items[static_cast<std::size_t>(b)].alive) {
        memberOf[b] = static_cast<int>(skeleton.members.size());
        Member member;
        member.bone = b;
        member.name = scene.items[static_cast<std::size_t>(b)].name;
        skeleton.members.push_back(std::move(member));
      }
    for (Member &member : skeleton.members) {
      const auto parent = memberOf.find(scene.items[static_cast<std::size_t>(member.bone)].parent);
      member.parent = parent == memberOf.end() ? -1 : parent->second;
    }
  }
  if (conversion != Conversion::None && item.mesh)
    addSkelegons(skeleton, *item.mesh, conversion);
  findChains(skeleton);
  return skeleton;
}

void findChains(Skeleton &skeleton) {
  std::vector<Member> &members = skeleton.members;
  const std::size_t n = members.size();
  std::vector<std::vector<int>> children(n);
  std::vector<int> roots;
  for (std::size_t m = 0; m < n; ++m)
    (members[m].parent < 0 ? roots : children[static_cast<std::size_t>(members[m].parent)])
        .push_back(static_cast<int>(m));
  std::vector<NameReading> readings(n);
  for (std::size_t m = 0; m < n; ++m)
    readings[m] = readName(hostText(members[m].name));

  // What the names decide stays: a flag, then a base name shared with the parent or a child.
  for (std::size_t m = 0; m < n; ++m) {
    Member &member = members[m];
    member.chain = -1;
    member.runName = member.name;
    if (member.fate != Fate::NoPartTag && member.fate != Fate::UnsendableName)
      member.fate = sendable(member.name) ? Fate::ChainNamed : Fate::UnsendableName;
    bool shares =
        member.parent >= 0 &&
        readings[static_cast<std::size_t>(member.parent)].baseName == readings[m].baseName;
    for (const int c : children[m])
      shares = shares || readings[static_cast<std::size_t>(c)].baseName == readings[m].baseName;
    if (readings[m].flagged)
      member.fate = Fate::Flagged;
    else if (shares)
      member.fate = Fate::SharesBaseName;
  }
  const auto isFree = [&](int m) {
    return members[static_cast<std::size_t>(m)].fate == Fate::ChainNamed;
  };

  // Depth first from the roots, each chain from its top: a free bone whose parent is not a
  // free bone with it as its only child.
  skeleton.chains.clear();
  std::vector<int> stack(roots.rbegin(), roots.rend());
  while (!stack.empty()) {
    const int m = stack.back();
    stack.pop_back();
    const std::vector<int> &below = children[static_cast<std::size_t>(m)];
    stack.insert(stack.end(), below.rbegin(), below.rend());
    const int parent = members[static_cast<std::size_t>(m)].parent;
    if (!isFree(m) ||
        (parent >= 0 && isFree(parent) && children[static_cast<std::size_t>(parent)].size() == 1))
      continue;
    Chain chain;
    for (int at = m;;) {
      chain.members.push_back(at);
      const std::vector<int> &next = children[static_cast<std::size_t>(at)];
      if (next.size() != 1 || !isFree(next.front()))
        break;
      at = next.front();
    }
    skeleton.chains.push_back(std::move(chain));
  }

  // Each chain of several bones takes the first of its bones' base names that fits, made
  // unique against the base names left as they are and the chains named before.
  std::vector<std::string> wanted(skeleton.chains.size());
  for (std::size_t c = 0; c < skeleton.chains.size(); ++c) {
    Chain &chain = skeleton.chains[c];
    for (const int m : chain.members)
      members[static_cast<std::size_t>(m)].chain = static_cast<int>(c);
    if (chain.length() == 1) {
      members[static_cast<std::size_t>(chain.first())].fate = Fate::LoneBone;
      chain.name = readings[static_cast<std::size_t>(chain.first())].baseName;
      continue;
    }
    for (const int m : chain.members)
      if (fitsAsChainName(readings[static_cast<std::size_t>(m)].baseName, chain.length())) {
        wanted[c] = readings[static_cast<std::size_t>(m)].baseName;
        break;
      }
    if (wanted[c].empty())
      for (const int m : chain.members)
        members[static_cast<std::size_t>(m)].fate = Fate::NoNameFits;
  }
  std::set<std::string> taken;
  for (std::size_t m = 0; m < n; ++m)
    if (members[m].fate != Fate::ChainNamed)
      taken.insert(readings[m].baseName);
  std::map<std::string, std::size_t> nextNumber; // of each name wanted, past those tried
  for (std::size_t c = 0; c < skeleton.chains.size(); ++c) {
    Chain &chain = skeleton.chains[c];
    if (wanted[c].empty())
      continue;
    std::string name = wanted[c];
    std::size_t &number = nextNumber.emplace(name, 2).first->second;
    while (taken.count(name) != 0)
      name = wanted[c] + "_" + std::to_string(number++);
    if (!fitsAsChainName(name, chain.length())) {
      // Its bones keep their names, which the chains after it must not take.
      for (const int m : chain.members) {
        members[static_cast<std::size_t>(m)].fate = Fate::NoNameFits;
        taken.insert(readings[static_cast<std::size_t>(m)].baseName);
      }
      continue;
    }
    taken.insert(name);
    chain.name = name;
    for (std::size_t k = 0; k < chain.length(); ++k)
      members[static_cast<std::size_t>(chain.members[k])].runName = numbered(name, k);
  }
}

std::vector<TagRename> tagRenames(const Skeleton &skeleton, const standin::Mesh &mesh) {
  std::vector<TagRename> renames;
  for (const Member &member : skeleton.members) {
    if (member.polygon < 0 || member.runName == member.name)
      continue;
    const standin::Polygon &polygon = mesh.polygons[static_cast<std::size_t>(member.polygon)];
    const std::string *part = polygonTag(polygon, standin::kPartTag);
    renames.push_back({member.polygon, standin::kPartTag, member.runName});
    const std::string *bone = polygonTag(polygon, kBoneTag);
    if (part != nullptr && bone != nullptr && *bone == *part)
      renames.push_back({member.polygon, kBoneTag, member.runName});
  }
  return renames;
}

void applyRunNames(standin::Scene &scene, const std::vector<Skeleton> &skeletons) {
  for (const Skeleton &skeleton : skeletons) {
    standin::Item &object = scene.items[static_cast<std::size_t>(skeleton.object)];
    if (object.mesh)
      for (const TagRename &r : tagRenames(skeleton, *object.mesh))
        object.mesh->polygons[static_cast<std::size_t>(r.polygon)].tags[r.type] = r.text;
    for (const Member &member : skeleton.members)
      if (member.bone != standin::kNoItem)
        scene.items[static_cast<std::size_t>(member.bone)].name = member.runName;
  }
}

} // namespace chains
