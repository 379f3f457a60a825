// The Layout command interpreter: one text at a time, carried out at once or rejected
// with nothing changed.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "host/runtime/host_core.h"
#include "host/runtime/skelegons_to_bones.h"

namespace standin {

namespace {

enum class Cmd {
  SelectItem,
  AddToSelection,
  EditBones,
  EditObjects,
  AutoConfirm,
  AddBone,
  AddChildBone,
  AddNull,
  Position,
  Rotation,
  BoneRestLength,
  BoneStrength,
  BoneActive,
  BoneWeightMapName,
  RecordRestPosition,
  CreateKey,
  HController,
  PController,
  BController,
  ParentItem,
  Rename,
  GoalItem,
  FullTimeIK,
  ClearAllBones,
  ClearSelected,
  SkelegonsToBones,
};

struct CommandInfo {
  std::string_view name;
  Cmd cmd;
  bool takesArgument;
};

constexpr CommandInfo kCommands[] = {
    {"SelectItem", Cmd::SelectItem, true},
    {"AddToSelection", Cmd::AddToSelection, true},
    {"EditBones", Cmd::EditBones, false},
    {"EditObjects", Cmd::EditObjects, false},
    {"AutoConfirm", Cmd::AutoConfirm, true},
    {"AddBone", Cmd::AddBone, true},
    {"AddChildBone", Cmd::AddChildBone, true},
    {"AddNull", Cmd::AddNull, true},
    {"Position", Cmd::Position, true},
    {"Rotation", Cmd::Rotation, true},
    {"BoneRestLength", Cmd::BoneRestLength, true},
    {"BoneStrength", Cmd::BoneStrength, true},
    {"BoneActive", Cmd::BoneActive, false},
    {"BoneWeightMapName", Cmd::BoneWeightMapName, true},
    {"RecordRestPosition", Cmd::RecordRestPosition, false},
    {"CreateKey", Cmd::CreateKey, true},
    {"HController", Cmd::HController, true},
    {"PController", Cmd::PController, true},
    {"BController", Cmd::BController, true},
    {"ParentItem", Cmd::ParentItem, true},
    {"Rename", Cmd::Rename, true},
    {"GoalItem", Cmd::GoalItem, true},
    {"FullTimeIK", Cmd::FullTimeIK, false},
    {"ClearAllBones", Cmd::ClearAllBones, false},
    {"ClearSelected", Cmd::ClearSelected, false},
    {"SkelegonsToBones", Cmd::SkelegonsToBones, false},
};

const CommandInfo *lookup(std::string_view name) {
  static const std::unordered_map<std::string_view, const CommandInfo *> table = [] {
    std::unordered_map<std::string_view, const CommandInfo *> t;
    for (const CommandInfo &c : kCommands)
      t.emplace(c.name, &c);
    return t;
  }();
  const auto it = table.find(name);
  return it == table.end() ? nullptr : it->second;
}

std::string hex(ItemId id) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(id));
  return buf;
}

// A shortened copy of an argument for a reason text.
std::string quoted(std::string_view text) {
  constexpr std::size_t kShown = 40;
  std::string s = "'";
  s += text.substr(0, kShown);
  if (text.size() > kShown)
    s += "...";
  return s + "'";
}

