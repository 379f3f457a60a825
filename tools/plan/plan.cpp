// The plan: a dry run of the module on a copy of the scene, read back command by command.
// What happened comes from the run's record (the commands, what each acted on and made, the
// positions the plug-in asked for) and the scene it left; why comes from the rig's rules.
// The planner knows of the run's shape only what its record shows: the run works on each
// object in turn, beginning with "SelectItem" of it, and ends with "EditObjects" and an
// "AddToSelection" per object.
#include "tools/plan/plan.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "host/model/text.h"
#include "host/runtime/commands.h"
#include "host/runtime/host.h"
#include "host/runtime/profiles.h"
#include "host/runtime/skelegons_to_bones.h"
#include "host_access/command_channel.h"
#include "rig_rules/skelegon_rules.h"
#include "tools/chains/run_names.h"

namespace plan {

namespace {

using standin::CommandEffect;
using standin::Frame;
using standin::Handle;
using standin::Item;
using standin::ItemType;
using standin::kNoItem;
using standin::RunResult;
using standin::Scene;
using standin::Vec3;

// Modellers keep a skelegon's name in a "BONE" tag too; its code is the polygon type's.
constexpr std::uint32_t kBoneTag = standin::kBoneType;

// ---------------------------------------------------------------- the record of the run

// One activation's record, with each command's name and the host's reason for each refusal.
struct RunView {
  const RunResult &run;
  std::vector<std::string_view> names;
  std::unordered_map<std::size_t, const std::string *> refusals; // by transcript index

