// The plan as text for the animator and as JSON for scripts.
#include <algorithm>
#include <map>
#include <string_view>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "host/model/text.h"
#include "tools/plan/internal/words.h"
#include "tools/plan/name_text.h"
#include "tools/plan/plan.h"

namespace plan {

namespace {

// Deep chains would push their lines off the screen; past this depth a number says it.
constexpr int kShownDepth = 16;

// Bytes as they are, control bytes as \xNN (as the tool prints names everywhere).
std::string shown(std::string_view bytes) {
  // This is for text output. JSON strings go through bytesAsText instead, which keeps control
  // bytes as characters and leaves their escaping to the JSON writer.
  return standin::escapeBytes(bytes, standin::Escape::Controls);
}

std::string quote(std::string_view name) {
  return "\"" + shown(name) + "\"";
}

// A subject beside its warning: a very long name is cut, the warning's text says how long.
std::string subjectShown(std::string_view name) {
  // The slack of 20 keeps a cut from saving next to nothing: 60 bytes are printed whole, 61 are
  // cut to the first 40 and "...", so a cut drops at least 21. The cut is made on the raw bytes
  // before quote escapes them, so it cannot split a \xNN in the middle.
  constexpr std::size_t kShown = 40;
  return name.size() <= kShown + 20 ? quote(name) : quote(name.substr(0, kShown)) + "...";
}

// The count of a group's items, as bones where they all are bones of the object.
std::string itemsText(const ObjectPlan &object, const std::vector<std::string> &subjects) {
  // A set of the names, not a walk over the bones per subject: a group can name thousands.
  std::unordered_set<std::string_view> names;
  // The set holds views into the bones' own name strings, so the object must outlive it and its
  // bones must not change while it is in use. Both hold here, as the object is const and the set
  // is local.
  names.reserve(object.bones.size());
  for (const Bone &bone : object.bones)
    names.insert(bone.name);
  // One subject that is not a bone name turns the whole group to "items". An empty list would
  // count as bones, since all_of is true for nothing, but planText asks for groups of two or more.
  const bool bones = std::all_of(subjects.begin(), subjects.end(),
                                 [&names](const std::string &s) { return names.contains(s); });
  return count(subjects.size(), "item", bones ? "bones" : "items");
}

// The parameter quote hides the function quote of this file, so the caller decides how names are
// written. A negative index means the object itself; any other must be a valid index into
// object.bones.
std::string parentName(const ObjectPlan &object, int bone, NameQuote quote) {
  return bone < 0 ? "the object" : quote(object.bones[static_cast<std::size_t>(bone)].name);
}

} // namespace

// Builds one line from a goal clause, which is there for each bone, and the clauses of whichever
// fates are set. A plain chain end that is renamed reads: goal: chain end (no children); renamed
// to "Arm". The clauses are appended in the order of the tests, so moving a test moves its words.
std::string fateText(const ObjectPlan &object, const Bone &bone, NameQuote quote) {
  std::string text;
  switch (bone.goal) {
  case GoalReason::ChainEnd:
    // A chain can end in two ways: the bone has no children, or it has some but none carries its
    // base name. The second wording names the base name, so the animator sees what was looked for.
    text = bone.children.empty()
               ? "goal: chain end (no children)"
               : "goal: chain end (no child is named " + quote(bone.reading.baseName) + ")";
    break;
  case GoalReason::ChainContinues:
    // With this reason chainChild must be a valid index; it is used here without a test for a
    // negative value.
    text = "no goal: its chain goes on into " +
           quote(object.bones[static_cast<std::size_t>(bone.chainChild)].name);
    break;
  case GoalReason::Dummy:
    text = "floating dummy: no goal, deleted at the end";
    break;
  // The cases above need a name or wording of their own; the other reasons have fixed words.
  default:
    text = goalReasonText(bone.goal);
  }
  // The reason above tells what the bone's reading asks for, while the goal entry tells whether
  // its null can be made. Without this clause a line could promise a goal that goalText then
  // denies. The index is tested first because a bone without a goal entry has a negative one.
  if (bone.goalIndex >= 0 && !object.goals[static_cast<std::size_t>(bone.goalIndex)].nullMade)
    text += ", but its goal null cannot be made, so it gets none";
  // A dummy is deleted, so its finalParent is used here to say where its children go. Without
  // children there is nothing to move and nothing is added.
  if (bone.is(Fate::FloatingDummy))
    text += (bone.children.empty()
                 ? std::string()
                 : ", its children move up to " + parentName(object, bone.finalParent, quote));
  // A dummy may carry MovesUp as well, but it is deleted and its finalParent has been told above,
  // so it is kept out here.
  if (bone.is(Fate::MovesUp) && !bone.is(Fate::FloatingDummy))
    text += "; moves up to " + parentName(object, bone.finalParent, quote);
  // One clause at most is given about activity: where several of these fates are set, Deactivated
  // goes before Reactivated and Reactivated before InactiveAlready.
  if (bone.is(Fate::Deactivated))
    text += "; deactivated";
  else if (bone.is(Fate::Reactivated))
    text += "; inactive already, and with no bone record \"BoneActive\" makes it active";
  else if (bone.is(Fate::InactiveAlready))
    text += "; inactive already: left as it is";
  if (bone.is(Fate::Renamed))
    text += "; renamed to " + quote(bone.reading.baseName);
  if (bone.is(Fate::RenameRefused))
    text += "; keeps its name (the new name cannot be sent)";
  if (bone.is(Fate::RenameSkipped))
    text += "; keeps its name (its base name is empty)";
  return text;
}

std::string objectFileWords(const standin::ObjectFileRecord &record) {
  std::string words = standin::objectFileLine(record);
  // The format is optional, so it is tested before it is read. The wording below has two arms, and
  // whatever lacks skelegons and is not Lwob gets the LWLO text; a further format without
  // skelegons would need an arm of its own.
  if (record.outcome == standin::ObjectOutcome::Loaded && record.format &&
      !standin::objectFormatHoldsSkelegons(*record.format))
    words += std::string("; it holds no skelegons: ") +
             (*record.format == standin::ObjectFormat::Lwob
                  ? "LWOB, the object format of LightWave 5 and before,"
                  : "LWLO, the object format of LightWave 5 with layers,") +
             " has faces alone (skelegons are polygons of type BONE, which LWO2 and LWO3 hold)";
  return words;
}

std::vector<ChainParts> chainParts(const ObjectPlan &object) {
  // There is one entry for each chain of the shape, even where no bone or goal falls into it, so
  // callers may index the result with the chain's index. Without a shape the result is empty.
  std::vector<ChainParts> parts(object.shape ? object.shape->chains.size() : 0);
  if (!object.shape)
    return parts;
  const std::vector<chains::Member> &members = object.shape->members;
  // Turns the link bone to member around into member to bone, with -1 for a member that no bone
  // stands for. If bone 5 has member 2, boneOf[2] is 5.
  std::vector<int> boneOf(members.size(), -1);
  for (std::size_t b = 0; b < object.bones.size(); ++b)
    if (object.bones[b].member >= 0)
      boneOf[static_cast<std::size_t>(object.bones[b].member)] = static_cast<int>(b);
  // Walking the chain's members, not the bones, puts the indices in chain order: members 2, 0 with
  // boneOf[2] = 5 and boneOf[0] = 3 give 5, 3. Members without a bone are skipped.
  for (std::size_t c = 0; c < parts.size(); ++c)
    for (const int m : object.shape->chains[c].members)
      if (boneOf[static_cast<std::size_t>(m)] >= 0)
        parts[c].bones.push_back(boneOf[static_cast<std::size_t>(m)]);
  // The indices pushed are positions in object.goals, so each chain lists its goals in the order
  // of that list. A goal is left out if its bone belongs to no member, its member to no chain, or
  // its null cannot be made.
  for (std::size_t g = 0; g < object.goals.size(); ++g) {
    const Bone &bone = object.bones[static_cast<std::size_t>(object.goals[g].bone)];
    const int chain = bone.member >= 0 ? members[static_cast<std::size_t>(bone.member)].chain : -1;
    if (chain >= 0 && object.goals[g].nullMade)
      parts[static_cast<std::size_t>(chain)].goals.push_back(static_cast<int>(g));
  }
  return parts;
}

// The object must have a shape, chain must be an index into its chains, and parts must be the
// chainParts entry of that same index. A named chain of three without a goal reads: "a" to "c": 3
// bones, named "Arm", no goal.
std::string chainText(const ObjectPlan &object, int chain, const ChainParts &parts,
                      NameQuote quote) {
  const chains::Skeleton &shape = *object.shape;
  const chains::Chain &c = shape.chains[static_cast<std::size_t>(chain)];
  // Takes the name from the shape's member, not from the planned bone, whose name can be another
  // one; planText prints both on the bone's line where they differ.
  const auto own = [&](int m) { return quote(shape.members[static_cast<std::size_t>(m)].name); };
  std::string text = own(c.first()) + (c.length() == 1 ? "" : " to " + own(c.last())) + ": " +
                     count(c.length(), "bone", "bones");
  // The fate of the first member stands for the whole chain. objectJson reads it the same way, so
  // text and JSON agree.
  const chains::Fate fate = shape.members[static_cast<std::size_t>(c.first())].fate;
  text += fate == chains::Fate::ChainNamed ? ", named " + quote(c.name)
          : fate == chains::Fate::LoneBone
              ? ", keeps its name (" + std::string(chains::fateText(fate)) + ")"
              : ", left as named (" + std::string(chains::fateText(fate)) + ")";
  const std::vector<int> &goals = parts.goals;
  text += goals.empty() ? ", no goal" : goals.size() == 1 ? ", goal " : ", goals ";
  // These are goals whose null can be made, as chainParts picked them, so nullName is the name of
  // a null the plan builds.
  for (std::size_t k = 0; k < goals.size(); ++k)
    text += (k == 0 ? "" : ", ") + quote(object.goals[static_cast<std::size_t>(goals[k])].nullName);
  return text;
}

namespace {

std::string parentReasonText(GoalParentReason reason) {
  // There is no default, so a compiler that warns about switches can point to a reason added
  // without words. The empty string below is reached for a value that none of the cases names.
  switch (reason) {
  case GoalParentReason::OtherBaseName:
    return "the first ancestor with another base name";
  case GoalParentReason::NoOtherBaseName:
    return "no ancestor has another base name";
  case GoalParentReason::Root:
    return "the bone hangs on the object";
  case GoalParentReason::OptionOff:
    return "optimizeGoalParents is off";
  }
  return "";
}

} // namespace

namespace {

std::string problemText(Problem problem, const std::string &refusal) {
  // NotSent has fixed words; for any other value the refusal text is passed on, so it must be
  // filled in by then. goalText asks just for what it could not make.
  return problem == Problem::NotSent ? "the command channel cannot carry its name" : refusal;
}

} // namespace

// Tells the goal in the order goal bone, goal null, parent, later parent, goal link and full-time
// IK. goal.goalBoneName and goal.nullName are read just where the matching flag says the item is
// made.
std::string goalText(const ObjectPlan &object, const Goal &goal, NameQuote quote) {
  const Bone &bone = object.bones[static_cast<std::size_t>(goal.bone)];
  std::string text = quote(bone.name) + ": ";
  // Three cases: the goal bone is made, it was wanted but refused, or it was not wanted and
  // nothing is said. A made goal bone need not hold the goal; if holderIsGoalBone is false, the
  // words add that the bone itself does.
  if (goal.goalBoneMade)
    text += "goal bone " + quote(goal.goalBoneName) +
            (goal.holderIsGoalBone ? std::string()
                                   : " (not shown selected once added, so the bone holds its "
                                     "goal itself)") +
            ", ";
  else if (goal.goalBoneWanted)
    text += "no goal bone (" + problemText(goal.goalBoneProblem, goal.goalBoneRefusal) + "), ";
  // Without a null there is no parent, goal link or IK state to tell, so the line ends here. The
  // goal bone clause stays in front, since that bone may still be made.
  if (!goal.nullMade)
    return text + "no goal null (" + problemText(goal.nullProblem, goal.nullRefusal) +
           "), so no goal";
  text += "goal null " + quote(goal.nullName) + " under " +
          parentName(object, goal.goalParent, quote) + " (" + parentReasonText(goal.parentReason) +
          ")";
  // The two parents differ where the null is first put under a dummy that is later deleted. Where
  // they are equal, naming the parent twice would tell nothing.
  if (goal.finalParent != goal.goalParent)
    text += ", then under " + parentName(object, goal.finalParent, quote) +
            " once the dummy is deleted";
  // The null can exist and still not be linked as a goal, so goalSet is told apart from nullMade.
  if (!goal.goalSet)
    text += "; no goal is set: the null is not shown selected once added, so \"GoalItem\" "
            "names none";
  // Speaks just of a holder that was in full-time IK before the run. The case with the command
  // sent must come first, as it ends with IK off and the other leaves it on.
  if (goal.fullTimeIKBefore && goal.fullTimeIKSent)
    text += "; in full-time IK already, and with no bone record \"FullTimeIK\" turns it off";
  else if (goal.fullTimeIKBefore && goal.holderFullTimeIK)
    text += "; in full-time IK already: left as it is";
  return text;
}

namespace {

std::string optionsLine(const Options &options) {
  std::string off;
  // The fields are pointers to members of Options, so an option added to optionFields() shows up
  // here and in planJson without a change to either. Two options off give "options off: a, b",
  // with the names from the table.
  for (const OptionField &field : optionFields())
    if (!(options.*field.field))
      off += (off.empty() ? "" : ", ") + std::string(field.name);
  return off.empty() ? "options: all on" : "options off: " + off;
}

// ---------------------------------------------------------------- JSON

// Names are byte strings: each byte one character U+0000 to U+00FF, as in scene files.
std::string bytesAsText(std::string_view bytes) {
  // nlohmann::json holds UTF-8 and its dump throws by default on a string that is not. A lone byte
  // E9 in a name would so cost the whole document; mapped to U+00E9 it goes out as valid text. Any
  // name, path or message taken from a scene must pass through here.
  return fromLatin1(bytes);
}

// Scripts compare these codes, so they are kept apart from the wording in fateText, which can
// change without breaking them.
const char *reasonCode(GoalReason reason) {
  switch (reason) {
  case GoalReason::ChainEnd:
    return "chain-end";
  case GoalReason::GoalFlag:
    return "goal-flag";
  case GoalReason::ChainContinues:
    return "chain-continues";
  case GoalReason::NoGoalFlag:
    return "no-goal-flag";
  case GoalReason::InactiveFlag:
    return "inactive-flag";
  case GoalReason::Dummy:
    return "floating-dummy";
  case GoalReason::OptionOff:
    return "option-off";
  }
  return "";
}

const char *conversionCode(Conversion conversion) {
  // The enum value is the index and is not checked. The entries must stand in the order of the
  // enumerators with one for each, so a new enumerator needs its code at the same position. The
  // tables in parentReasonCode, placeCode and contentFromCode keep the same rule.
  static const char *const codes[] = {"off", "no-mesh", "plugin", "host", "host-refused"};
  return codes[static_cast<int>(conversion)];
}

const char *parentReasonCode(GoalParentReason reason) {
  static const char *const codes[] = {"other-base-name", "no-other-base-name", "root",
                                      "option-off"};
  return codes[static_cast<int>(reason)];
}

// The options' warnings one by one; an object's of one code as one entry naming them all.
nlohmann::json warningsJson(const std::vector<Warning> &warnings, const std::string *object) {
  // Starts as an explicit array, so a plan without warnings gives [] and not null.
  nlohmann::json list = nlohmann::json::array();
  auto entry = [](const std::string &code, const std::string &subject,
                  const std::vector<std::string> &subjects, const std::string &text) {
    nlohmann::json names = nlohmann::json::array();
    for (const std::string &s : subjects)
      names.push_back(bytesAsText(s));
    return nlohmann::json{{"code", code},
                          {"subject", bytesAsText(subject)},
                          {"subjects", names},
                          {"count", subjects.size()},
                          {"text", bytesAsText(text)}};
  };
  // A null object asks for the ungrouped form, where each entry has a single subject and a count
  // of 1.
  if (object == nullptr) {
    for (const Warning &w : warnings)
      list.push_back(entry(w.code, w.subject, {w.subject}, w.text));
    return list;
  }
  // A group of several takes the given object name as its subject and lists its own under
  // "subjects"; a group of one keeps its own subject. Three bones with one code give one entry
  // with count 3. front() needs each group to hold at least one subject.
  for (const WarningGroup &g : groupWarnings(warnings))
    list.push_back(
        entry(g.code, g.subjects.size() > 1 ? *object : g.subjects.front(), g.subjects, g.text));
  return list;
}

const char *placeCode(standin::ObjectPlace place) {
  static const char *const codes[] = {"as-written",    "content",         "scene-folder",
                                      "parent-folder", "content-by-tail", "scene-by-tail",
                                      "parent-by-tail"};
  return codes[static_cast<int>(place)];
}

const char *contentFromCode(standin::ContentFrom from) {
  static const char *const codes[] = {"none", "given", "scene-folder", "above"};
  return codes[static_cast<int>(from)];
}

nlohmann::json textsJson(const std::vector<std::string> &texts) {
  nlohmann::json list = nlohmann::json::array();
  for (const std::string &t : texts)
    list.push_back(bytesAsText(t));
  return list;
}

nlohmann::json objectFileJson(const standin::ObjectFileRecord &record, const std::string &object) {
  using standin::ObjectOutcome;
  // Whatever is not NotFound counts as found, so an unreadable file still tells where it was
  // found, along with its problem.
  const bool found = record.outcome != ObjectOutcome::NotFound;
  return {
      {"object", bytesAsText(object)},
      {"line", record.line + 1},
      {"path", bytesAsText(record.path)},
      {"layer", record.layer + 1},
      {"outcome", objectOutcomeCode(record.outcome)},
      {"format", record.format
                     ? nlohmann::json(std::string(standin::objectFormatName(*record.format)))
                     : nlohmann::json()},
      {"formatHoldsSkelegons",
       record.format ? nlohmann::json(standin::objectFormatHoldsSkelegons(*record.format))
                     : nlohmann::json()},
      {"foundAt", found ? nlohmann::json(bytesAsText(record.foundAt)) : nlohmann::json()},
      {"place", found ? nlohmann::json(placeCode(record.place)) : nlohmann::json()},
      {"lookedAsWritten", record.triedAsWritten},
      {"lookedFor", textsJson(record.lookedFor)},
      {"lookedIn", textsJson(record.lookedIn)},
      {"everyFolderAbove", record.everyFolderAbove},
      {"problem", record.outcome == ObjectOutcome::Unreadable
                      ? nlohmann::json(bytesAsText(record.problem))
                      : nlohmann::json()},
      {"text", bytesAsText(objectFileWords(record))},
  };
}

nlohmann::json objectJson(const ObjectPlan &object, bool withFiles) {
  // Listed parents first; every index below is into this list.
  std::vector<int> listed(object.bones.size(), -1);
  // With treeOrder 2, 0, 1 the bone with index 2 is listed first, so listed[2] is 0, listed[0] is
  // 1 and listed[1] is 2. A parent of 2 is then written as 0, its place in the "bones" array.
  for (std::size_t k = 0; k < object.treeOrder.size(); ++k)
    listed[static_cast<std::size_t>(object.treeOrder[k])] = static_cast<int>(k);
  // Null stands for the object itself. A bone missing from treeOrder would come out as -1, so
  // treeOrder must hold every bone that is referred to.
  auto at = [&listed](int bone) {
    return bone < 0 ? nlohmann::json(nullptr)
                    : nlohmann::json(listed[static_cast<std::size_t>(bone)]);
  };
  nlohmann::json bones = nlohmann::json::array();
  // The "bones" array must be filled in this very order, since the indices from at() count on it.
  // "hostIndex" keeps the index from before the reordering. A dummy's "finalParent" is null
  // because the dummy is deleted, and there null does not mean the object.
  for (const int b : object.treeOrder) {
    const Bone &bone = object.bones[static_cast<std::size_t>(b)];
    bones.push_back({
        {"name", bytesAsText(bone.name)},
        {"baseName", bytesAsText(bone.reading.baseName)},
        {"flag", rules::flagSuffix(bone.reading.flag)},
        {"parent", at(bone.parent)},
        {"parentName", bone.parent < 0
                           ? nlohmann::json(nullptr)
                           : nlohmann::json(bytesAsText(
                                 object.bones[static_cast<std::size_t>(bone.parent)].name))},
        {"depth", bone.depth},
        {"hostIndex", b},
        {"fromSkelegon", bone.skelegon >= 0},
        {"goal", bone.getsGoal()},
        {"reason", reasonCode(bone.goal)},
        {"floatingDummy", bone.is(Fate::FloatingDummy)},
        {"movesUp", bone.is(Fate::MovesUp)},
        {"deactivated", bone.is(Fate::Deactivated)},
        {"inactiveAlready", bone.is(Fate::InactiveAlready)},
        {"renamedTo", bone.is(Fate::Renamed) ? nlohmann::json(bytesAsText(bone.reading.baseName))
                                             : nlohmann::json()},
        {"finalParent", bone.is(Fate::FloatingDummy) ? nlohmann::json() : at(bone.finalParent)},
    });
    if (object.shape) {
      // This refers to the element just pushed and is good until the next push_back, which may
      // move the array's elements.
      nlohmann::json &entry = bones.back();
      // A bone without a member takes its item name as "ownName" and null for "byShape".
      const chains::Member *member =
          bone.member >= 0 ? &object.shape->members[static_cast<std::size_t>(bone.member)]
                           : nullptr;
      entry["ownName"] = bytesAsText(member != nullptr ? member->name : bone.itemName);
      entry["chain"] = bone.chain >= 0 ? nlohmann::json(bone.chain) : nlohmann::json();
      entry["byShape"] =
          member != nullptr ? nlohmann::json(chains::fateCode(member->fate)) : nlohmann::json();
    }
  }
  nlohmann::json goals = nlohmann::json::array();
  // Goals stay in the order of object.goals, and those that cannot be made stay in with a null
  // "goalNull". The "goals" lists of the chains further down hold plain indices into this array,
  // so leaving one out here would shift them.
  for (const Goal &goal : object.goals) {
    goals.push_back({
        {"bone", at(goal.bone)},
        {"goalBone",
         goal.goalBoneMade ? nlohmann::json(bytesAsText(goal.goalBoneName)) : nlohmann::json()},
        {"goalNull", goal.nullMade ? nlohmann::json(bytesAsText(goal.nullName)) : nlohmann::json()},
        {"goalSet", goal.goalSet},
        {"goalParent", at(goal.goalParent)},
        {"goalParentReason", parentReasonCode(goal.parentReason)},
        {"finalParent", at(goal.finalParent)},
        {"position", {goal.position.x, goal.position.y, goal.position.z}},
        {"fullTimeIKAlready", goal.fullTimeIKBefore},
    });
  }
  // object.deletions does not count the old bones cleared first, so they are added to the total
  // here, as planText and planJson do too.
  nlohmann::json result = {
      {"name", bytesAsText(object.name)},
      {"conversion", conversionCode(object.conversion)},
      {"skelegons", object.skelegons.size()},
      {"clearedBones", object.clearedBones.size()},
      {"bones", bones},
      {"goals", goals},
      {"totals",
       {{"bones", object.bones.size()},
        {"goals", object.goalNulls},
        {"goalBones", object.goalBones},
        {"renames", object.renames},
        {"deletions", object.deletions + object.clearedBones.size()},
        {"deactivations", object.deactivations},
        {"commands", object.commands}}},
      {"warnings", warningsJson(object.warnings, &object.name)},
  };
  // These keys are there just for an object with a shape; a script can tell by their presence that
  // chains were read from it.
  if (object.shape) {
    const chains::Skeleton &shape = *object.shape;
    nlohmann::json list = nlohmann::json::array();
    const std::vector<ChainParts> parts = chainParts(object);
    for (std::size_t c = 0; c < shape.chains.size(); ++c) {
      const chains::Chain &chain = shape.chains[c];
      const chains::Fate fate = shape.members[static_cast<std::size_t>(chain.first())].fate;
      nlohmann::json members = nlohmann::json::array();
      // chainParts gives indices into object.bones, so they are turned into places in the listed
      // order. Its goal indices need no such step.
      for (const int b : parts[c].bones)
        members.push_back(at(b));
      list.push_back({
          {"first", bytesAsText(shape.members[static_cast<std::size_t>(chain.first())].name)},
          {"last", bytesAsText(shape.members[static_cast<std::size_t>(chain.last())].name)},
          {"length", chain.length()},
          {"name", chain.name.empty() ? nlohmann::json() : nlohmann::json(bytesAsText(chain.name))},
          {"byShape", chains::fateCode(fate)},
          {"bones", members},
          {"goals", parts[c].goals},
      });
    }
    result["chains"] = std::move(list);
    result["goalsByNames"] = object.goalsByNames;
  }
  // The key is missing where the plan carries no object files, and null where it does but this
  // object has none.
  if (withFiles)
    result["objectFile"] =
        object.objectFile < 0 ? nlohmann::json() : nlohmann::json(object.objectFile);
  // Only where the scene parents items of its own to the object's bones.
  if (!object.hanging.empty()) {
    nlohmann::json hanging = nlohmann::json::array();
    for (const HangingItem &item : object.hanging)
      hanging.push_back({{"name", bytesAsText(item.name)},
                         {"parent", at(item.parent)},
                         {"finalParent", at(item.finalParent)}});
    result["hangingItems"] = hanging;
  }
  return result;
}

} // namespace

std::string planText(const Plan &plan) {
  std::string text;
  // Ends each line itself, so what it is given must hold no raw line break. That is why names and
  // messages go through quote or shown on their way here.
  auto line = [&text](const std::string &s) { text += s + "\n"; };
  line("plan of one run, " + optionsLine(plan.options) + ": " +
       count(plan.objects.size(), "object", "objects") + " selected");
  if (plan.parentInPlaceSwitched)
    line("Parent In Place is off: the run switches it on before its first command and off "
         "again after its last (\"ParentInPlace\"), so everything it parents stays where it "
         "is placed");
  if (plan.objectFiles) {
    const ObjectFiles &files = *plan.objectFiles;
    line("");
    line("content directory: " + shown(standin::contentDirectoryText(files.content)));
    line("object files: " + standin::objectFilesCount(files.records) +
         (files.records.empty() ? "" : ":"));
    // files.objectNames runs parallel to files.records: index k in both means the same object.
    for (std::size_t k = 0; k < files.records.size(); ++k) {
      const standin::ObjectFileRecord &record = files.records[k];
      const std::string code = objectFileWarningCode(record.outcome);
      line("  " + quote(files.objectNames[k]) + ", " + shown(objectFileWords(record)) +
           (code.empty() ? "" : " [" + code + "]"));
    }
  }
  // Summed up in the loop over the objects and read after it, by the line on shapes and the final
  // totals.
  std::size_t bones = 0, goals = 0, renames = 0, deletions = 0;
  for (const ObjectPlan &object : plan.objects) {
    line("");
    line(quote(object.name) + ": " + count(object.bones.size(), "bone", "bones") + ", " +
         conversionText(object));
    if (!object.clearedBones.empty())
      line("  " + count(object.clearedBones.size(), "old bone is", "old bones are") +
           " deleted first (\"ClearAllBones\")");
    if (object.shape) {
      const chains::Skeleton &shape = *object.shape;
      line("  chains by shape: " + count(shape.chains.size(), "chain", "chains") + " (" +
           count(shape.renamed(), "bone", "bones") +
           " renamed for the run, their names given back after it); names alone: " +
           count(object.goalsByNames, "goal", "goals") +
           "; by shape: " + std::to_string(object.goalNulls));
      const std::vector<ChainParts> parts = chainParts(object);
      for (std::size_t c = 0; c < shape.chains.size(); ++c)
        line("    " + chainText(object, static_cast<int>(c), parts[c], quote));
      // Collects the members outside any chain by fate, for one line per fate. The map is ordered
      // by the fate's value, so the same plan gives the same text.
      std::map<chains::Fate, std::string> kept;
      for (const chains::Member &m : shape.members)
        if (m.chain < 0)
          kept[m.fate] += (kept[m.fate].empty() ? "" : ", ") + quote(m.name);
      for (const auto &[fate, names] : kept)
        line("    kept as named, " + std::string(chains::fateText(fate)) + ": " + names);
    }
    if (!object.bones.empty())
      line("  bones (name, base name and flag, fate):");
    for (const int b : object.treeOrder) {
      const Bone &bone = object.bones[static_cast<std::size_t>(b)];
      // A bone at depth 3 is indented by 4 + 2 * 3 = 10 spaces. At depth 20 the indent stops at 4
      // + 2 * 16 = 36 and "[depth 20] " follows; depth 16 still needs no number.
      const int depth = std::min(bone.depth, kShownDepth);
      std::string head(static_cast<std::size_t>(4 + 2 * depth), ' ');
      if (bone.depth > kShownDepth)
        head += "[depth " + std::to_string(bone.depth) + "] ";
      std::string flag = bone.reading.flag == rules::kPlainBone
                             ? std::string()
                             : std::string(" ") + rules::flagSuffix(bone.reading.flag);
      // The own name is printed just where it differs from the item's name, and needs a member to
      // come from.
      const bool ownName = bone.member >= 0 && bone.ownName != bone.itemName;
      line(head + quote(bone.name) + " [" + quote(bone.reading.baseName) + flag + "] " +
           (ownName ? "(own name " + quote(bone.ownName) + ") " : std::string()) +
           fateText(object, bone, quote));
    }
    if (!object.goals.empty())
      line("  goals, in the order they are built:");
    for (const Goal &goal : object.goals)
      line("    " + goalText(object, goal, quote));
    if (!object.hanging.empty())
      line("  items of the scene on its bones:");
    for (const HangingItem &item : object.hanging)
      line("    " + quote(item.name) + ": under " + parentName(object, item.parent, quote) +
           (item.finalParent == item.parent
                ? std::string()
                : ", then under " + parentName(object, item.finalParent, quote) +
                      " once the dummy is deleted"));
    // The same sum feeds the object's line and the plan's total, so the two cannot drift apart.
    const std::size_t deleted = object.deletions + object.clearedBones.size();
    line("  totals: " + count(object.bones.size(), "bone", "bones") + ", " +
         count(object.goalNulls, "goal", "goals") + " (" +
         count(object.goalBones, "goal bone", "goal bones") + "), " +
         count(object.renames, "rename", "renames") + ", " +
         count(deleted, "deletion", "deletions") + ", " +
         count(object.deactivations, "deactivation", "deactivations") + ", " +
         count(object.commands, "command", "commands"));
    bones += object.bones.size();
    goals += object.goalNulls;
    renames += object.renames;
    deletions += deleted;
  }
  // This count decides whether the section is printed, so it has to cover the three sources below:
  // the object files, each object and the plan itself.
  const std::size_t warnings = plan.warningCount();
  if (warnings > 0) {
    line("");
    line("warnings:");
    for (const WarningGroup &g : groupWarnings(plan.objectFileWarnings))
      line("  " +
           (g.subjects.size() > 1 ? count(g.subjects.size(), "object", "objects") + ": "
                                  : std::string()) +
           shown(g.text) + " [" + g.code + "]");
    for (const ObjectPlan &object : plan.objects) {
      for (const WarningGroup &g : groupWarnings(object.warnings)) {
        // Of three cases, several subjects are given as a count, one that is empty or equals the
        // object's name is dropped because that name was just printed, and any other is named, cut
        // if very long.
        const std::string &subject = g.subjects.front();
        line("  " + quote(object.name) + ", " +
             (g.subjects.size() > 1                       ? itemsText(object, g.subjects) + ": "
              : subject.empty() || subject == object.name ? ""
                                                          : subjectShown(subject) + ", ") +
             shown(g.text) + " [" + g.code + "]");
      }
    }
    for (const Warning &w : plan.warnings)
      line("  " + shown(w.text) + " [" + w.code + "]");
  }
  if (plan.byShape) {
    // goals is complete by now, so it can stand beside byNames, the number that names alone would
    // give.
    std::size_t chainsFound = 0, byNames = 0;
    for (const ObjectPlan &object : plan.objects) {
      chainsFound += object.shape ? object.shape->chains.size() : 0;
      byNames += object.goalsByNames;
    }
    line("");
    line("chains by shape: " + count(chainsFound, "chain", "chains") + "; names alone: " +
         count(byNames, "goal", "goals") + "; by shape: " + std::to_string(goals));
  }
  line("");
  line("totals: " + count(plan.objects.size(), "object", "objects") + ", " +
       count(bones, "bone", "bones") + ", " + count(goals, "goal", "goals") + ", " +
       count(renames, "rename", "renames") + ", " + count(deletions, "deletion", "deletions") +
       ", " + count(plan.commands, "command", "commands") + ", " +
       count(warnings, "warning", "warnings"));
  return text;
}

std::string planJson(const Plan &plan) {
  nlohmann::json options = nlohmann::json::object();
  // Each option is written with its value, whereas the text names just those that are off.
  for (const OptionField &field : optionFields())
    options[field.name] = plan.options.*field.field;
  nlohmann::json objects = nlohmann::json::array();
  std::size_t bones = 0, goals = 0, renames = 0, deletions = 0;
  for (const ObjectPlan &object : plan.objects) {
    objects.push_back(objectJson(object, plan.objectFiles.has_value()));
    bones += object.bones.size();
    goals += object.goalNulls;
    renames += object.renames;
    deletions += object.deletions + object.clearedBones.size();
  }
  // The plan's own warnings come first and ungrouped, then those about object files in groups, the
  // reverse of the text. Warnings of an object stay in its entry under "objects", so this list can
  // be shorter than the "warnings" total.
  nlohmann::json warnings = warningsJson(plan.warnings, nullptr);
  const std::string theScene; // the subject of a group of warnings about several objects
  // The temporary array lives until the loop ends, so its entries can be moved out of it. The
  // non-null pointer is what asks for groups.
  for (nlohmann::json &entry : warningsJson(plan.objectFileWarnings, &theScene))
    warnings.push_back(std::move(entry));
  nlohmann::json doc = {
      {"options", options},
      {"parentInPlaceSwitched", plan.parentInPlaceSwitched},
      {"objects", objects},
      {"warnings", warnings},
      {"totals",
       {{"objects", plan.objects.size()},
        {"bones", bones},
        {"goals", goals},
        {"renames", renames},
        {"deletions", deletions},
        {"commands", plan.commands},
        {"warnings", plan.warningCount()}}},
  };
  // "chains" and "goalsByNames" are added just for a plan by shape; otherwise the keys are
  // missing, not null.
  if (plan.byShape) {
    std::size_t byNames = 0;
    for (const ObjectPlan &object : plan.objects)
      byNames += object.goalsByNames;
    doc["chains"] = "shape";
    doc["totals"]["goalsByNames"] = byNames;
  }
  if (plan.objectFiles) {
    const ObjectFiles &files = *plan.objectFiles;
    // With no content directory "path" is null and "from" still says "none".
    doc["contentDirectory"] = {{"path", files.content.from == standin::ContentFrom::None
                                            ? nlohmann::json()
                                            : nlohmann::json(bytesAsText(files.content.path))},
                               {"from", contentFromCode(files.content.from)}};
    nlohmann::json list = nlohmann::json::array();
    for (std::size_t k = 0; k < files.records.size(); ++k)
      list.push_back(objectFileJson(files.records[k], files.objectNames[k]));
    doc["objectFiles"] = std::move(list);
  }
  // nlohmann::json sorts the keys of an object by name, so the order in which they are written
  // above does not show in the output. Arrays keep theirs. The 2 is the indent.
  return doc.dump(2) + "\n";
}

} // namespace plan
