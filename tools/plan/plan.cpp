// The plan: the run's decisions worked out from the scene, object by object, in the order
// the run makes them, with the commands each step issues counted as it goes.
#include "tools/plan/plan.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <utility>

#include "host/runtime/skelegons_to_bones.h"
#include "portable_math/portable_math.h"
#include "tools/plan/internal/words.h"

namespace plan {

namespace {

using standin::Frame;
using standin::Handle;
using standin::Item;
using standin::ItemType;
using standin::kNoItem;
using standin::Scene;
using standin::Vec3;

constexpr std::size_t kBoneLimit = 0x4000;    // bones an object holds
constexpr std::size_t kObjectLimit = 0x10000; // objects a scene holds
// Modellers keep a skelegon's name in a "BONE" tag too; its code is the polygon type's.
constexpr std::uint32_t kBoneTag = standin::kBoneType;

bool isControlByte(unsigned char c) {
  return c < 0x20 || c == 0x7F;
}

// The length "%lf" prints a number in; none for a number it does not print.
std::optional<std::size_t> fixedLength(double value) {
  if (!std::isfinite(value))
    return std::nullopt;
  if (value == 0.0)
    value = 0.0;
  char digits[400];
  const auto result =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, 6);
  if (result.ec != std::errc())
    return std::nullopt;
  return static_cast<std::size_t>(result.ptr - digits);
}

// "Position %lf %lf %lf" fits the channel.
bool positionSendable(const Vec3 &p) {
  std::size_t length = std::string_view("Position ").size() + 2;
  for (const double v : {p.x, p.y, p.z}) {
    const auto n = fixedLength(v);
    if (!n)
      return false;
    length += *n;
  }
  return length <= kCommandLimit;
}

Vec3 tipOf(const Frame &world, double restLength) {
  return standin::transformPoint(world, Vec3{0.0, 0.0, restLength});
}

// ---------------------------------------------------------------- skelegons

// A polygon's tag as the host hands it out: up to a zero byte, "" when there is none.
std::string handedOut(const standin::Polygon &polygon, std::uint32_t tag) {
  const auto it = polygon.tags.find(tag);
  return it == polygon.tags.end() ? std::string() : hostText(it->second);
}

// The plug-in's conversion never sends an empty name (Layout would ask the animator for one).
void nameSkelegon(const standin::Polygon &polygon, Skelegon &s) {
  s.name = handedOut(polygon, standin::kPartTag);
  s.nameFrom = NameSource::Part;
  if (s.name.empty()) {
    s.name = handedOut(polygon, kBoneTag);
    s.nameFrom = NameSource::BoneTag;
  }
  if (s.name.empty()) {
    s.name = kDefaultBoneName;
    s.nameFrom = NameSource::Default;
  }
}

// Two-point "BONE" polygons in scan order, each linked to the last one ending where it
// starts, loops broken at their member first in scan order; and the order parents first.
void readSkelegons(const standin::Mesh &mesh, ObjectPlan &object) {
  std::vector<Skelegon> &skelegons = object.skelegons;
  for (std::size_t k = 0; k < mesh.polygons.size(); ++k) {
    const standin::Polygon &polygon = mesh.polygons[k];
    if (polygon.type != standin::kBoneType || polygon.points.size() != 2)
      continue;
    if (polygon.points[0] >= mesh.points.size() || polygon.points[1] >= mesh.points.size())
      continue; // no position to give a bone; the scene readers refuse such polygons
    Skelegon s;
    s.polygon = k;
    s.basePoint = polygon.points[0];
    s.tipPoint = polygon.points[1];
    const auto &b = mesh.points[s.basePoint];
    const auto &t = mesh.points[s.tipPoint];
    s.base = {static_cast<double>(b[0]), static_cast<double>(b[1]), static_cast<double>(b[2])};
    s.tip = {static_cast<double>(t[0]), static_cast<double>(t[1]), static_cast<double>(t[2])};
    if (const auto it = polygon.tags.find(standin::kPartTag); it != polygon.tags.end())
      s.part = it->second;
    nameSkelegon(polygon, s);
    if (std::string map = handedOut(polygon, standin::kBnwtTag); !map.empty())
      s.weightMap = std::move(map);
    skelegons.push_back(std::move(s));
  }

  std::vector<std::array<std::uint32_t, 2>> ends;
  ends.reserve(skelegons.size());
  for (const Skelegon &s : skelegons)
    ends.push_back({s.basePoint, s.tipPoint});
  standin::SkelegonLinks links = standin::linkSkelegons(ends, mesh.points.size());
  for (std::size_t k = 0; k < skelegons.size(); ++k)
    skelegons[k].parent = links.parent[k];
  for (const std::vector<int> &loop : links.loops)
    skelegons[static_cast<std::size_t>(loop.front())].loopBroken = true;
  object.skelegonOrder = std::move(links.order);
  object.loops = std::move(links.loops);
}

// Heading and pitch in degrees that aim +z from base to tip; zero for no direction. The
// portable functions give the same bits on every system, as the stand-in's own do.
Vec3 aimOf(const Skelegon &s, double length) {
  const double dx = (s.tip.x - s.base.x) / length;
  const double dy = (s.tip.y - s.base.y) / length;
  const double dz = (s.tip.z - s.base.z) / length;
  if (!(std::isfinite(dx) && std::isfinite(dy) && std::isfinite(dz)))
    return {};
  const double degree = 180.0 / std::numbers::pi;
  return {pmath::atan2(dx, dz) * degree, -pmath::asin(std::clamp(dy, -1.0, 1.0)) * degree, 0.0};
}

double lengthOf(const Skelegon &s) {
  const double ex = s.tip.x - s.base.x, ey = s.tip.y - s.base.y, ez = s.tip.z - s.base.z;
  return std::sqrt((ex * ex + ey * ey) + ez * ez);
}

// ---------------------------------------------------------------- the bones

// The object's bones in index order, each world frame built once from its parent's.
std::vector<Bone> existingBones(const Scene &scene, Handle o, const Frame &objectWorld) {
  std::vector<Bone> bones;
  std::vector<int> indexOf(scene.items.size(), -1);
  for (const Handle h : scene.items[static_cast<std::size_t>(o)].bones) {
    const Item &item = scene.items[static_cast<std::size_t>(h)];
    if (!item.alive)
      continue;
    indexOf[static_cast<std::size_t>(h)] = static_cast<int>(bones.size());
    Bone bone;
    bone.handle = h;
    bone.itemName = item.name;
    bone.activeBefore = item.active;
    bone.fullTimeIKBefore = item.fullTimeIK;
    bone.restLength = item.restLength;
    bones.push_back(std::move(bone));
  }
  for (Bone &bone : bones) {
    const Handle parent = scene.items[static_cast<std::size_t>(bone.handle)].parent;
    if (parent != kNoItem && parent < static_cast<Handle>(indexOf.size()))
      bone.parent = indexOf[static_cast<std::size_t>(parent)];
  }
  // Frames parents first, with an explicit stack: chains run as deep as the bone limit.
  std::vector<std::vector<int>> children(bones.size());
  for (std::size_t b = 0; b < bones.size(); ++b)
    if (bones[b].parent >= 0)
      children[static_cast<std::size_t>(bones[b].parent)].push_back(static_cast<int>(b));
  std::vector<int> stack;
  for (std::size_t b = 0; b < bones.size(); ++b) {
    if (bones[b].parent >= 0)
      continue;
    stack.push_back(static_cast<int>(b));
    while (!stack.empty()) {
      Bone &bone = bones[static_cast<std::size_t>(stack.back())];
      const int e = stack.back();
      stack.pop_back();
      const Item &item = scene.items[static_cast<std::size_t>(bone.handle)];
      const Frame &above =
          bone.parent >= 0 ? bones[static_cast<std::size_t>(bone.parent)].world : objectWorld;
      bone.world = standin::composeFrame(above, item.position, item.rotation);
      for (const int c : children[static_cast<std::size_t>(e)])
        stack.push_back(c);
    }
  }
  return bones;
}

// The plug-in's conversion: the old bones cleared, one bone per skelegon whose name the
// channel carries, posed by its commands, parented like its skelegon.
std::size_t convertInPlugin(const Scene &scene, ObjectPlan &object, const Frame &objectWorld,
                            const HostSetup &host) {
  // "BoneActive" after "AddBone" is a toggle, sent unless the host tells that the new bone
  // is active already.
  const bool activeSent = !(host.boneRecord && host.addedBonesActive);
  const bool activeAfterAdd = activeSent ? !host.addedBonesActive : true;
  std::size_t commands = 1; // EditBones
  const Item &item = scene.items[static_cast<std::size_t>(object.object)];
  for (const Handle h : item.bones)
    if (scene.items[static_cast<std::size_t>(h)].alive)
      object.clearedBones.push_back(h);
  if (!object.clearedBones.empty())
    commands += 1; // ClearAllBones

  std::vector<std::pair<Vec3, Vec3>> poses; // position and rotation its commands give it
  for (const int k : object.skelegonOrder) {
    if (object.bones.size() >= kBoneLimit)
      break;
    Skelegon &s = object.skelegons[static_cast<std::size_t>(k)];
    if (!sendable("AddBone ", s.name, "", host))
      continue;
    Bone bone;
    bone.skelegon = k;
    bone.itemName = s.name;
    bone.activeBefore = activeAfterAdd;
    bone.parent = s.parent >= 0 ? object.skelegons[static_cast<std::size_t>(s.parent)].bone : -1;
    const double length = lengthOf(s);
    const bool placed = positionSendable(s.base);
    bone.restLength = std::isfinite(length) ? length : 1.0;
    poses.emplace_back(placed ? s.base : Vec3{}, aimOf(s, length));
    commands += 4 + (activeSent ? 1 : 0) + (placed ? 1 : 0) + (std::isfinite(length) ? 1 : 0);
    if (s.weightMap && sendable("BoneWeightMapName ", *s.weightMap, "", host))
      commands += 1;
    s.bone = static_cast<int>(object.bones.size());
    object.bones.push_back(std::move(bone));
  }
  for (std::size_t b = 0; b < object.bones.size(); ++b) {
    Bone &bone = object.bones[b];
    if (bone.parent >= 0)
      commands += 2; // SelectItem, ParentItem
    // The run keeps Parent In Place on, so the parenting leaves each bone where its
    // commands put it.
    bone.world = standin::composeFrame(objectWorld, poses[b].first, poses[b].second);
  }
  return commands;
}

// The host's conversion: the skelegons' bones after the old ones, posed at their skelegons.
void convertInHost(ObjectPlan &object, const Frame &objectWorld) {
  for (const int k : object.skelegonOrder) {
    Skelegon &s = object.skelegons[static_cast<std::size_t>(k)];
    Bone bone;
    bone.skelegon = k;
    bone.itemName = s.part;
    bone.activeBefore = true;
    bone.parent = s.parent >= 0 ? object.skelegons[static_cast<std::size_t>(s.parent)].bone : -1;
    const double length = lengthOf(s);
    bone.restLength = length;
    bone.world = standin::composeFrame(objectWorld, s.base, aimOf(s, length));
    s.bone = static_cast<int>(object.bones.size());
    object.bones.push_back(std::move(bone));
  }
}

std::size_t countHostSkelegons(const standin::Mesh &mesh) {
  std::size_t count = 0;
  for (const standin::Polygon &polygon : mesh.polygons)
    count += polygon.type == standin::kBoneType && polygon.points.size() == 2 ? 1 : 0;
  return count;
}

// ---------------------------------------------------------------- the rig phases

// Base names, chain ends and the seven rules, bone by bone in table order.
std::size_t planBones(ObjectPlan &object, const Options &options, const HostSetup &host) {
  std::vector<Bone> &bones = object.bones;
  std::size_t commands = 4 * bones.size() + 1; // IK controllers; EditBones
  for (Bone &bone : bones) {
    bone.name = hostText(bone.itemName);
    bone.reading = readName(bone.name);
  }
  for (std::size_t b = 0; b < bones.size(); ++b)
    if (bones[b].parent >= 0)
      bones[static_cast<std::size_t>(bones[b].parent)].children.push_back(static_cast<int>(b));

  for (Bone &bone : bones) {
    for (const int c : bone.children) {
      if (bones[static_cast<std::size_t>(c)].reading.baseName == bone.reading.baseName) {
        bone.chainChild = c;
        break;
      }
    }
    const bool chainEnd = bone.chainChild < 0;
    const Flag flag = bone.reading.flag;
    bool wanted = options.goalAtEachTip && (chainEnd || flag == Flag::Goal);
    if (options.floatingDummies && flag == Flag::Floating && bone.parent >= 0) {
      bone.meet(Fate::FloatingDummy);
      for (const int c : bone.children)
        bones[static_cast<std::size_t>(c)].meet(Fate::MovesUp);
    }
    if (flag == Flag::NoGoal || flag == Flag::Inactive || bone.is(Fate::FloatingDummy))
      wanted = false;
    // "BoneActive" is a toggle: with the bone record it goes to an active bone only.
    if (flag == Flag::Inactive && options.deactivateFlagged) {
      bone.meet(Fate::Deactivated, bone.activeBefore);
      bone.meet(Fate::InactiveAlready, !bone.activeBefore);
      bone.meet(Fate::Reactivated, !bone.activeBefore && !host.boneRecord);
    }

    if (wanted)
      bone.goal = flag == Flag::Goal ? GoalReason::GoalFlag : GoalReason::ChainEnd;
    else if (!options.goalAtEachTip)
      bone.goal = GoalReason::OptionOff;
    else if (bone.is(Fate::FloatingDummy))
      bone.goal = GoalReason::Dummy;
    else if (flag == Flag::NoGoal)
      bone.goal = GoalReason::NoGoalFlag;
    else if (flag == Flag::Inactive)
      bone.goal = GoalReason::InactiveFlag;
    else
      bone.goal = GoalReason::ChainContinues;

    // A name that is only a flag keeps it: Layout would ask the animator for the empty one.
    if (options.stripNameFlags && flag != Flag::None && bone.reading.baseName.empty()) {
      bone.meet(Fate::RenameSkipped);
    } else if (options.stripNameFlags && flag != Flag::None) {
      commands += 1; // SelectItem
      if (sendable("Rename ", bone.reading.baseName, "", host)) {
        commands += 1;
        bone.meet(Fate::Renamed);
      } else {
        bone.meet(Fate::RenameRefused);
      }
    }
  }
  return commands;
}

// Goal bones in table order, goal nulls depth first, then re-parenting, deactivation and
// the clearing of the dummies.
std::size_t planGoals(ObjectPlan &object, const Options &options, const HostSetup &host,
                      std::size_t &objectCount) {
  std::vector<Bone> &bones = object.bones;
  std::size_t commands = 0;
  std::size_t boneCount = bones.size();

  std::vector<Goal> byBone(bones.size());
  for (std::size_t b = 0; b < bones.size(); ++b) {
    Bone &bone = bones[b];
    if (!bone.getsGoal())
      continue;
    Goal &goal = byBone[b];
    goal.bone = static_cast<int>(b);
    goal.goalBoneName = bone.reading.baseName + "GoalBone";
    goal.nullName = bone.reading.baseName + "Goal";
    if (!options.insertGoalBones)
      continue;
    goal.goalBoneWanted = true;
    commands += 1; // SelectItem
    if (!sendable("AddChildBone ", bone.reading.baseName, "GoalBone", host)) {
      goal.goalBoneProblem = "the command channel cannot carry its name";
      continue;
    }
    commands += 1;
    if (boneCount >= kBoneLimit) {
      goal.goalBoneProblem = "the object already holds 16384 bones";
      continue;
    }
    goal.goalBoneMade = true;
    goal.goalBoneActive = host.addedBonesActive;
    boneCount += 1;
    commands += 2; // BoneRestLength 0, BoneStrength 0
  }

  // Depth first from the roots, each bone before its children; each entry carries the
  // nearest ancestor whose base name differs from its own.
  std::vector<std::pair<int, int>> stack; // bone, its goal parent
  std::vector<int> preorder;
  for (std::size_t root = 0; root < bones.size(); ++root) {
    if (bones[root].parent >= 0)
      continue;
    stack.emplace_back(static_cast<int>(root), -1);
    while (!stack.empty()) {
      const auto [b, goalParent] = stack.back();
      stack.pop_back();
      preorder.push_back(b);
      Bone &bone = bones[static_cast<std::size_t>(b)];
      const std::vector<int> &children = bone.children;
      for (auto c = children.rbegin(); c != children.rend(); ++c) {
        const bool differs =
            bones[static_cast<std::size_t>(*c)].reading.baseName != bone.reading.baseName;
        stack.emplace_back(*c, differs ? b : goalParent);
      }
      if (!bone.getsGoal())
        continue;
      Goal goal = std::move(byBone[static_cast<std::size_t>(b)]);
      if (!options.optimizeGoalParents) {
        goal.parentReason = GoalParentReason::OptionOff;
      } else if (bone.parent < 0) {
        goal.parentReason = GoalParentReason::Root;
      } else {
        goal.goalParent = goalParent;
        goal.parentReason =
            goalParent >= 0 ? GoalParentReason::OtherBaseName : GoalParentReason::NoOtherBaseName;
      }
      goal.position = goal.goalBoneMade ? tipOf(bone.world, bone.restLength) : bone.world.pos;
      commands += 1; // EditObjects
      const bool nameSent = sendable("AddNull ", bone.reading.baseName, "Goal", host);
      commands += nameSent ? 1 : 0;
      if (!nameSent) {
        goal.nullProblem = "the command channel cannot carry its name";
      } else if (objectCount >= kObjectLimit) {
        goal.nullProblem = "the scene already holds 65536 objects";
      } else {
        goal.nullMade = true;
        objectCount += 1;
        goal.positioned = positionSendable(goal.position);
        // A new goal bone has no full-time IK; a bone holding its own goal has its own state.
        goal.fullTimeIKBefore = !goal.goalBoneMade && bone.fullTimeIKBefore;
        goal.fullTimeIKSent = options.fullTimeIK && !goal.fullTimeIKBefore;
        goal.holderFullTimeIK = goal.fullTimeIKBefore != goal.fullTimeIKSent;
        commands += (goal.positioned ? 1 : 0) + 5 + (goal.fullTimeIKSent ? 1 : 0);
      }
      bone.goalIndex = static_cast<int>(object.goals.size());
      object.goals.push_back(std::move(goal));
    }
  }

  commands += 1; // EditBones
  std::vector<int> newParent(bones.size(), -1);
  for (std::size_t b = 0; b < bones.size(); ++b) {
    const int parent = bones[b].parent;
    const bool movesUp = bones[b].is(Fate::MovesUp);
    newParent[b] = movesUp ? bones[static_cast<std::size_t>(parent)].parent : parent;
    commands += bones[b].is(Fate::Deactivated) || bones[b].is(Fate::Reactivated)
                    ? 2
                    : 0; // SelectItem, BoneActive
  }
  // A bone under cleared dummies ends under the nearest one that stays; parents come
  // first in the preorder, so each link is resolved once.
  std::vector<int> survivor(bones.size(), -1);
  for (const int b : preorder) {
    const int up = newParent[static_cast<std::size_t>(b)];
    const int kept = up < 0 ? -1 : survivor[static_cast<std::size_t>(up)];
    survivor[static_cast<std::size_t>(b)] =
        bones[static_cast<std::size_t>(b)].is(Fate::FloatingDummy) ? kept : b;
    bones[static_cast<std::size_t>(b)].finalParent = kept;
  }
  for (Goal &goal : object.goals)
    goal.finalParent =
        goal.goalParent < 0 ? -1 : survivor[static_cast<std::size_t>(goal.goalParent)];

  commands += 2; // AutoConfirm 1, AutoConfirm 0
  for (Bone &bone : bones) {
    commands += bone.is(Fate::FloatingDummy) ? 2 : 0;
    bone.activeAfter =
        bone.activeBefore != (bone.is(Fate::Deactivated) || bone.is(Fate::Reactivated));
    bone.finalName = bone.is(Fate::Renamed) ? bone.reading.baseName : bone.itemName;
    bone.fullTimeIKAfter = bone.fullTimeIKBefore;
    if (bone.goalIndex >= 0) {
      const Goal &goal = object.goals[static_cast<std::size_t>(bone.goalIndex)];
      if (goal.nullMade && !goal.goalBoneMade)
        bone.fullTimeIKAfter = goal.holderFullTimeIK;
    }
  }
  // Depths parents first: the host may list a child before its parent.
  for (const int b : preorder) {
    Bone &bone = bones[static_cast<std::size_t>(b)];
    bone.depth = bone.parent >= 0 ? bones[static_cast<std::size_t>(bone.parent)].depth + 1 : 0;
  }
  object.treeOrder = std::move(preorder);
  return commands;
}

// Right before each dummy is cleared (from the highest ID down), what hangs on it then
// moves to its nearest ancestor that stays: its child bones but dummies cleared before it
// ("SelectItem", "ParentItem", "RecordRestPosition"), the goal nulls and the scene's own
// items parented to it ("SelectItem", "ParentItem").
std::size_t planClearing(const Scene &scene, ObjectPlan &object) {
  std::vector<Bone> &bones = object.bones;
  std::vector<std::size_t> others(bones.size(), 0);
  for (const Goal &goal : object.goals)
    if (goal.nullMade && goal.goalParent >= 0)
      ++others[static_cast<std::size_t>(goal.goalParent)];
  std::map<Handle, int> boneOfHandle;
  for (std::size_t b = 0; b < bones.size(); ++b)
    if (bones[b].handle != kNoItem)
      boneOfHandle[bones[b].handle] = static_cast<int>(b);
  if (!boneOfHandle.empty()) {
    for (std::size_t h = 0; h < scene.items.size(); ++h) {
      const Item &item = scene.items[h];
      const auto on = boneOfHandle.find(item.parent);
      if (!item.alive || on == boneOfHandle.end() ||
          (item.type == ItemType::Bone && item.object == object.object))
        continue;
      const Bone &bone = bones[static_cast<std::size_t>(on->second)];
      object.hanging.push_back({static_cast<Handle>(h), item.name, on->second,
                                bone.is(Fate::FloatingDummy) ? bone.finalParent : on->second});
      ++others[static_cast<std::size_t>(on->second)];
    }
  }
  std::size_t commands = 0;
  std::vector<bool> cleared(bones.size(), false);
  for (std::size_t b = bones.size(); b-- > 0;) {
    if (!bones[b].is(Fate::FloatingDummy))
      continue;
    for (const int c : bones[b].children)
      commands += cleared[static_cast<std::size_t>(c)] ? 0 : 3;
    commands += 2 * others[b];
    cleared[b] = true;
  }
  return commands;
}

ObjectPlan planObject(const Scene &scene, Handle o, const Options &options, const HostSetup &host,
                      std::size_t &objectCount) {
  ObjectPlan object;
  object.object = o;
  const Item &item = scene.items[static_cast<std::size_t>(o)];
  object.name = item.name;
  const Frame objectWorld = scene.world(o);
  std::size_t commands = 1; // SelectItem

  if (item.mesh)
    readSkelegons(*item.mesh, object);
  if (!options.processSkelegons) {
    object.conversion = Conversion::Off;
  } else if (options.convertSkelegonsInPlugin) {
    if (item.mesh) {
      object.conversion = Conversion::Plugin;
      commands += convertInPlugin(scene, object, objectWorld, host);
    } else {
      object.conversion = Conversion::NoMesh;
    }
  } else {
    commands += 3; // AutoConfirm 1, SkelegonsToBones, AutoConfirm 0
    std::size_t live = 0;
    for (const Handle h : item.bones)
      live += scene.items[static_cast<std::size_t>(h)].alive ? 1 : 0;
    const std::size_t skelegons = item.mesh ? countHostSkelegons(*item.mesh) : 0;
    object.conversion = live + skelegons > kBoneLimit ? Conversion::HostRejected : Conversion::Host;
  }
  if (options.processSkelegons)
    commands += 1; // SelectItem again

  if (object.conversion != Conversion::Plugin)
    object.bones = existingBones(scene, o, objectWorld);
  if (object.conversion == Conversion::Host)
    convertInHost(object, objectWorld);
  // Bones made in the plug-in's conversion got their depth and frames there; these still
  // need the parents' children lists, which planBones makes.
  commands += planBones(object, options, host);
  commands += planGoals(object, options, host, objectCount);
  commands += planClearing(scene, object);

  for (const Bone &bone : object.bones) {
    object.renames += bone.is(Fate::Renamed) ? 1 : 0;
    object.deletions += bone.is(Fate::FloatingDummy) ? 1 : 0;
    object.deactivations += bone.is(Fate::Deactivated) ? 1 : 0;
  }
  for (const Goal &goal : object.goals) {
    object.goalBones += goal.goalBoneMade ? 1 : 0;
    object.goalNulls += goal.nullMade ? 1 : 0;
  }
  object.commands = commands;
  return object;
}

} // namespace