  explicit RunView(const RunResult &r) : run(r) {
    if (run.effects.size() != run.transcript.size())
      throw std::logic_error("the plan reads a run whose command effects were kept");
    names.reserve(run.transcript.size());
    for (const CommandEffect &effect : run.effects)
      names.push_back(effect.row != nullptr ? effect.row->name : std::string_view());
    for (const standin::Rejection &rejection : run.rejections)
      refusals[rejection.index] = &rejection.reason;
  }
  std::size_t size() const { return names.size(); }
  bool is(std::size_t i, std::string_view name) const {
    return i < names.size() && names[i] == name;
  }
  const CommandEffect &effect(std::size_t i) const { return run.effects[i]; }
  // The command's argument as sent: the text after its name.
  std::string_view argument(std::size_t i) const {
    const std::string_view text = run.transcript[i];
    const std::size_t blank = text.find(' ');
    return blank == std::string_view::npos ? std::string_view() : text.substr(blank + 1);
  }
  std::string refusal(std::size_t i) const {
    const auto it = refusals.find(i);
    return it != refusals.end() ? *it->second : std::string();
  }
};

// The commands the run issued for one object: from its "SelectItem" on, up to the next
// object's, or to the run's closing "EditObjects".
struct Segment {
  Handle object = kNoItem;
  std::size_t begin = 0, end = 0;
};

std::vector<Segment> segmentsOf(const RunView &view) {
  std::size_t tail = view.size();
  for (std::size_t i = view.size(); i-- > 0;) {
    if (view.is(i, "EditObjects")) {
      tail = i;
      break;
    }
  }
  std::vector<Segment> segments;
  for (std::size_t i = tail; i < view.size(); ++i)
    if (view.is(i, "AddToSelection"))
      segments.push_back({view.effect(i).named, 0, 0});
  std::size_t from = 0;
  for (Segment &segment : segments) {
    // An item hanging on a dummy is selected to be moved ("SelectItem", then "ParentItem"):
    // that is no object's beginning.
    std::size_t i = from;
    while (i < tail && !(view.is(i, "SelectItem") && view.effect(i).named == segment.object &&
                         !view.is(i + 1, "ParentItem")))
      ++i;
    if (i >= tail)
      throw std::logic_error("the run never selected an object it selects again at its end");
    segment.begin = i;
    from = i + 1;
  }
  for (std::size_t k = 0; k < segments.size(); ++k)
    segments[k].end = k + 1 < segments.size() ? segments[k + 1].begin : tail;
  return segments;
}

// World frames of a scene's items, deleted ones included (they keep their last place), each
// built once from its parent's.
class Frames {
public:
  explicit Frames(const Scene &scene)
      : scene_(scene), frames_(scene.items.size()), done_(scene.items.size(), 0) {}
  const Frame &of(Handle h) {
    std::vector<Handle> &chain = chain_;
    chain.clear();
    for (Handle a = h; a != kNoItem && !done_[static_cast<std::size_t>(a)];
         a = scene_.effectiveParent(a)) {
      chain.push_back(a);
      if (chain.size() > scene_.items.size())
        throw std::logic_error("parent links form a loop");
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const Item &item = scene_.items[static_cast<std::size_t>(*it)];
      const Handle parent = scene_.effectiveParent(*it);
      frames_[static_cast<std::size_t>(*it)] = standin::composeFrame(
          parent == kNoItem ? Frame{} : frames_[static_cast<std::size_t>(parent)], item.position,
          item.rotation);
      done_[static_cast<std::size_t>(*it)] = 1;
    }
    return frames_[static_cast<std::size_t>(h)];
  }

private:
  const Scene &scene_;
  std::vector<Frame> frames_;
  std::vector<char> done_;
  std::vector<Handle> chain_; // the links not yet built, kept between calls
};

// ---------------------------------------------------------------- skelegons

// A polygon's tag as the host hands it out: up to a zero byte, "" when there is none.
std::string handedOut(const standin::Polygon &polygon, std::uint32_t tag) {
  const auto it = polygon.tags.find(tag);
  return it == polygon.tags.end() ? std::string() : hostText(it->second);
}

// Two-point "BONE" polygons in scan order, named as the plug-in's conversion names them.
void readSkelegons(const standin::Mesh &mesh, ObjectPlan &object) {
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
    const std::string part = handedOut(polygon, standin::kPartTag);
    const std::string boneTag = handedOut(polygon, kBoneTag);
    const char *name = rules::skelegonName(part.c_str(), boneTag.c_str());
    s.name = name;
    s.nameFrom = name == part.c_str()      ? NameSource::Part
                 : name == boneTag.c_str() ? NameSource::BoneTag
                                           : NameSource::Default;
    if (std::string map = handedOut(polygon, standin::kBnwtTag); !map.empty())
      s.weightMap = std::move(map);
    object.skelegons.push_back(std::move(s));
  }
}

// The links and order of the plug-in's own conversion, by the rig's rules; each loop's
// members found by following the links as they were before the loop was broken.
void linkAsThePluginDoes(ObjectPlan &object) {
  std::vector<Skelegon> &skelegons = object.skelegons;
  const auto count = static_cast<std::int32_t>(skelegons.size());
  const auto n = skelegons.size();
  std::vector<std::int32_t> linked(n, -1), parent;
  std::vector<rules::PointEnding> endings(n);
  rules::linkSkelegons(
      count,
      [&](std::int32_t e) {
        return rules::SkelegonEnds{skelegons[static_cast<std::size_t>(e)].basePoint,
                                   skelegons[static_cast<std::size_t>(e)].tipPoint};
      },
      [&](std::int32_t e) -> std::int32_t & { return linked[static_cast<std::size_t>(e)]; },
      endings);
  parent = linked;
  std::vector<std::int32_t> childStart(n + 1), childList(n), stack(n), seenFrom(n), order(n);
  std::vector<std::uint8_t> placed(n);
  const rules::OrderRoom room{childStart, childList, stack, seenFrom, placed};
  rules::orderSkelegons(
      count, [&](std::int32_t e) -> std::int32_t & { return parent[static_cast<std::size_t>(e)]; },
      order, room);
  for (std::size_t k = 0; k < n; ++k)
    skelegons[k].parent = parent[k];
  object.skelegonOrder.assign(order.begin(), order.end());
  for (const std::int32_t k : order) {
    if (linked[static_cast<std::size_t>(k)] < 0 || parent[static_cast<std::size_t>(k)] >= 0)
      continue;
    skelegons[static_cast<std::size_t>(k)].loopBroken = true;
    std::vector<int> loop{k};
    for (std::int32_t m = linked[static_cast<std::size_t>(k)]; m != k;
         m = linked[static_cast<std::size_t>(m)])
      loop.push_back(m);
    std::sort(loop.begin(), loop.end());
    object.loops.push_back(std::move(loop));
  }
}

// The links and order of the host's conversion.
void linkAsTheHostDoes(ObjectPlan &object, std::size_t pointCount) {
  std::vector<std::array<std::uint32_t, 2>> ends;
  ends.reserve(object.skelegons.size());
  for (const Skelegon &s : object.skelegons)
    ends.push_back({s.basePoint, s.tipPoint});
  standin::SkelegonLinks links = standin::linkSkelegons(ends, pointCount);
  for (std::size_t k = 0; k < object.skelegons.size(); ++k)
    object.skelegons[k].parent = links.parent[k];
  for (const std::vector<int> &loop : links.loops)
    object.skelegons[static_cast<std::size_t>(loop.front())].loopBroken = true;
  object.skelegonOrder = std::move(links.order);
  object.loops = std::move(links.loops);
}

// ---------------------------------------------------------------- one object

struct Reader {
  const Scene &before;
  const Scene &after;
  const RunView &view;
  const Options &options;
  const HostSetup &host;
  Frames &frames;
};

bool valid(Handle h, std::size_t size) {
  return h >= 0 && static_cast<std::size_t>(h) < size;
}

// One object's part of the run, read in steps: the conversion, the bones the rig phases
// find, what those phases did to each, the goals, then the skelegons and the items hanging
// on the bones.
struct ObjectReading {
  const Reader &r;
  const Segment &segment;
  ObjectPlan &object;
  std::size_t items = 0;    // in the scene after the run
  std::size_t rigStart = 0; // the first command after the conversion
  std::size_t choosing = 0; // the first command of the goal choice
  std::vector<int> index;   // by handle: the bone's index in object.bones, or -1
  // The conversion: what it made, where it parented what, its "AddBone" commands.
  std::unordered_map<Handle, const CommandEffect::Made *> made;
  std::unordered_map<Handle, Handle> parentedTo;
  std::vector<std::size_t> addBones;
  const CommandEffect *hostConversion = nullptr;
  // The rig phases, by the item each command acted on.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::uint32_t> boneActive, fullTimeIK; // toggles
  std::vector<char> renamed;
  std::vector<std::size_t> goalBoneCommand;      // the "AddChildBone" sent with the bone current
  std::unordered_map<Handle, Handle> goalBoneOf; // a goal bone made, its bone
  std::vector<int> ruleGoalParent;               // by bone, by the rule

