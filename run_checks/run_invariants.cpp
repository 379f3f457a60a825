#include "run_checks/run_invariants.h"

#include "host/model/text.h"
#include "host/runtime/commands.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string_view>

namespace standin {

namespace {

std::string_view commandName(std::string_view text) {
  return text.substr(0, text.find(' '));
}

std::string line(std::size_t i, const std::string &text) {
  return "command " + std::to_string(i + 1) + " '" + text + "'";
}

bool channelCarries(std::string_view text) {
  if (text.size() > 255)
    return false;
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return b < 0x20 || b == 0x7F;
  });
}

// The checks keep their own copies of the channel's and the bone table's name rules, so
// that a fault in the plug-in's copy shows instead of being agreed with.
std::string cutDuplicateNumber(std::string name) {
  const auto length = static_cast<std::ptrdiff_t>(name.size());
  if (length == 0 || name.back() != ')')
    return name;
  for (std::ptrdiff_t i = length - 2; i >= 1; --i) {
    if (name[i] == '(' && name[i - 1] == ' ') {
      name.resize(static_cast<std::size_t>(i - 1));
      return name;
    }
    if (name[i] < '0' || name[i] > '9')
      return name;
  }
  return name;
}

// A name in quotes, bytes outside printable ASCII escaped.
std::string shown(const std::string &name) {
  return "'" + escapeBytes(name, Escape::NonPrintable) + "'";
}

std::string text(const Vec3 &v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

// The world positions of every live item, each parent's frame computed once.
std::vector<Vec3> worldPositions(const Scene &s) {
  std::vector<Frame> frames(s.items.size());
  std::vector<std::uint8_t> done(s.items.size(), 0);
  std::vector<Handle> chain;
  for (Handle h = 0; h < static_cast<Handle>(s.items.size()); ++h) {
    chain.clear();
    for (Handle a = h; a != kNoItem && done[a] == 0 && chain.size() <= s.items.size();
         a = s.effectiveParent(a))
      chain.push_back(a);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Handle parent = s.effectiveParent(*it);
      frames[*it] = composeFrame(parent == kNoItem ? Frame{} : frames[parent],
                                 s.items[*it].position, s.items[*it].rotation);
      done[*it] = 1;
    }
  }
  std::vector<Vec3> positions(s.items.size());
  for (std::size_t h = 0; h < s.items.size(); ++h)
    positions[h] = frames[h].pos;
  return positions;
}

bool samePlace(const Vec3 &a, const Vec3 &b) {
  const double scale = 1.0 + std::max({std::fabs(a.x), std::fabs(a.y), std::fabs(a.z)});
  const double apart = std::max({std::fabs(a.x - b.x), std::fabs(a.y - b.y), std::fabs(a.z - b.z)});
  return apart <= 1e-4 * scale;
}

} // namespace

char nameFlagOf(const std::string &name) {
  // The plug-in reads names as the C strings the host hands over: up to a zero byte.
  const std::string base = cutDuplicateNumber(name.c_str());
  if (base.size() < 2 || base[base.size() - 2] != '_')
    return 0;
  const char flag = base.back();
  return flag == 'F' || flag == 'G' || flag == 'N' || flag == 'I' ? flag : 0;
}

std::vector<std::string> commandViolations(const RunResult &run) {
  std::vector<std::string> out;
  for (const std::string &fault : run.faults)
    out.push_back("plug-in fault: " + fault);
  if (run.effects.size() != run.transcript.size()) {
    out.push_back("the run kept no command effects (no call log)");
    return out;
  }
  // The rejected select or add still in force, or none (GCC 12 misjudges an optional here).
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t rejectedGiver = kNone;
  for (std::size_t i = 0; i < run.transcript.size(); ++i) {
    const std::string &text = run.transcript[i];
    const CommandEffect &effect = run.effects[i];
    const CommandRow *row = effect.row;
    const bool noneAllowed = row != nullptr && row->argument == Argument::ItemOrNone;
    if (effect.namesItem && !effect.namedId)
      out.push_back(line(i, text) + " names no item ID");
    else if (effect.namesItem && effect.named == kNoItem && !(*effect.namedId == 0 && noneAllowed))
      out.push_back(line(i, text) + " names an item that does not exist");
    if (row != nullptr && row->argument == Argument::Name && (text.size() <= row->name.size() + 1))
      out.push_back(line(i, text) + " has no name: the host would stop the run for one");
    if (rejectedGiver != kNone && effect.done && row != nullptr && row->actsOnCurrent)
      out.push_back(line(i, text) + " acted on " + effect.subjectIdentity + " after " +
                    line(rejectedGiver, run.transcript[rejectedGiver]) + " was rejected");
    if (row != nullptr && row->givesCurrent) {
      if (effect.done)
        rejectedGiver = kNone;
      else
        rejectedGiver = i;
    }
  }
  return out;
}

