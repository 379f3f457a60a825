// The rows of the command table and their effects. Each effect runs after the interpreter
// has checked the row's needs and read its argument, and either changes the scene or gives
// the reason it is rejected with nothing changed.
#include "host/runtime/commands.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <unordered_map>

#include "host/model/text.h"
#include "host/runtime/internal/host_core.h"
#include "host/runtime/skelegons_to_bones.h"

namespace standin {

namespace {

using Result = std::optional<std::string>;
// An effect returns none when it has succeeded and a text, the reason, when it is rejected.
constexpr Result kDone = std::nullopt;

std::string noRoom() {
  return "the object already holds " + std::to_string(kMaxBonesPerObject) + " bones";
}

// A new item made current and alone selected, or with nothing shown selected on a host
// that shows no added item.
void showAdded(CommandContext &c, Handle h) {
  if (c.host.setup.selectsNothingAdded)
    c.host.clearSelection();
  else
    c.host.selectOnly(h);
  // The item becomes current in both cases, so commands that follow act on it even where the
  // selection shows nothing.
  c.host.state.current = h;
}

// A new bone of the object, made current and alone selected.
Handle newBone(CommandContext &c, Handle object, Handle parent) {
  Scene &s = c.scene;
  // Deletions still pending in this object are settled first: Scene::addBone numbers the new bone
  // by the length of the bone list, which must hold no deleted bone by then.
  c.host.deferred.settle(s, object);
  const Handle b = s.addBone(object, std::string(c.argument.text), c.host.setup.addedBonesActive);
  // The item is reached by handle after the addition, which may have moved all items. Any Item
  // pointer or reference a caller took before newBone may dangle once it returns. The parent link
  // is written before worlds and links hear of the bone.
  s.items[static_cast<std::size_t>(b)].parent = parent;
  c.host.worlds.added(s, b);
  c.host.links.linked(b, parent);
  if (c.host.setup.numbersBonesOtherwise)
    c.host.numberBone(b);
  showAdded(c, b);
  return b;
}

// Room in the current item's object, counting its live bones.
bool roomFor(const CommandContext &c, std::size_t more = 1) {
  // With 16383 live bones one more passes, as 16384 is still within the limit; with 16384 it
  // fails. The count comes from deferred because the object's own list may still contain deleted
  // bones.
  return c.host.deferred.boneCount(c.scene, c.object) + more <=
         static_cast<std::size_t>(kMaxBonesPerObject);
}

Result selectItem(CommandContext &c) {
  c.host.selectOnly(c.argument.item);
  c.host.state.current = c.argument.item;
  return kDone;
}

Result addToSelection(CommandContext &c) {
  c.host.addToSelection(c.argument.item);
  c.host.state.current = c.argument.item;
  return kDone;
}

Result editMode(CommandContext &c) {
  // One effect serves both EditBones and EditObjects: the command's own name is what is stored as
  // the mode.
  c.host.state.editMode = std::string(c.name);
  return kDone;
}

Result autoConfirm(CommandContext &c) {
  c.host.state.autoConfirm = c.argument.mode == 1;
  return kDone;
}

Result addBone(CommandContext &c) {
  // Testing here turns a full object into a rejection with a reason; otherwise Scene::addBone
  // would throw SceneLimitError.
  if (!roomFor(c))
    return noRoom();
  newBone(c, c.object, kNoItem);
  return kDone;
}

Result addChildBone(CommandContext &c) {
  if (!roomFor(c))
    return noRoom();
  // The length is copied before newBone, since adding the bone may move the items and leave
  // currentItem pointing at freed memory.
  const double length = c.currentItem->restLength;
  Item &bone = c.scene.items[static_cast<std::size_t>(newBone(c, c.object, c.current))];
  // The child starts at its parent's tip and takes over its length: under a parent of rest length
  // 0.5 it stands at (0, 0, 0.5) and is 0.5 long.
  bone.position = {0, 0, length};
  bone.restLength = length;
  return kDone;
}

Result addNull(CommandContext &c) {
  Scene &s = c.scene;
  // The same limit Scene::addObject throws on, tested first so that the command is rejected
  // instead.
  if (s.objects.size() >= kMaxObjects)
    return "the scene already holds " + std::to_string(kMaxObjects) + " objects";
  const Handle h = s.addObject(std::string(c.argument.text));
  c.host.worlds.added(s, h);
  showAdded(c, h);
  return kDone;
}

Result position(CommandContext &c) {
  c.currentItem->position = c.argument.triple;
  // World frames are built from local values up the parent chain, so worlds is told after each
  // change to a position or rotation; the same holds in the rotation effect below.
  c.host.worlds.changed(c.current);
  return kDone;
}

Result rotation(CommandContext &c) {
  c.currentItem->rotation = c.argument.triple;
  c.host.worlds.changed(c.current);
  return kDone;
}

Result boneRestLength(CommandContext &c) {
  // worlds needs no notice here: a world frame comes from positions, rotations and parents, and
  // the rest length enters only when a tip is computed.
  c.currentItem->restLength = c.argument.number;
  return kDone;
}

Result boneStrength(CommandContext &c) {
  c.currentItem->strength = c.argument.number;
  return kDone;
}

Result boneActive(CommandContext &c) {
  // A toggle, so the outcome depends on the state before: sent twice, it leaves the bone as it
  // was.
  c.currentItem->active = !c.currentItem->active;
  return kDone;
}

Result boneWeightMapName(CommandContext &c) {
  c.currentItem->weightMap = std::string(c.argument.text);
  return kDone;
}

Result recordRestPosition(CommandContext &c) {
  // The rest pose is a copy of the current local values; later Position and Rotation commands
  // leave it alone.
  c.currentItem->restPosition = c.currentItem->position;
  c.currentItem->restRotation = c.currentItem->rotation;
  return kDone;
}

Result createKey(CommandContext &c) {
  // Times are neither sorted nor merged: keys created at 1, 0 and 1 stay three entries in that
  // order.
  c.currentItem->keys.push_back(c.argument.number);
  return kDone;
}

// The channel is a template parameter so that one body supplies three plain functions for the
// table: 0 heading, 1 pitch, 2 bank.
template <int Channel> Result controller(CommandContext &c) {
  c.currentItem->controllers[Channel] = c.argument.mode;
  return kDone;
}

Result parentItem(CommandContext &c) {
  Scene &s = c.scene;
  Item &item = *c.currentItem;
  const Handle parent = c.argument.item;
  const bool bone = item.type == ItemType::Bone;
  // This runs before anything is written. For a bone three choices pass: none, its own object, or
  // a bone of that same object. Items of other types are not restricted here and meet just the
  // loop test below.
  if (bone && parent != kNoItem && parent != item.object &&
      !(s.items[static_cast<std::size_t>(parent)].type == ItemType::Bone &&
        s.items[static_cast<std::size_t>(parent)].object == item.object))
    return "a bone's parent must be a bone of its own object or its object, not " +
           hexId(c.host.idOf(parent));
  // Climbs from the new parent; meeting the current item means the link would close a loop. If B
  // is under A, parenting A to B climbs B, then A, and is refused. Because the climb passes from a
  // root bone to its object, an object cannot be put under one of its own bones either.
  for (Handle a = parent; a != kNoItem; a = s.effectiveParent(a))
    if (a == c.current)
      return parent == c.current
                 ? std::string("an item cannot be its own parent")
                 : "the new parent " + hexId(c.host.idOf(parent)) + " is a descendant of the item";
  // Read before the link changes, because worlds.reparented below needs both the old and the new
  // effective parent.
  const Handle before = s.effectiveParent(c.current);
  if (c.host.state.parentInPlace) {
    // A bone parented to none ends up under its object, so the frame to keep it in place against
    // is the object's.
    const Handle after = parent == kNoItem && bone ? item.object : parent;
    // Both frames are fetched while the old link still stands, then handed to the
    // setParentKeepingWorld overload that does not walk the parent chains itself.
    const Frame itemWorld = c.host.worlds.world(s, c.current);
    const Frame parentWorld = after == kNoItem ? Frame{} : c.host.worlds.world(s, after);
    s.setParentKeepingWorld(c.current, parent, parentWorld, itemWorld);
  } else {
    // Without Parent In Place the local position and rotation stay, so the item may jump in the
    // world. A bone's own object is stored as none, the same form setParentKeepingWorld writes.
    item.parent = bone && parent == item.object ? kNoItem : parent;
  }
  c.host.worlds.reparented(before, s.effectiveParent(c.current));
  c.host.worlds.changed(c.current);
  // Passes the link as stored, not the argument: for a bone put under its own object that is
  // kNoItem.
  c.host.links.linked(c.current, item.parent);
  return kDone;
}

Result rename(CommandContext &c) {
  c.currentItem->name = std::string(c.argument.text);
  return kDone;
}

Result goalItem(CommandContext &c) {
  c.currentItem->goal = c.argument.item;
  // The argument may be none, which removes the goal; links is told in that case too.
  c.host.links.goalSet(c.current, c.argument.item);
  return kDone;
}

Result fullTimeIK(CommandContext &c) {
  c.currentItem->fullTimeIK = !c.currentItem->fullTimeIK;
  return kDone;
}

Result parentInPlace(CommandContext &c) {
  c.host.state.parentInPlace = !c.host.state.parentInPlace;
  return kDone;
}

Result clearAllBones(CommandContext &c) {
  Scene &s = c.scene;
  // A copy, not a reference, since the bones are deleted from the very object that owns this list.
  const std::vector<Handle> bones = s.items[static_cast<std::size_t>(c.object)].bones;
  // The selection is emptied before the deletion so that no deleted bone stays selected; the
  // object then takes its place as selected and current.
  c.host.clearSelection();
  c.host.links.deleteBones(s, bones, c.host.worlds, c.host.deferred);
  c.host.selectOnly(c.object);
  c.host.state.current = c.object;
  return kDone;
}

Result clearSelected(CommandContext &c) {
  Scene &s = c.scene;
  // Refused before the selection or any bone is touched.
  if (!c.host.state.autoConfirm)
    return std::string("auto-confirm is off: the host would ask the animator first");
  std::vector<Handle> bones;
  // The bones are collected before clearSelection empties the list being read. Selected objects,
  // lights and cameras are passed over: they are deselected but not deleted.
  for (Handle h : c.host.state.selection)
    if (s.items[static_cast<std::size_t>(h)].type == ItemType::Bone)
      bones.push_back(h);
  c.host.clearSelection();
  if (c.host.setup.clearsDescendants)
    c.host.links.deleteBranches(s, bones, c.host.worlds, c.host.deferred);
  else
    c.host.links.deleteBones(s, bones, c.host.worlds, c.host.deferred);
  // The current item may be among the deleted bones, so none is left current, even when the
  // selection held no bone at all.
  c.host.state.current = kNoItem;
  return kDone;
}

Result convertSkelegons(CommandContext &c) {
  Scene &s = c.scene;
  const Item &object = s.items[static_cast<std::size_t>(c.object)];
  std::size_t skelegons = 0;
  // Only bone polygons with exactly two points count, each comparison adding 0 or 1. An object
  // without a mesh gives 0 and so passes the room test even when full.
  if (object.mesh)
    for (const Polygon &p : object.mesh->polygons)
      skelegons += p.type == kBoneType && p.points.size() == 2;
  // The whole number is tested up front, so a conversion that would not fit is rejected before it
  // adds anything.
  if (!roomFor(c, skelegons))
    return "the skelegons would take the object past " + std::to_string(kMaxBonesPerObject) +
           " bones";
  // Pending deletions are settled before the conversion, as the object's list must be free of
  // deleted bones when bones are added to it.
  c.host.deferred.settle(s, c.object);
  skelegonsToBones(s, c.object);
  c.host.resync(); // the conversion may have touched the selection
  return kDone;
}

// clang-format off
constexpr CommandRow kRows[] = {
  // name                  argument               needs           gives  acts   effect
  {"SelectItem",          Argument::Item,        Needs::Nothing, true,  false, selectItem},
  {"AddToSelection",      Argument::Item,        Needs::Nothing, true,  false, addToSelection},
  {"EditBones",           Argument::None,        Needs::Nothing, false, false, editMode},
  {"EditObjects",         Argument::None,        Needs::Nothing, false, false, editMode},
  {"AutoConfirm",         Argument::ZeroOrOne,   Needs::Nothing, false, false, autoConfirm},
  // AddBone adds to the current item's object, which a rejected add before it leaves as it
  // was: it gives the current item but does not act on it.
  {"AddBone",             Argument::Name,        Needs::Object,  true,  false, addBone},
  {"AddChildBone",        Argument::Name,        Needs::Bone,    true,  true,  addChildBone},
  {"AddNull",             Argument::Name,        Needs::Nothing, true,  false, addNull},
  {"Position",            Argument::Triple,      Needs::Item,    false, true,  position},
  {"Rotation",            Argument::Triple,      Needs::Item,    false, true,  rotation},
  {"BoneRestLength",      Argument::Number,      Needs::Bone,    false, true,  boneRestLength},
  {"BoneStrength",        Argument::Number,      Needs::Bone,    false, true,  boneStrength},
  {"BoneActive",          Argument::None,        Needs::Bone,    false, true,  boneActive},
  {"BoneWeightMapName",   Argument::Name,        Needs::Bone,    false, true,  boneWeightMapName},
  {"RecordRestPosition",  Argument::None,        Needs::Bone,    false, true,  recordRestPosition},
  {"CreateKey",           Argument::KeyTime,     Needs::Item,    false, true,  createKey},
  {"HController",         Argument::Controller,  Needs::Bone,    false, true,  controller<0>},
  {"PController",         Argument::Controller,  Needs::Bone,    false, true,  controller<1>},
  {"BController",         Argument::Controller,  Needs::Bone,    false, true,  controller<2>},
  {"ParentItem",          Argument::ItemOrNone,  Needs::Item,    false, true,  parentItem},
  {"Rename",              Argument::Name,        Needs::Item,    false, true,  rename},
  {"GoalItem",            Argument::ItemOrNone,  Needs::Bone,    false, true,  goalItem},
  {"FullTimeIK",          Argument::None,        Needs::Bone,    false, true,  fullTimeIK},
  {"ClearAllBones",       Argument::None,        Needs::Object,  false, true,  clearAllBones},
  // Which confirmation each value skips is not modelled: the stand-in asks for auto-confirm.
  {"ClearSelected",       Argument::ConfirmSkips, Needs::Nothing, false, true, clearSelected},
  {"SkelegonsToBones",    Argument::None,        Needs::Object,  false, true,  convertSkelegons},
  {"ParentInPlace",       Argument::None,        Needs::Nothing, false, false, parentInPlace},
};
// clang-format on

} // namespace

std::span<const CommandRow> commandRows() {
  // The span refers to a constant table that lives as long as the program, so callers may keep it
  // and pointers to its rows.
  return kRows;
}

const CommandRow *findCommand(std::string_view name) {
  // Built once, on the first call, and shared by later ones. The map holds pointers into kRows,
  // which never moves, so returned rows stay valid.
  static const std::unordered_map<std::string_view, const CommandRow *> byName = [] {
    std::unordered_map<std::string_view, const CommandRow *> m;
    for (const CommandRow &row : kRows)
      m.emplace(row.name, &row);
    return m;
  }();
  // The match is exact, including case: "addbone" does not find AddBone and gives null.
  const auto it = byName.find(name);
  return it == byName.end() ? nullptr : it->second;
}

} // namespace standin