  ObjectReading(const Reader &reader, const Segment &s, ObjectPlan &o)
      : r(reader), segment(s), object(o), items(reader.after.items.size()), index(items, -1),
        boneActive(items, 0), fullTimeIK(items, 0), renamed(items, 0),
        goalBoneCommand(items, kNone) {}
  int boneIndex(Handle h) const {
    return valid(h, items) ? index[static_cast<std::size_t>(h)] : -1;
  }
};

// The conversion runs up to the object's "SelectItem" again; the rig phases after it.
void readConversion(ObjectReading &o) {
  const RunView &view = o.r.view;
  const Options &options = o.r.options;
  const Segment &segment = o.segment;
  o.rigStart = segment.begin + 1;
  if (options.processSkelegons)
    for (std::size_t i = segment.begin + 1; i < segment.end; ++i)
      if (view.is(i, "SelectItem") && view.effect(i).named == segment.object) {
        o.rigStart = i + 1;
        break;
      }
  bool converted = false;
  for (std::size_t i = segment.begin + 1; i + 1 < o.rigStart; ++i) {
    const CommandEffect &effect = view.effect(i);
    for (const CommandEffect::Made &m : effect.made)
      o.made[m.item] = &m;
    if (view.is(i, "ParentItem") && effect.done && effect.subject != kNoItem)
      o.parentedTo[effect.subject] = effect.named;
    if (view.is(i, "AddBone"))
      o.addBones.push_back(i);
    if (view.is(i, "SkelegonsToBones")) {
      o.hostConversion = &effect;
      converted = effect.done;
      if (!effect.done)
        o.object.conversionRefusal = view.refusal(i);
    }
  }
  const Item &item = o.r.before.items[static_cast<std::size_t>(segment.object)];
  if (!options.processSkelegons)
    o.object.conversion = Conversion::Off;
  else if (options.convertSkelegonsInPlugin)
    o.object.conversion = item.mesh ? Conversion::Plugin : Conversion::NoMesh;
  else
    o.object.conversion = converted ? Conversion::Host : Conversion::HostRejected;
}

// The bones the rig phases find: those the run sets IK controllers on, in that order, until
// the goal choice begins; then what the phases did to each item.
void findBones(ObjectReading &o) {
  const RunView &view = o.r.view;
  o.choosing = o.rigStart;
  o.object.bones.reserve((o.segment.end - o.rigStart) / 4); // four commands a bone at least
  for (std::size_t i = o.rigStart; i < o.segment.end; ++i) {
    if (view.is(i, "EditBones")) {
      o.choosing = i;
      break;
    }
    if (view.is(i, "SelectItem") && view.is(i + 1, "HController") &&
        valid(view.effect(i).named, o.items)) {
      const Handle h = view.effect(i).named;
      o.index[static_cast<std::size_t>(h)] = static_cast<int>(o.object.bones.size());
      Bone bone;
      bone.handle = h;
      o.object.bones.push_back(std::move(bone));
    }
  }
  for (std::size_t i = o.choosing; i < o.segment.end; ++i) {
    const CommandEffect &effect = view.effect(i);
    const Handle subject = effect.subject;
    if (!valid(subject, o.items))
      continue;
    const auto s = static_cast<std::size_t>(subject);
    if (view.is(i, "BoneActive") && effect.done)
      ++o.boneActive[s];
    else if (view.is(i, "FullTimeIK") && effect.done)
      ++o.fullTimeIK[s];
    else if (view.is(i, "Rename") && effect.done)
      o.renamed[s] = 1;
    else if (view.is(i, "AddChildBone") && o.goalBoneCommand[s] == ObjectReading::kNone) {
      o.goalBoneCommand[s] = i;
      for (const CommandEffect::Made &m : effect.made)
        o.goalBoneOf[m.item] = subject;
    }
  }
}

// Each bone as the rig phases find it, as it ends, and why; the tree in display order.
void readBones(ObjectReading &o) {
  const Reader &r = o.r;
  const Options &options = r.options;
  std::vector<Bone> &bones = o.object.bones;
  for (Bone &bone : bones) {
    const Handle h = bone.handle;
    const auto at = static_cast<std::size_t>(h);
    const Item &now = r.after.items[at];
    const auto wasMade = o.made.find(h);
    bone.itemName = wasMade != o.made.end()           ? wasMade->second->name
                    : valid(h, r.before.items.size()) ? r.before.items[at].name
                                                      : now.name;
    bone.name = hostText(bone.itemName);
    bone.reading = readName(bone.name);
    Handle parent = wasMade != o.made.end() ? wasMade->second->parent : r.before.effectiveParent(h);
    if (const auto moved = o.parentedTo.find(h); moved != o.parentedTo.end())
      parent = moved->second;
    bone.parent = o.boneIndex(parent);
    bone.world = r.frames.of(h);
    bone.restLength = now.restLength;
    bone.activeAfter = now.active;
    bone.activeBefore = now.active != (o.boneActive[at] % 2 == 1);
    bone.fullTimeIKAfter = now.fullTimeIK;
    bone.fullTimeIKBefore = now.fullTimeIK != (o.fullTimeIK[at] % 2 == 1);
    bone.finalName = now.name;
    bone.meet(Fate::FloatingDummy, !now.alive);
  }
  for (std::size_t b = 0; b < bones.size(); ++b)
    if (bones[b].parent >= 0)
      bones[static_cast<std::size_t>(bones[b].parent)].children.push_back(static_cast<int>(b));

  const rules::GoalOptions goalOptions{options.goalAtEachTip, options.floatingDummies};
  for (Bone &bone : bones) {
    const auto at = static_cast<std::size_t>(bone.handle);
    const std::int32_t flag = bone.reading.flag;
    bone.chainChild = rules::chainChildOf(bone.children, [&](std::int32_t child) {
      return bones[static_cast<std::size_t>(child)].reading.baseName == bone.reading.baseName;
    });
    const rules::GoalChoice choice =
        rules::chooseGoal(goalOptions, flag, bone.chainChild < 0, bone.parent >= 0);
    bone.needsGoal = choice.needsGoal;
    bone.goal = choice.reason;
    bone.meet(Fate::MovesUp, bone.parent >= 0 && bones[static_cast<std::size_t>(bone.parent)].is(
                                                     Fate::FloatingDummy));
    const bool toggled = o.boneActive[at] > 0;
    bone.meet(Fate::Deactivated, toggled && bone.activeBefore);
    bone.meet(Fate::Reactivated, toggled && !bone.activeBefore);
    bone.meet(Fate::InactiveAlready,
              rules::switchesOff(options.deactivateFlagged, choice.deactivate) &&
                  !bone.activeBefore);
    const std::size_t baseLength = bone.reading.baseName.size();
    bone.meet(Fate::Renamed, o.renamed[at] != 0);
    bone.meet(Fate::RenameRefused,
              rules::renamesToBaseName(options.stripNameFlags, flag, baseLength) &&
                  o.renamed[at] == 0);
    bone.meet(Fate::RenameSkipped,
              rules::keepsFlagOnlyName(options.stripNameFlags, flag, baseLength));
    // A dummy's children went to its nearest ancestor that stays.
    const Item &now = r.after.items[at];
    bone.finalParent = o.boneIndex(now.alive ? r.after.effectiveParent(bone.handle)
                                             : r.after.survivingParent(bone.handle));
  }

  // Parents before children, depth first in table order, carrying each bone's goal parent
  // by the rule down the tree.
  o.ruleGoalParent.assign(bones.size(), -1);
  std::vector<int> stack;
  for (std::size_t root = 0; root < bones.size(); ++root) {
    if (bones[root].parent >= 0)
      continue;
    stack.push_back(static_cast<int>(root));
    while (!stack.empty()) {
      const int b = stack.back();
      stack.pop_back();
      o.object.treeOrder.push_back(b);
      Bone &bone = bones[static_cast<std::size_t>(b)];
      bone.depth = bone.parent >= 0 ? bones[static_cast<std::size_t>(bone.parent)].depth + 1 : 0;
      for (auto c = bone.children.rbegin(); c != bone.children.rend(); ++c) {
        const bool shares =
            bones[static_cast<std::size_t>(*c)].reading.baseName == bone.reading.baseName;
        o.ruleGoalParent[static_cast<std::size_t>(*c)] =
            rules::goalParentOfChild(shares, b, o.ruleGoalParent[static_cast<std::size_t>(b)]);
        stack.push_back(*c);
      }
    }
  }
}

// The goal bone asked for the bone: made, refused by the host, or never sent.
void readGoalBone(const ObjectReading &o, const Bone &bone, Goal &goal) {
  goal.goalBoneWanted = rules::addsGoalBone(o.r.options.insertGoalBones, bone.needsGoal);
  const std::size_t i = o.goalBoneCommand[static_cast<std::size_t>(bone.handle)];
  if (i == ObjectReading::kNone) {
    goal.goalBoneProblem = goal.goalBoneWanted ? Problem::NotSent : Problem::None;
    return;
  }
  const CommandEffect &effect = o.r.view.effect(i);
  if (!effect.done || effect.made.empty()) {
    goal.goalBoneProblem = Problem::Refused;
    goal.goalBoneRefusal = o.r.view.refusal(i);
    return;
  }
  const Handle g = effect.made.front().item;
  goal.goalBoneMade = true;
  goal.goalBoneName = effect.made.front().name;
  goal.goalBoneActive = o.r.after.items[static_cast<std::size_t>(g)].active;
  goal.goalBonePosition = o.r.frames.of(g).pos;
}

// The goals, one for each position the rig phases asked for: the holder's, which its goal
// null is given; the commands up to the next ask make the null, parent it and set the goal.
void readGoals(ObjectReading &o) {
  const Reader &r = o.r;
  const RunView &view = r.view;
  const Options &options = r.options;
  std::vector<Bone> &bones = o.object.bones;
  std::vector<const standin::PositionAsked *> asked;
  for (const standin::PositionAsked &q : view.run.positionsAsked)
    if (q.commandsBefore >= o.choosing && q.commandsBefore < o.segment.end)
      asked.push_back(&q);
  for (std::size_t k = 0; k < asked.size(); ++k) {
    const Handle holder = asked[k]->item;
    const auto goalBone = o.goalBoneOf.find(holder);
    const int b = o.boneIndex(goalBone != o.goalBoneOf.end() ? goalBone->second : holder);
    if (b < 0)
      continue;
    Bone &bone = bones[static_cast<std::size_t>(b)];
    Goal goal;
    goal.bone = b;
    goal.position = asked[k]->position;
    goal.holderIsGoalBone = goalBone != o.goalBoneOf.end();
    readGoalBone(o, bone, goal);

    const std::size_t from = asked[k]->commandsBefore;
    const std::size_t to = k + 1 < asked.size() ? asked[k + 1]->commandsBefore : o.segment.end;
    std::size_t addNull = to;
    for (std::size_t i = from; i < to && addNull == to; ++i)
      if (view.is(i, "AddNull"))
        addNull = i;
    Handle null = kNoItem;
    if (addNull == to) {
      goal.nullProblem = Problem::NotSent;
    } else if (!view.effect(addNull).done || view.effect(addNull).made.empty()) {
      goal.nullProblem = Problem::Refused;
      goal.nullRefusal = view.refusal(addNull);
    } else {
      null = view.effect(addNull).made.front().item;
      goal.nullMade = true;
      goal.nullName = view.effect(addNull).made.front().name;
    }

    // Where the null hangs: the rule's goal parent, as the run parented it.
    goal.goalParent = rules::goalNullParent(options.optimizeGoalParents,
                                            o.ruleGoalParent[static_cast<std::size_t>(b)]);
    bool goalItemSeen = false, parented = false;
    for (std::size_t i = addNull; null != kNoItem && i < to; ++i) {
      const CommandEffect &effect = view.effect(i);
      if (effect.subject == null && view.is(i, "Position") && effect.done)
        goal.positioned = true;
      if (!parented && effect.subject == null && view.is(i, "ParentItem") && effect.done) {
        goal.goalParent = o.boneIndex(effect.named);
        parented = true;
      }
      if (!goalItemSeen && view.is(i, "GoalItem") && effect.subject == holder) {
        goalItemSeen = true;
        goal.goalSet = effect.done && effect.named == null;
      }
      if (view.is(i, "FullTimeIK") && effect.subject == holder && effect.done)
        goal.fullTimeIKSent = true;
    }
    goal.parentReason = !options.optimizeGoalParents ? GoalParentReason::OptionOff
                        : bone.parent < 0            ? GoalParentReason::Root
                        : goal.goalParent >= 0       ? GoalParentReason::OtherBaseName
                                                     : GoalParentReason::NoOtherBaseName;
    if (null != kNoItem) {
      goal.finalParent = o.boneIndex(r.after.effectiveParent(null));
    } else {
      int kept = goal.goalParent;
      while (kept >= 0 && bones[static_cast<std::size_t>(kept)].is(Fate::FloatingDummy))
        kept = bones[static_cast<std::size_t>(kept)].parent;
      goal.finalParent = kept;
    }
    const Item &holderNow = r.after.items[static_cast<std::size_t>(holder)];
    goal.holderFullTimeIK = holderNow.fullTimeIK;
    goal.fullTimeIKBefore = holderNow.fullTimeIK != goal.fullTimeIKSent;
    bone.goalIndex = static_cast<int>(o.object.goals.size());
    o.object.goals.push_back(std::move(goal));
  }
}

// The skelegons of the mesh, and the bone each became.
void readSkelegonBones(ObjectReading &o) {
  ObjectPlan &object = o.object;
  const Item &item = o.r.before.items[static_cast<std::size_t>(o.segment.object)];
  if (!item.mesh)
    return;
  readSkelegons(*item.mesh, object);
  if (object.conversion == Conversion::Plugin || object.conversion == Conversion::NoMesh)
    linkAsThePluginDoes(object);
  else
    linkAsTheHostDoes(object, item.mesh->points.size());
  if (object.conversion == Conversion::Plugin) {
    // Each skelegon in the order its bone is made, against the "AddBone" commands sent: a
    // name the channel cannot carry sent none, and none is sent once the object is full.
    std::size_t next = 0;
    for (const int k : object.skelegonOrder) {
      Skelegon &s = object.skelegons[static_cast<std::size_t>(k)];
      if (next >= o.addBones.size() ||
          o.r.view.argument(o.addBones[next]) != handedToPlugin(o.r.host, s.name))
        continue;
      const CommandEffect &effect = o.r.view.effect(o.addBones[next++]);
      if (!effect.made.empty())
        s.bone = o.boneIndex(effect.made.front().item);
    }
  } else if (object.conversion == Conversion::Host && o.hostConversion != nullptr) {
    const auto &madeBones = o.hostConversion->made;
    for (std::size_t k = 0; k < madeBones.size() && k < object.skelegonOrder.size(); ++k)
      object.skelegons[static_cast<std::size_t>(object.skelegonOrder[k])].bone =
          o.boneIndex(madeBones[k].item);
  }
  for (std::size_t k = 0; k < object.skelegons.size(); ++k)
    if (object.skelegons[k].bone >= 0)
      object.bones[static_cast<std::size_t>(object.skelegons[k].bone)].skelegon =
          static_cast<int>(k);
}

// The object's bones deleted before the rig phases found any, and the items of the scene
// hanging on its bones with where they end.
void readClearedAndHanging(ObjectReading &o) {
  const Reader &r = o.r;
  const Item &item = r.before.items[static_cast<std::size_t>(o.segment.object)];
  for (const Handle h : item.bones)
    if (r.before.items[static_cast<std::size_t>(h)].alive &&
        !r.after.items[static_cast<std::size_t>(h)].alive && o.boneIndex(h) < 0)
      o.object.clearedBones.push_back(h);
  for (std::size_t h = 0; h < r.before.items.size(); ++h) {
    const Item &other = r.before.items[h];
    if (!other.alive || (other.type == ItemType::Bone && other.object == o.segment.object))
      continue;
    const int on = o.boneIndex(other.parent);
    if (on >= 0)
      o.object.hanging.push_back({static_cast<Handle>(h), other.name, on,
                                  o.boneIndex(r.after.effectiveParent(static_cast<Handle>(h)))});
  }
}

ObjectPlan readObject(const Reader &r, const Segment &segment) {
  ObjectPlan object;
  object.object = segment.object;
  object.name = r.before.items[static_cast<std::size_t>(segment.object)].name;
  object.commands = segment.end - segment.begin;
  ObjectReading reading(r, segment, object);
  readConversion(reading);
  findBones(reading);
  readBones(reading);
  readGoals(reading);
  readSkelegonBones(reading);
  readClearedAndHanging(reading);
  for (const Bone &bone : object.bones) {
    object.renames += bone.is(Fate::Renamed) ? 1 : 0;
    object.deletions += bone.is(Fate::FloatingDummy) ? 1 : 0;
    object.deactivations += bone.is(Fate::Deactivated) ? 1 : 0;
  }
  for (const Goal &goal : object.goals) {
    object.goalBones += goal.goalBoneMade ? 1 : 0;
    object.goalNulls += goal.nullMade ? 1 : 0;
  }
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

std::span<const HostSetting> hostSettings() {
  static constexpr HostSetting kSettings[] = {
      {"adds-active", &HostSetup::addsActive, "added bones are active"},
      {"no-bone-info", &HostSetup::noBoneInfo, "no \"LW Bone Info\" under any name"},
      {"clears-descendants", &HostSetup::clearsDescendants,
       "\"ClearSelected\" deletes descendants too"},
      {"numbers-bones-otherwise", &HostSetup::numbersBonesOtherwise,
       "added bones get IDs other than the predicted ones"},
      {"selects-nothing-added", &HostSetup::selectsNothingAdded,
       "nothing shown selected after adding"},
      {"parent-in-place-off", &HostSetup::parentInPlaceOff, "the scene has Parent In Place off"},
  };
  return kSettings;
}

void applyHostSetup(const HostSetup &host, standin::RunSetup &setup, standin::Scene &scene) {
  setup.hostProfile = host.profile;
  setup.addedBonesActive = host.addsActive;
  if (host.noBoneInfo) // withheld under one name, it is given under none
    setup.withheldServices.insert("LW Bone Info 3");
  setup.clearsDescendants = host.clearsDescendants;
  setup.numbersBonesOtherwise = host.numbersBonesOtherwise;
  setup.selectsNothingAdded = host.selectsNothingAdded;
  if (host.parentInPlaceOff)
    scene.parentInPlace = false;
}

NameReading readName(std::string_view name) {
  const rules::NameReading read = rules::readName(name.data(), name.size());
  return {std::string(name.substr(0, read.baseLength)), static_cast<NameFlag>(read.flag),
          read.numberCut};
}

namespace {

bool inUtf8(const HostSetup &host) {
  const auto chosen = standin::findProfile(host.profile);
  if (!chosen)
    throw std::invalid_argument("no host profile \"" + host.profile + "\"");
  return standin::textsInUtf8(*chosen->profile);
}

} // namespace

std::string handedToPlugin(const HostSetup &host, std::string_view bytes) {
  return inUtf8(host) ? standin::bytesToUtf8(bytes) : std::string(bytes);
}

bool channelCarries(const char *commandTemplate, std::string_view text, const HostSetup &host) {
  char command[kCommandBufferSize];
  return formatCommand(command, sizeof command, commandTemplate,
                       handedToPlugin(host, text).c_str());
}

std::string whyNotCarried(const char *commandTemplate, std::string_view text,
                          const HostSetup &host) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (isControlByte(byte)) {
      static const char hex[] = "0123456789ABCDEF";
      return std::string("it holds the control byte \\x") + hex[byte >> 4] + hex[byte & 0xF];
    }
  }
  // Formatted where there is room for any length, to say how long it would be.
  const std::string sent = handedToPlugin(host, text);
  std::string command(std::string_view(commandTemplate).size() + sent.size() + 1, '\0');
  formatCommand(command.data(), command.size(), commandTemplate, sent.c_str());
  return "the command would be " + std::to_string(std::string_view(command.c_str()).size()) +
         (inUtf8(host) ? " bytes long in UTF-8" : " characters long") + "; the channel carries " +
         std::to_string(kCommandBufferSize - 1);
}