std::vector<std::string> rigViolations(const Scene &before, const RunResult &run,
                                       const Scene &after, const RunOptionsSeen &options) {
  std::vector<std::string> out;
  for (const Rejection &r : run.rejections)
    out.push_back(line(r.index, r.command) + " rejected: " + r.reason);
  if (run.effects.size() != run.transcript.size()) {
    out.push_back("the run kept no command effects (no call log)");
    return out;
  }
  auto alive = [&](Handle h) {
    return h >= 0 && static_cast<std::size_t>(h) < after.items.size() && after.items[h].alive;
  };

  // The bones the rig was built from: those of the selected objects, and those either
  // conversion added, each with the name it first had.
  std::set<Handle> selectedObjects;
  for (Handle h : before.selection)
    if (before.items[h].type == ItemType::Object)
      selectedObjects.insert(h);
  struct RigBone {
    Handle bone;
    std::string name;
    bool wasActive; // before the rig phases
    bool converted;
  };
  std::vector<RigBone> rigBones;
  for (std::size_t h = 0; h < before.items.size(); ++h) {
    const Item &item = before.items[h];
    if (item.alive && item.type == ItemType::Bone && selectedObjects.count(item.object) != 0)
      rigBones.push_back({static_cast<Handle>(h), item.name, item.active, false});
  }
  std::set<Handle> goalNulls;
  std::map<Handle, std::size_t> bonesAddedTo; // per object, bones its conversion added
  for (std::size_t i = 0; i < run.transcript.size(); ++i) {
    const CommandEffect &effect = run.effects[i];
    if (!effect.done)
      continue;
    const std::string_view name = commandName(run.transcript[i]);
    for (const CommandEffect::Made &made : effect.made) {
      // The host's conversion makes active bones; the plug-in's activates each bone it adds,
      // blind when it cannot read the state first, and then a host that made the bone active
      // has it switched off.
      if (name == "SkelegonsToBones")
        rigBones.push_back({made.item, made.name, true, true});
      if (name == "AddBone")
        rigBones.push_back(
            {made.item, made.name, options.boneStateKnown || !options.addedBonesActive, true});
      if (name == "AddBone") {
        ++bonesAddedTo[after.items[made.item].object];
      } else if (name == "AddNull") {
        goalNulls.insert(made.item);
      }
    }
  }

  // Nothing is lost but the floating dummies (and the old bones the plug-in's conversion
  // clears): no bone, null or other item goes with a dummy, whatever the host's
  // "ClearSelected" does with what hangs on it, and everything kept stands where it stood.
  std::set<Handle> clearedObjects;
  for (std::size_t i = 0; i < run.transcript.size(); ++i)
    if (run.effects[i].done && commandName(run.transcript[i]) == "ClearAllBones")
      clearedObjects.insert(run.effects[i].subject);
  std::set<Handle> mayGo;
  for (const RigBone &bone : rigBones)
    if (options.floatingDummies && nameFlagOf(bone.name) == 'F')
      mayGo.insert(bone.bone);
  const std::vector<Vec3> worldBefore = worldPositions(before);
  const std::vector<Vec3> worldAfter = worldPositions(after);
  for (std::size_t h = 0; h < before.items.size(); ++h) {
    const Item &item = before.items[h];
    if (!item.alive)
      continue;
    const auto handle = static_cast<Handle>(h);
    if (!alive(handle)) {
      const bool cleared = item.type == ItemType::Bone && clearedObjects.count(item.object) != 0;
      if (mayGo.count(handle) == 0 && !cleared)
        out.push_back("item " + shown(item.name) + " is gone");
    } else if (!samePlace(worldBefore[h], worldAfter[h])) {
      out.push_back("item " + shown(item.name) + " moved from " + text(worldBefore[h]) + " to " +
                    text(worldAfter[h]));
    }
  }
  for (std::size_t i = 0; i < run.transcript.size(); ++i)
    for (const CommandEffect::Made &made : run.effects[i].made)
      if (!alive(made.item) && mayGo.count(made.item) == 0)
        out.push_back("item " + shown(made.name) + ", made by the run, is gone");

  if (after.parentInPlace != before.parentInPlace)
    out.push_back(std::string("Parent In Place ends ") + (after.parentInPlace ? "on" : "off") +
                  ", but was " + (before.parentInPlace ? "on" : "off"));

  for (const auto &[bone, name, wasActive, converted] : rigBones) {
    if (!alive(bone))
      continue;
    const Item &item = after.items[bone];
    const char flag = nameFlagOf(name);
    const bool boneParent =
        item.parent != kNoItem && after.items[item.parent].type == ItemType::Bone;
    const std::string what = shown(name) + " (now " + shown(item.name) + ")";
    if (options.floatingDummies && flag == 'F' && boneParent)
      out.push_back("floating dummy " + what + " is left");
    const bool deactivated = options.deactivateFlagged && flag == 'I';
    if (deactivated && (wasActive || options.boneStateKnown) && item.active)
      out.push_back("bone " + what + " is still active");
    if (converted && wasActive && !deactivated && !item.active)
      out.push_back("converted bone " + what + " is inactive");
  }

  std::map<Handle, int> holders;
  for (std::size_t h = 0; h < after.items.size(); ++h) {
    const Item &bone = after.items[h];
    if (!bone.alive || bone.type != ItemType::Bone || goalNulls.count(bone.goal) == 0)
      continue;
    ++holders[bone.goal];
    if (options.fullTimeIK && !bone.fullTimeIK)
      out.push_back("goal holder " + shown(bone.name) + " is not in full-time IK");
    if (!alive(bone.goal)) {
      out.push_back("bone " + shown(bone.name) + " has a deleted goal");
      continue;
    }
    const Vec3 at = after.worldPosition(static_cast<Handle>(h));
    const Vec3 goal = after.worldPosition(bone.goal);
    const double scale = 1.0 + std::max({std::fabs(at.x), std::fabs(at.y), std::fabs(at.z)});
    const double apart =
        std::max({std::fabs(at.x - goal.x), std::fabs(at.y - goal.y), std::fabs(at.z - goal.z)});
    if (!(apart <= 1e-4 * scale))
      out.push_back("goal " + shown(after.items[bone.goal].name) + " sits at " + text(goal) + ", " +
                    std::to_string(apart) + " away from its holder " + shown(bone.name) + " at " +
                    text(at));
  }
  for (Handle null : goalNulls)
    if (holders[null] == 0)
      out.push_back("goal null " + shown(after.items[null].name) + " is no bone's goal");

  if (options.convertSkelegonsInPlugin) {
    for (Handle object : selectedObjects) {
      const Item &item = before.items[object];
      if (!item.mesh)
        continue;
      std::size_t convertible = 0;
      for (const Polygon &p : item.mesh->polygons) {
        if (p.type != kBoneType || p.points.size() != 2)
          continue;
        // The host hands a tag over as a C string: it ends at a zero byte. The name is the
        // "PART" tag, else the "BONE" tag, else "Bone" (an empty tag counts as none).
        auto tag = [&p](std::uint32_t code) {
          const auto found = p.tags.find(code);
          return found == p.tags.end() ? std::string() : std::string(found->second.c_str());
        };
        std::string name = tag(kPartTag);
        if (name.empty())
          name = tag(kBoneType);
        if (name.empty())
          name = "Bone";
        convertible += channelCarries("AddBone " + name);
      }
      convertible = std::min(convertible, static_cast<std::size_t>(kMaxBonesPerObject));
      if (bonesAddedTo[object] != convertible)
        out.push_back("object " + shown(item.name) + " got " +
                      std::to_string(bonesAddedTo[object]) + " bones for " +
                      std::to_string(convertible) + " convertible skelegons");
    }
  }
  return out;
}

} // namespace standin