std::optional<double> parseNumber(std::string_view token) {
  double v = 0;
  const char *end = token.data() + token.size();
  const auto [p, ec] = std::from_chars(token.data(), end, v);
  if (token.empty() || ec != std::errc() || p != end || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::optional<std::int32_t> parseInteger(std::string_view token) {
  std::int32_t v = 0;
  const char *end = token.data() + token.size();
  const auto [p, ec] = std::from_chars(token.data(), end, v);
  if (token.empty() || ec != std::errc() || p != end)
    return std::nullopt;
  return v;
}

std::optional<ItemId> parseId(std::string_view token) {
  ItemId v = 0;
  const char *end = token.data() + token.size();
  const auto [p, ec] = std::from_chars(token.data(), end, v, 16);
  if (token.empty() || ec != std::errc() || p != end)
    return std::nullopt;
  return v;
}

// Exactly three numbers separated by single blanks.
std::optional<Vec3> parseTriple(std::string_view arg) {
  double v[3];
  for (int i = 0; i < 3; ++i) {
    const std::size_t blank = i < 2 ? arg.find(' ') : std::string_view::npos;
    if (i < 2 && blank == std::string_view::npos)
      return std::nullopt;
    const auto n = parseNumber(arg.substr(0, blank));
    if (!n)
      return std::nullopt;
    v[i] = *n;
    if (i < 2)
      arg.remove_prefix(blank + 1);
  }
  return Vec3{v[0], v[1], v[2]};
}

} // namespace

const std::string &HostCore::identity(Handle h) {
  static const std::string none;
  if (h < 0 || static_cast<std::size_t>(h) >= scene().items.size())
    return none;
  while (identities.size() <= static_cast<std::size_t>(h)) {
    const auto k = static_cast<Handle>(identities.size());
    identities.push_back("item " + std::to_string(k) + " '" + scene().items[k].name + "'");
  }
  return identities[h];
}

std::int32_t HostCore::command(std::string_view text) {
  RunResult &r = record();
  r.transcript.emplace_back(text);
  if (text.size() > 255)
    fault("command text of " + std::to_string(text.size()) +
          " characters, longer than the 255 the host takes: " + quoted(text));

  const bool injected = setup.rejectCommands.count(r.transcript.size()) != 0;
  CommandEffect effect;
  const std::size_t itemsBefore = scene().items.size();
  if (logging()) {
    const Scene &s = scene();
    if (s.current >= 0 && static_cast<std::size_t>(s.current) < s.items.size() &&
        s.items[s.current].alive)
      effect.subject = s.current;
    const std::size_t blank = text.find(' ');
    const CommandInfo *info = lookup(text.substr(0, blank));
    effect.namesItem =
        info != nullptr && (info->cmd == Cmd::SelectItem || info->cmd == Cmd::AddToSelection ||
                            info->cmd == Cmd::ParentItem || info->cmd == Cmd::GoalItem);
    if (effect.namesItem && blank != std::string_view::npos)
      effect.namedId = parseId(text.substr(blank + 1));
    if (effect.namedId && *effect.namedId != 0)
      effect.named = s.find(*effect.namedId);
    effect.subjectIdentity = identity(effect.subject);
    effect.namedIdentity = identity(effect.named);
  }

  std::optional<std::string> reason;
  if (injected)
    reason = "rejected on purpose: the run's set-up rejects command " +
             std::to_string(r.transcript.size());
  else
    reason = execute(text);
  refreshSelItems();

  if (logging()) {
    effect.done = !reason;
    effect.injected = injected;
    const Scene &s = scene();
    for (std::size_t h = itemsBefore; h < s.items.size(); ++h) {
      const Item &made = s.items[h];
      identity(static_cast<Handle>(h) - 1); // the items before it have theirs, so h comes next
      std::string id;
      if (made.type == ItemType::Bone) {
        id = "bone '" + made.name + "' under " +
             identity(made.parent != kNoItem ? made.parent : made.object);
      } else {
        id = "null '" + made.name + "' " + std::to_string(++nullsMade[made.name]);
      }
      identities.push_back(std::move(id));
      effect.made.push_back({static_cast<Handle>(h), made.name, identities.back()});
    }
    r.effects.push_back(std::move(effect));
  }
  if (reason) {
    r.rejections.push_back({r.transcript.size() - 1, std::string(text), std::move(*reason)});
    return 0;
  }
  return 1;
}

std::optional<std::string> HostCore::execute(std::string_view text) {
  Scene &s = scene();
  const std::size_t blank = text.find(' ');
  const std::string_view name = text.substr(0, blank);
  const bool hasArgument = blank != std::string_view::npos;
  const std::string_view arg = hasArgument ? text.substr(blank + 1) : std::string_view{};

  const CommandInfo *info = lookup(name);
  if (info == nullptr)
    return "unknown command " + quoted(name);
  if (!info->takesArgument && hasArgument)
    return std::string(name) + " takes no argument";

  auto valid = [&](Handle h) {
    return h >= 0 && h < static_cast<Handle>(s.items.size()) && s.items[h].alive;
  };
  const Handle current = valid(s.current) ? s.current : kNoItem;
  const bool currentIsBone = current != kNoItem && s.items[current].type == ItemType::Bone;
  Item *cur = current != kNoItem ? &s.items[current] : nullptr;

  // The item an ID argument names; 0 is none where allowed.
  auto itemArg = [&](bool zeroIsNone, Handle &out) -> std::optional<std::string> {
    const auto id = parseId(arg);
    if (!id)
      return "not an item ID: " + quoted(arg);
    if (*id == 0 && zeroIsNone) {
      out = kNoItem;
      return std::nullopt;
    }
    out = s.find(*id);
    if (out == kNoItem)
      return "unknown item " + hex(*id);
    return std::nullopt;
  };
  auto needBone = [&]() -> std::optional<std::string> {
    if (!currentIsBone)
      return current == kNoItem ? "no current item" : "the current item is not a bone";
    return std::nullopt;
  };
  auto newBone = [&](Handle object, Handle parent) -> Handle {
    const Handle b = s.addBone(object, std::string(arg), false);
    s.items[b].parent = parent;
    worlds.added(s, b);
    links.linked(b, parent);
    selectOnly(b);
    s.current = b;
    return b;
  };
  auto boneRoom = [&](Handle object) -> std::optional<std::string> {
    if (s.boneCount(object) >= static_cast<std::size_t>(kMaxBonesPerObject))
      return "the object already holds 16384 bones";
    return std::nullopt;
  };

  switch (info->cmd) {
  case Cmd::SelectItem:
  case Cmd::AddToSelection: {
    Handle h = kNoItem;
    if (auto e = itemArg(false, h))
      return e;
    if (info->cmd == Cmd::SelectItem)
      selectOnly(h);
    else
      addToSelection(h);
    s.current = h;
    return std::nullopt;
  }
  case Cmd::EditBones:
  case Cmd::EditObjects:
    s.editMode = std::string(name);
    return std::nullopt;
  case Cmd::AutoConfirm:
    if (arg != "0" && arg != "1")
      return "AutoConfirm takes 0 or 1, not " + quoted(arg);
    s.autoConfirm = arg == "1";
    return std::nullopt;
  case Cmd::AddBone: {
    const Handle object = s.objectOf(current);
    if (object == kNoItem)
      return std::string("no current object");
    if (auto e = boneRoom(object))
      return e;
    newBone(object, kNoItem);
    return std::nullopt;
  }
  case Cmd::AddChildBone: {
    if (auto e = needBone())
      return e;
    if (auto e = boneRoom(cur->object))
      return e;
    const double length = cur->restLength;
    const Handle b = newBone(cur->object, current);
    s.items[b].position = {0, 0, length};
    s.items[b].restLength = length;
    return std::nullopt;
  }
  case Cmd::AddNull: {
    if (s.objects.size() >= 0x10000)
      return std::string("the scene already holds 65536 objects");
    const Handle h = s.addObject(std::string(arg));
    worlds.added(s, h);
    selectOnly(h);
    s.current = h;
    return std::nullopt;
  }
  case Cmd::Position:
  case Cmd::Rotation: {
    if (cur == nullptr)
      return std::string("no current item");
    const auto v = parseTriple(arg);
    if (!v)
      return "not three numbers: " + quoted(arg);
    (info->cmd == Cmd::Position ? cur->position : cur->rotation) = *v;
    worlds.changed(current);
    return std::nullopt;
  }
  case Cmd::BoneRestLength:
  case Cmd::BoneStrength: {
    if (auto e = needBone())
      return e;
    const auto v = parseNumber(arg);
    if (!v)
      return "not a number: " + quoted(arg);
    (info->cmd == Cmd::BoneRestLength ? cur->restLength : cur->strength) = *v;
    return std::nullopt;
  }
  case Cmd::BoneActive:
    if (auto e = needBone())
      return e;
    cur->active = !cur->active;
    return std::nullopt;
  case Cmd::BoneWeightMapName:
    if (auto e = needBone())
      return e;
    cur->weightMap = std::string(arg);
    return std::nullopt;
  case Cmd::RecordRestPosition:
    if (auto e = needBone())
      return e;
    cur->restPosition = cur->position;
    cur->restRotation = cur->rotation;
    return std::nullopt;
  case Cmd::CreateKey: {
    if (cur == nullptr)
      return std::string("no current item");
    const auto t = parseNumber(arg);
    if (!t)
      return "not a number: " + quoted(arg);
    cur->keys.push_back(*t);
    return std::nullopt;
  }
  case Cmd::HController:
  case Cmd::PController:
  case Cmd::BController: {
    if (auto e = needBone())
      return e;
    const auto m = parseInteger(arg);
    if (!m || *m < 0 || *m > 3)
      return "controller must be 0 to 3, not " + quoted(arg);
    const int channel = info->cmd == Cmd::HController ? 0 : info->cmd == Cmd::PController ? 1 : 2;
    cur->controllers[channel] = *m;
    return std::nullopt;
  }
  case Cmd::ParentItem: {
    if (cur == nullptr)
      return std::string("no current item");
    Handle parent = kNoItem;
    if (auto e = itemArg(true, parent))
      return e;
    if (currentIsBone && parent != kNoItem && parent != cur->object &&
        !(s.items[parent].type == ItemType::Bone && s.items[parent].object == cur->object))
      return "a bone's parent must be a bone of its own object or its object, not " +
             hex(s.idOf(parent));
    for (Handle a = parent; a != kNoItem; a = s.effectiveParent(a))
      if (a == current)
        return parent == current
                   ? std::string("an item cannot be its own parent")
                   : "the new parent " + hex(s.idOf(parent)) + " is a descendant of the item";
    const Handle before = s.effectiveParent(current);
    if (s.parentInPlace) {
      const Handle after = parent == kNoItem && currentIsBone ? cur->object : parent;
      const Frame itemWorld = worlds.world(s, current);
      const Frame parentWorld = after == kNoItem ? Frame{} : worlds.world(s, after);
      s.setParentKeepingWorld(current, parent, parentWorld, itemWorld);
    } else {
      cur->parent = currentIsBone && parent == cur->object ? kNoItem : parent;
    }
    worlds.reparented(before, s.effectiveParent(current));
    worlds.changed(current);
    links.linked(current, cur->parent);
    return std::nullopt;
  }
  case Cmd::Rename:
    if (cur == nullptr)
      return std::string("no current item");
    cur->name = std::string(arg);
    return std::nullopt;
  case Cmd::GoalItem: {
    if (auto e = needBone())
      return e;
    Handle goal = kNoItem;
    if (auto e = itemArg(true, goal))
      return e;
    cur->goal = goal;
    links.goalSet(current, goal);
    return std::nullopt;
  }
  case Cmd::FullTimeIK:
    if (auto e = needBone())
      return e;
    cur->fullTimeIK = !cur->fullTimeIK;
    return std::nullopt;
  case Cmd::ClearAllBones: {
    const Handle object = s.objectOf(current);
    if (object == kNoItem)
      return std::string("no current object");
    const std::vector<Handle> bones = s.items[object].bones;
    clearSelection();
    links.deleteBones(s, bones, worlds);
    selectOnly(object);
    s.current = object;
    return std::nullopt;
  }
  case Cmd::ClearSelected: {
    if (!s.autoConfirm)
      return std::string("auto-confirm is off: the host would ask the animator first");
    std::vector<Handle> bones;
    for (Handle h : s.selection)
      if (s.items[h].type == ItemType::Bone)
        bones.push_back(h);
    clearSelection();
    links.deleteBones(s, bones, worlds);
    s.current = kNoItem;
    return std::nullopt;
  }
  case Cmd::SkelegonsToBones: {
    const Handle object = s.objectOf(current);
    if (object == kNoItem)
      return std::string("no current object");
    std::size_t skelegons = 0;
    if (s.items[object].mesh)
      for (const Polygon &p : s.items[object].mesh->polygons)
        skelegons += p.type == LWPOLTYPE_BONE && p.points.size() == 2;
    if (s.boneCount(object) + skelegons > static_cast<std::size_t>(kMaxBonesPerObject))
      return "the skelegons would take the object past 16384 bones";
    s.settleBones(object);
    skelegonsToBones(s, object);
    resync(); // the conversion may have touched the selection
    return std::nullopt;
  }
  }
  return "unknown command " + quoted(name);
}

// ---------------------------------------------------------------- selection

void HostCore::resync() {
  Scene &s = scene();
  selected.assign(s.items.size(), 0);
  std::vector<Handle> kept;
  for (Handle h : s.selection)
    if (h >= 0 && h < static_cast<Handle>(s.items.size()) && s.items[h].alive && !selected[h]) {
      selected[h] = 1;
      kept.push_back(h);
    }
  s.selection = std::move(kept);
  if (s.current != kNoItem && (s.current < 0 || s.current >= static_cast<Handle>(s.items.size()) ||
                               !s.items[s.current].alive))
    s.current = kNoItem;
  selDirty = true;
  refreshSelItems();
  worlds.reset(s);
  links.rebuild(s);
}

void HostCore::refreshSelItems() {
  Scene &s = scene();
  if (selDirty) {
    // After a conversion the selection may hold items the flags do not know yet.
    if (selected.size() < s.items.size())
      selected.resize(s.items.size(), 0);
    selIds.clear();
    for (Handle h : s.selection)
      selIds.push_back(s.idOf(h));
    selIds.push_back(0);
    selDirty = false;
  }
  interfaceInfo.selItems = selIds.data();
}

void HostCore::clearSelection() {
  Scene &s = scene();
  for (Handle h : s.selection)
    if (static_cast<std::size_t>(h) < selected.size())
      selected[h] = 0;
  s.selection.clear();
  selDirty = true;
}

void HostCore::addToSelection(Handle h) {
  Scene &s = scene();
  if (selected.size() < s.items.size())
    selected.resize(s.items.size(), 0);
  if (selected[h])
    return;
  selected[h] = 1;
  s.selection.push_back(h);
  if (!selDirty) {
    selIds.back() = s.idOf(h);
    selIds.push_back(0);
  }
}

void HostCore::selectOnly(Handle h) {
  clearSelection();
  addToSelection(h);
}

} // namespace standin