std::string hostText(std::string_view bytes) {
  return std::string(bytes.substr(0, bytes.find('\0')));
}

std::size_t Plan::warningCount() const {
  std::size_t count = warnings.size() + objectFileWarnings.size();
  for (const ObjectPlan &object : objects)
    count += object.warnings.size();
  return count;
}

standin::RunSetup dryRunSetup(const Options &options, const HostSetup &host,
                              standin::Scene &scene) {
  standin::RunSetup setup;
  applyHostSetup(host, setup, scene);
  const auto &fields = optionFields();
  for (std::size_t i = 0; i < fields.size(); ++i)
    setup.panelScript.push_back(
        {standin::PanelStep::Kind::Set, static_cast<int>(i) + 1, options.*fields[i].field ? 1 : 0});
  setup.panelScript.push_back({standin::PanelStep::Kind::Ok, 0, 0});
  setup.keepCallLog = false;
  setup.keepEffects = true;
  return setup;
}

Plan makePlan(const standin::Module &module, const standin::Scene &scene, const Options &options,
              const std::vector<KnownWeightMaps> &weightMaps, const HostSetup &host) {
  // The copy takes what the host setup changes (Parent In Place), which the reading of the
  // run takes from the run itself: the scene given is the scene before.
  standin::Scene copy = scene;
  const standin::RunSetup setup = dryRunSetup(options, host, copy);
  standin::Host dry{std::move(copy)};
  const RunResult &run = dry.activate(module, setup);
  if (run.result != 0 || run.panels.empty())
    throw std::runtime_error(module.path() + ": the dry run did not run (activation result " +
                             std::to_string(run.result) + ")");
  return planOfRun(scene, run, dry.scene(), options, host, weightMaps);
}