#define PELLION2_OPTION_FIELD(field, label) OptionField{#field, &Options::field},
const std::array<OptionField, kRigOptionCount> &optionFields() {
  static const std::array<OptionField, kRigOptionCount> fields = {
      PELLION2_OPTION_LIST(PELLION2_OPTION_FIELD)};
  return fields;
}
#undef PELLION2_OPTION_FIELD

bool setOption(Options &options, std::string_view name, bool value) {
  for (const OptionField &field : optionFields()) {
    if (name == field.name) {
      options.*field.field = value;
      return true;
    }
  }
  return false;
}

const char *flagSuffix(Flag flag) {
  static const char *const suffixes[] = {"", "_F", "_G", "_N", "_I"};
  return suffixes[static_cast<int>(flag)];
}

NameReading readName(std::string_view name) {
  NameReading reading;
  reading.baseName = std::string(name);
  std::string &base = reading.baseName;
  // " (digits)" at the end, its "(" never at position 0.
  if (!base.empty() && base.back() == ')') {
    for (std::size_t i = base.size() - 1; i-- > 1;) {
      if (base[i] == '(' && base[i - 1] == ' ') {
        base.resize(i - 1);
        reading.numberCut = true;
        break;
      }
      if (!isDigit(base[i]))
        break;
    }
  }
  static const std::pair<char, Flag> flags[] = {
      {'F', Flag::Floating}, {'G', Flag::Goal}, {'N', Flag::NoGoal}, {'I', Flag::Inactive}};
  if (base.size() >= 2 && base[base.size() - 2] == '_') {
    for (const auto &[letter, flag] : flags) {
      if (base.back() == letter) {
        reading.flag = flag;
        base.resize(base.size() - 2);
        break;
      }
    }
  }
  return reading;
}