Plan makePlanByShape(const standin::Module &module, const standin::Scene &scene,
                     const Options &options, const std::vector<KnownWeightMaps> &weightMaps,
                     const HostSetup &host) {
  const Plan byNames = makePlan(module, scene, options, weightMaps, host);
  standin::Scene named = scene;
  std::vector<Handle> objects;
  for (const Handle h : scene.selection)
    if (scene.items[static_cast<std::size_t>(h)].type == ItemType::Object)
      objects.push_back(h);
  chains::RunNames names = chains::nameChainsForRun(named, objects, options.processSkelegons,
                                                    options.convertSkelegonsInPlugin);
  Plan plan = makePlan(module, named, options, weightMaps, host);
  plan.byShape = true;
  for (ObjectPlan &object : plan.objects) {
    for (const ObjectPlan &asNamed : byNames.objects)
      if (asNamed.object == object.object)
        object.goalsByNames = asNamed.goalNulls;
    for (chains::Skeleton &skeleton : names.skeletons)
      if (skeleton.object == object.object)
        object.shape = std::move(skeleton);
    if (!object.shape)
      continue;
    // Each bone's member: a bone that was there by its handle, one made from a skelegon by
    // the skelegon's polygon (as a negative key, apart from the handles).
    const std::vector<chains::Member> &members = object.shape->members;
    std::unordered_map<long long, int> memberOf;
    for (std::size_t m = 0; m < members.size(); ++m)
      memberOf[members[m].bone != kNoItem ? members[m].bone : -1LL - members[m].polygon] =
          static_cast<int>(m);
    for (Bone &bone : object.bones) {
      const long long key =
          bone.skelegon >= 0
              ? -1LL - static_cast<long long>(
                           object.skelegons[static_cast<std::size_t>(bone.skelegon)].polygon)
              : bone.handle;
      const auto found = memberOf.find(key);
      if (found == memberOf.end())
        continue;
      const chains::Member &member = members[static_cast<std::size_t>(found->second)];
      bone.member = found->second;
      bone.ownName = member.name;
      if (member.fate == chains::Fate::ChainNamed || member.fate == chains::Fate::LoneBone)
        bone.chain = member.chain;
    }
  }
  return plan;
}