std::size_t sentLength(std::string_view prefix, std::string_view text, std::string_view suffix,
                       const HostSetup &host) {
  std::size_t length = prefix.size() + text.size() + suffix.size();
  if (host.utf8Texts)
    for (const char c : text)
      length += static_cast<unsigned char>(c) >= 0x80 ? 1 : 0;
  return length;
}

bool sendable(std::string_view prefix, std::string_view text, std::string_view suffix,
              const HostSetup &host) {
  if (sentLength(prefix, text, suffix, host) > kCommandLimit)
    return false;
  for (const char c : text)
    if (isControlByte(static_cast<unsigned char>(c)))
      return false;
  return true;
}

std::string hostText(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::size_t Plan::warningCount() const {
  std::size_t count = warnings.size();
  for (const ObjectPlan &object : objects)
    count += object.warnings.size();
  return count;
}

Plan makePlan(const Scene &scene, const Options &options,
              const std::vector<KnownWeightMaps> &weightMaps, const HostSetup &host) {
  Plan plan;
  plan.options = options;
  plan.host = host;
  std::vector<char> taken(scene.items.size(), 0);
  std::size_t objectCount = scene.objects.size();
  for (const Handle h : scene.selection) {
    if (h < 0 || h >= static_cast<Handle>(scene.items.size()))
      continue;
    const Item &item = scene.items[static_cast<std::size_t>(h)];
    if (!item.alive || item.type != ItemType::Object || taken[static_cast<std::size_t>(h)])
      continue;
    taken[static_cast<std::size_t>(h)] = 1;
    plan.objects.push_back(planObject(scene, h, options, host, objectCount));
    plan.commands += plan.objects.back().commands;
  }
  // The first key the run makes, by its own conversion or on a goal null, goes out twice.
  if (host.keyNeedsScope)
    for (ObjectPlan &object : plan.objects) {
      const bool converted = object.conversion == Conversion::Plugin &&
                             std::any_of(object.bones.begin(), object.bones.end(),
                                         [](const Bone &b) { return b.skelegon >= 0; });
      const bool nulls = std::any_of(object.goals.begin(), object.goals.end(),
                                     [](const Goal &g) { return g.nullMade; });
      if (converted || nulls) {
        object.commands += 1;
        plan.commands += 1;
        break;
      }
    }
  plan.commands += 1 + plan.objects.size(); // EditObjects, one AddToSelection each
  // The run positions goal nulls and converted bones before parenting them, so it keeps
  // Parent In Place on while it works, and gives the animator's setting back at its end.
  plan.parentInPlaceSwitched = !scene.parentInPlace && !plan.objects.empty();
  plan.commands += plan.parentInPlaceSwitched ? 2 : 0;
  addWarnings(scene, plan, weightMaps);
  return plan;
}

const char *goalReasonText(GoalReason reason) {
  switch (reason) {
  case GoalReason::None:
    return "no goal";
  case GoalReason::ChainEnd:
    return "goal: chain end";
  case GoalReason::GoalFlag:
    return "goal: \"_G\"";
  case GoalReason::ChainContinues:
    return "no goal: its chain goes on";
  case GoalReason::NoGoalFlag:
    return "no goal: \"_N\"";
  case GoalReason::InactiveFlag:
    return "no goal: \"_I\"";
  case GoalReason::Dummy:
    return "no goal: floating dummy";
  case GoalReason::OptionOff:
    return "no goal: goalAtEachTip is off";
  }
  return "";
}

const char *conversionText(Conversion conversion) {
  switch (conversion) {
  case Conversion::Off:
    return "skelegons left alone (processSkelegons is off)";
  case Conversion::NoMesh:
    return "no mesh, so no skelegons to convert: the bones stay";
  case Conversion::Plugin:
    return "skelegons converted by the plug-in";
  case Conversion::Host:
    return "skelegons converted by Layout (SkelegonsToBones)";
  case Conversion::HostRejected:
    return "SkelegonsToBones refused: the skelegons would take the object past 16384 bones";
  }
  return "";
}

} // namespace plan