Plan planOfRun(const standin::Scene &before, const standin::RunResult &run,
               const standin::Scene &after, const Options &options, const HostSetup &host,
               const std::vector<KnownWeightMaps> &weightMaps) {
  Plan plan;
  plan.options = options;
  plan.host = host;
  const RunView view(run);
  Frames frames(after);
  const Reader reader{before, after, view, options, host, frames};
  const std::vector<Segment> segments = segmentsOf(view);
  for (const Segment &segment : segments)
    plan.objects.push_back(readObject(reader, segment));
  plan.commands = run.transcript.size();
  // The run positions goal nulls and converted bones before parenting them, so it keeps
  // Parent In Place on while it works, and gives the animator's setting back at its end.
  for (std::size_t i = 0; i < view.size() && (segments.empty() || i < segments.front().begin); ++i)
    plan.parentInPlaceSwitched = plan.parentInPlaceSwitched || view.is(i, "ParentInPlace");
  addWarnings(before, plan, weightMaps);
  return plan;
}

const char *goalReasonText(GoalReason reason) {
  switch (reason) {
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

std::string conversionText(const ObjectPlan &object) {
  switch (object.conversion) {
  case Conversion::Off:
    return "skelegons left alone (processSkelegons is off)";
  case Conversion::NoMesh:
    return "no mesh, so no skelegons to convert: the bones stay";
  case Conversion::Plugin:
    return "skelegons converted by the plug-in";
  case Conversion::Host:
    return "skelegons converted by Layout (SkelegonsToBones)";
  case Conversion::HostRejected:
    return "SkelegonsToBones refused: " + object.conversionRefusal;
  }
  return "";
}

} // namespace plan
