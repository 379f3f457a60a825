// The naming mistakes and surprises a plan shows before the run, each with what to change.
#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "host/model/scene.h"
#include "rig_rules/commands.h"
#include "tools/plan/internal/words.h"
#include "tools/plan/plan.h"

namespace plan {

namespace {

// Names inside a warning's text; a very long one is cut (the subject keeps it whole).
std::string quote(std::string_view name) {
  // A name is cut only when that saves more than 20 characters: 60 are shown whole, while 61
  // become the first 40, "..." and "(61 characters)".
  constexpr std::size_t kShown = 40;
  if (name.size() <= kShown + 20)
    return "\"" + std::string(name) + "\"";
  return "\"" + std::string(name.substr(0, kShown)) + "...\" (" + std::to_string(name.size()) +
         " characters)";
}

// A base name ending in something that reads like a flag to a person but not to the rule:
// a lower-case flag letter, or a flag letter followed by more ("_F2", "_G(1)", "_N ").
std::optional<std::string> lookalikeFlag(const std::string &base) {
  // Looks at the part from the last underscore on. "Leg_" has nothing after it and is no
  // lookalike.
  const std::size_t underscore = base.rfind('_');
  if (underscore == std::string::npos || underscore + 1 >= base.size())
    return std::nullopt;
  const char letter = base[underscore + 1];
  const std::string_view upper = "FGNI", lower = "fgni";
  const std::string tail = base.substr(underscore);
  // A two-character ending with a capital, such as "_F", is not reported here: it is a real flag
  // that was left in the base name, and warnFlags covers it by reading the base name again.
  if (tail.size() == 2 && lower.find(letter) != std::string_view::npos)
    return tail;
  // For longer endings the letter may have either case, but what follows decides. "Leg_F2" gives
  // "_F2", while "Arm_Front" is an ordinary word and gives nothing.
  if (tail.size() > 2 && (upper.find(letter) != std::string_view::npos ||
                          lower.find(letter) != std::string_view::npos)) {
    // Starts at 2 to step over the underscore and the letter. A single character other than a
    // digit, a bracket or a space ends the search without a find.
    for (std::size_t i = 2; i < tail.size(); ++i) {
      const char c = tail[i];
      if (!(isDigit(c) || c == '(' || c == ')' || c == ' '))
        return std::nullopt;
    }
    return tail;
  }
  return std::nullopt;
}

// What the checks for one object share. It holds references only, so it must not outlive the scene
// and the plan. The plan is seen as const here, while the object, one of its own elements, can be
// changed: add() appends to that object's warnings. The subject should be the full name and not
// the shortened quote, because the page finds the bones to mark by comparing it with their names.
struct Context {
  const standin::Scene &scene;
  const Plan &plan;
  ObjectPlan &object;
  void add(const std::string &code, const std::string &subject, const std::string &text) {
    object.warnings.push_back({code, subject, text});
  }
};

// Speaks up when the naming makes no chains at all. A single bone with a chain child shows that
// the names are used as meant, and ends the check.
void warnChains(Context &c) {
  const Options &options = c.plan.options;
  const std::vector<Bone> &bones = c.object.bones;
  if (!options.goalAtEachTip || bones.size() < 2)
    return;
  std::size_t goals = 0;
  for (const Bone &bone : bones) {
    if (bone.chainChild >= 0)
      return;
    goals += bone.getsGoal() ? 1 : 0;
  }
  // One goal is an ordinary result even without chains; from two on, the advice about naming is
  // worth giving.
  if (goals < 2)
    return;
  c.add("unique-base-names", c.object.name,
        "no bone shares its base name with a child, so every bone is a chain end and gets a "
        "goal of its own (" +
            count(goals, "goal", "goals") + " for " + count(bones.size(), "bone", "bones") +
            "); name the bones of a chain alike, for example \"Leg\", \"Leg (2)\", \"Leg (3)\", "
            "so that only its last bone gets a goal, or end a chain with \"_G\"");
}

// The checks are independent of one another, so one bone can collect several warnings. They look
// both at the flag read from the name and at the fate the plan gave the bone, since an option may
// have kept a flag from taking effect.
void warnFlags(Context &c) {
  const Options &options = c.plan.options;
  for (const Bone &bone : c.object.bones) {
    const NameReading &r = bone.reading;
    // The shortened form is for the message text; bone.name, in full, is the subject.
    const std::string name = quote(bone.name);
    // Only for the option switched on. With floatingDummies off, warnOptions reports the "_F"
    // bones that do have a parent.
    if (r.flag == rules::kFloatingDummy && options.floatingDummies && bone.parent < 0)
      c.add("flag-does-nothing", bone.name,
            name + " has no parent bone, so \"_F\" does not make it a floating dummy: it is "
                   "rigged as a plain bone; parent it to a bone, or drop the \"_F\"");
    if (bone.is(Fate::FloatingDummy) && bone.children.empty())
      c.add("flag-does-nothing", bone.name,
            name + " is a floating dummy without children: nothing floats, the run only deletes "
                   "it; delete the bone, or drop the \"_F\"");
    if (r.flag == rules::kGoalWanted && !options.goalAtEachTip)
      c.add("flag-does-nothing", bone.name,
            name + " asks for a goal, but goalAtEachTip is off, so no bone gets one; turn "
                   "goalAtEachTip on");

    // Works on the base name, from which a valid flag has been taken already, so what is found
    // here is an ending the rule did not accept.
    if (const auto tail = lookalikeFlag(r.baseName))
      c.add("not-a-flag", bone.name,
            name + " ends in \"" + *tail + "\", which is no flag, so its base name stays " +
                quote(r.baseName) +
                ": the flags are \"_F\", \"_G\", \"_N\" and \"_I\", in capitals, as the "
                "last two characters before a duplicate number");
    // Reads the base name once more to see what the flag was hiding. "Leg (2)_G" has the base name
    // "Leg (2)"; the second reading cuts the number and leaves "Leg". The suggestion puts the flag
    // between the two, "Leg_G (2)". In "Leg_F_G" the second reading finds the "_F" that stayed in
    // the base name.
    if (r.flag != rules::kPlainBone) {
      const NameReading inner = readName(r.baseName);
      if (inner.numberCut)
        c.add("not-a-flag", bone.name,
              name + ": the flag comes after the duplicate number, so the base name is " +
                  quote(r.baseName) + ", not " + quote(inner.baseName) + "; name it " +
                  quote(inner.baseName + rules::flagSuffix(r.flag) +
                        r.baseName.substr(inner.baseName.size())));
      else if (inner.flag != rules::kPlainBone)
        c.add("not-a-flag", bone.name,
              name + " carries two flags: only the last one, \"" + rules::flagSuffix(r.flag) +
                  "\", counts, and the base name keeps \"" + rules::flagSuffix(inner.flag) +
                  "\" (" + quote(r.baseName) + ")");
    }
    // With the bone record the run reads first and leaves such a bone as it is.
    if (bone.is(Fate::Reactivated))
      c.add("toggle-reverses", bone.name,
            name + " is inactive already, and the host gives no bone record to read that by: "
                   "\"BoneActive\" flips the state, so the run makes it active; make it active "
                   "before the run, or drop the \"_I\"");
  }
}

// Covers names the host or the command channel cannot handle, and names that are empty once the
// flag is taken off.
void warnNames(Context &c) {
  for (const Bone &bone : c.object.bones) {
    const std::string name = quote(bone.name);
    const std::string &base = bone.reading.baseName;
    // itemName is the name as stored, bone.name the part the host hands out. The stored one is the
    // subject here; the page compares a subject with both.
    if (bone.itemName.find('\0') != std::string::npos)
      c.add("unsendable-name", bone.itemName,
            "the name of " + name +
                " holds a zero byte: the host hands out only the part before it, which is "
                "what the run reads; rename the bone");
    // What the channel refuses for this bone, in one warning: the run goes on without it.
    std::vector<std::string> lost;
    // Holds the reason for the first refusal only. Further refusals of the same bone add their
    // consequence to the list but leave the reason as it is.
    std::string why;
    auto refused = [&](const char *commandTemplate, const std::string &what) {
      lost.push_back(what);
      if (why.empty())
        why = whyNotCarried(commandTemplate, base, c.plan.host);
    };
    if (bone.is(Fate::RenameRefused))
      refused(rowOf(Command::Rename).text, "keeps its name (not " + quote(base) + ")");
    // NotSent means the channel could not carry the command. A goal bone that failed for lack of
    // room has the problem Refused, and warnLimits reports it.
    if (bone.goalIndex >= 0) {
      const Goal &goal = c.object.goals[static_cast<std::size_t>(bone.goalIndex)];
      if (goal.goalBoneProblem == Problem::NotSent)
        refused(rowOf(Command::AddGoalBone).text, "gets no goal bone (it holds its goal itself)");
      if (goal.nullProblem == Problem::NotSent)
        refused(rowOf(Command::AddGoalNull).text, "gets no goal null, so no goal");
    }
    if (!lost.empty()) {
      std::string consequences;
      // Joins the consequences as a sentence would: two become "a and b", three become "a, b and
      // c".
      for (std::size_t k = 0; k < lost.size(); ++k)
        consequences += (k == 0 ? "" : k + 1 == lost.size() ? " and " : ", ") + lost[k];
      c.add("unsendable-name", bone.name,
            "the command channel cannot carry the name of " + name + " (" + why + "): it " +
                consequences + "; shorten the name or take the byte out");
    }
    // Null for a bone without a goal, so that the test for a made null below needs no index.
    const Goal *goal =
        bone.goalIndex >= 0 ? &c.object.goals[static_cast<std::size_t>(bone.goalIndex)] : nullptr;
    const bool namedNull = goal != nullptr && goal->nullMade;
    // An empty base name alone is not reported. It has to have an effect: a rename that was
    // skipped, or a goal null that was made with a name built from nothing. If both happened, one
    // warning tells both.
    if (base.empty() && (bone.is(Fate::RenameSkipped) || namedNull)) {
      std::string what;
      if (bone.is(Fate::RenameSkipped))
        what = "its name is only a flag, and the run does not rename it to nothing (Layout "
               "would ask the animator for a name), so it stays " +
               name;
      if (namedNull)
        what += (what.empty() ? "its" : ", and its") + std::string(" goal null is named just ") +
                quote(goal->nullName);
      c.add("empty-name", bone.name,
            name + " has an empty base name: " + what + "; give it a name" +
                (bone.reading.flag != rules::kPlainBone ? " before the flag" : ""));
    }
  }
}

// The other values, HostRejected among them, leave the object with the bones it had.
bool converts(Conversion conversion) {
  return conversion == Conversion::Plugin || conversion == Conversion::Host;
}

// Goes from the single skelegon to the whole object. An object that is not converted is dealt with
// first and left. Then each skelegon is checked and a few counts are kept; after the loop, these
// counts and the finished bone list give the warnings that are made once per object and not per
// skelegon.
void warnSkelegons(Context &c, const std::vector<KnownWeightMaps> &weightMaps) {
  ObjectPlan &object = c.object;
  const Options &options = c.plan.options;
  // None of the checks further down applies without a conversion, so this branch reports why there
  // is none, where that is worth saying, and returns.
  if (!converts(object.conversion)) {
    if (!options.processSkelegons && !object.skelegons.empty())
      c.add("idle-option", object.name,
            "processSkelegons is off: its " +
                count(object.skelegons.size(), "skelegon is", "skelegons are") +
                " not converted, and the rig is made from the bones it has");
    if (object.conversion == Conversion::HostRejected)
      c.add("bone-limit", object.name,
            "SkelegonsToBones is refused: its bones and skelegons together pass " +
                std::to_string(standin::kMaxBonesPerObject) +
                " bones, so nothing is converted; convert in the plug-in "
                "(convertSkelegonsInPlugin), which replaces the old bones");
    return;
  }
  const std::vector<Skelegon> &skelegons = object.skelegons;
  // Null and empty mean different things. Null says that no list of weight maps was given for this
  // object, so nothing is checked; an empty set says that the mesh has no maps, which gives one
  // warning for all the skelegons concerned.
  const std::set<std::string> *known = nullptr;
  std::set<std::string> knownNames;
  // Does not stop at the first match: if an object is listed more than once, the names are merged.
  for (const KnownWeightMaps &maps : weightMaps) {
    if (maps.object == object.object) {
      knownNames.insert(maps.names.begin(), maps.names.end());
      known = &knownNames;
    }
  }
  const bool plugin = object.conversion == Conversion::Plugin;
  // The name its bone gets: the plug-in's conversion falls back on the "BONE" tag and on
  // "Bone", Layout's takes the "PART" tag alone.
  auto boneNameOf = [&](std::size_t k) {
    // Messages must use the name the bone will really carry, so each conversion's own rule is
    // followed here and the checks below need not repeat it.
    return plugin ? skelegons[k].name : hostText(skelegons[k].part);
  };
  // Maps a pair of points to the first skelegon that joins them.
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> byPoints;
  // notMade counts skelegons left out because the object was full, unsent those whose name the
  // channel could not carry. They are kept apart because only the first kind leads to the
  // bone-limit warning. firstUnknown means something only while unknownMaps is above zero.
  std::size_t notMade = 0, unsent = 0, unknownMaps = 0, firstUnknown = 0;
  for (std::size_t k = 0; k < skelegons.size(); ++k) {
    const Skelegon &s = skelegons[k];
    const std::string name = quote(boneNameOf(k));
    if (s.part.find('\0') != std::string::npos)
      c.add("unsendable-name", s.part,
            "the \"PART\" name of skelegon " + quote(hostText(s.part)) +
                " holds a zero byte: the host hands out only the part before it" +
                (plugin && s.nameFrom != NameSource::Part
                     ? ", which is empty, so its bone is named " + name
                     : std::string()) +
                "; rename it");
    // The plan stores no reason for a skelegon without a bone, so it is worked out here: if the
    // channel would carry the name, the cause was the bone limit.
    if (plugin && s.bone < 0) {
      // Not sent, or sent no more once the object held all the bones it takes.
      const bool carried = channelCarries(rowOf(Command::AddBone).text, s.name, c.plan.host);
      if (!carried)
        c.add("unsendable-name", s.part,
              "skelegon " + name + " becomes no bone, because " +
                  whyNotCarried(rowOf(Command::AddBone).text, s.name, c.plan.host) +
                  "; its child skelegons become bones of the object; shorten the name or take "
                  "the byte out");
      (carried ? notMade : unsent) += 1;
    }
    // The number counts from one, in mesh order, as there is no name to tell the skelegon by. The
    // subject is the default name its bone received, which lets the page find that bone.
    if (plugin && s.nameFrom == NameSource::Default)
      c.add("empty-name", s.name,
            "skelegon " + std::to_string(k + 1) +
                " of the mesh has no name (no \"PART\" or \"BONE\" tag, or empty ones): its "
                "bone is named " +
                name +
                ", as is every unnamed skelegon's, so that joined ones make one chain; name the "
                "skelegon in the modeller");
    // The bone's name is empty too, so the subject is left empty, and the page marks the object
    // instead.
    if (!plugin && hostText(s.part).empty())
      c.add("empty-name", "",
            "skelegon " + std::to_string(k + 1) +
                " of the mesh has no \"PART\" name: SkelegonsToBones gives its bone the empty "
                "name" +
                (s.nameFrom == NameSource::BoneTag
                     ? " (it reads no \"BONE\" tag; the plug-in's conversion does)"
                     : std::string()) +
                "; name the skelegon in the modeller");
    // Applies to the plug-in's conversion alone, where the map's name goes through the command
    // channel.
    if (s.weightMap && plugin &&
        !channelCarries(rowOf(Command::BoneWeightMapName).text, *s.weightMap, c.plan.host))
      c.add("unsendable-name", s.part,
            "the weight map name of skelegon " + name + " cannot be sent, because " +
                whyNotCarried(rowOf(Command::BoneWeightMapName).text, *s.weightMap, c.plan.host) +
                ": its bone gets no weight map");
    // Each unknown map is counted, but gets a warning of its own only if the mesh has other maps.
    // With none at all the same message would repeat for every skelegon, so the count goes into
    // one warning after the loop.
    if (s.weightMap && known && known->count(*s.weightMap) == 0) {
      if (unknownMaps++ == 0)
        firstUnknown = k;
      if (!known->empty())
        c.add("missing-weight-map", s.part,
              "skelegon " + name + " names the weight map " + quote(*s.weightMap) +
                  ", which the object's mesh does not have; rename the map or the \"BNWT\" tag");
    }
    // An exact comparison: a very short skelegon still has a direction and is not reported.
    if (s.base.x == s.tip.x && s.base.y == s.tip.y && s.base.z == s.tip.z)
      c.add("zero-length", s.part,
            "skelegon " + name +
                " has no length (its base and tip lie at one place): its bone points nowhere "
                "(rotation 0, rest length 0); move its tip");
    // Puts the smaller point number first, so a skelegon from 5 to 9 and one from 9 to 5 share the
    // key (5, 9). The pair holds references into s, which is fine within this pass; the map stores
    // its own copies.
    const auto key = std::minmax(s.basePoint, s.tipPoint);
    // emplace leaves an existing entry alone, so a third skelegon on the same points is compared
    // with the first one again.
    const auto [it, first] = byPoints.emplace(key, static_cast<int>(k));
    // A skelegon that starts and ends at the same point is no duplicate of another, so it is kept
    // out of this warning.
    if (!first && s.basePoint != s.tipPoint)
      c.add("shared-points", s.part,
            "skelegons " + quote(boneNameOf(static_cast<std::size_t>(it->second))) + " and " +
                name +
                " join the same two points: one lies on the other, and the run makes a bone "
                "for each; delete one");
  }
  // A mesh without any weight map: one warning for all the skelegons that name one.
  if (known && known->empty() && unknownMaps > 0) {
    // Reached only with unknownMaps above zero, so firstUnknown points at a skelegon that does
    // name a map, and its weightMap can be read.
    const Skelegon &first = skelegons[firstUnknown];
    c.add("missing-weight-map", object.name,
          "its mesh has no weight maps, yet " +
              count(unknownMaps, "skelegon names one", "skelegons name one") +
              " in the \"BNWT\" tag (such as " + quote(boneNameOf(firstUnknown)) +
              ", which names " + quote(*first.weightMap) +
              "); make the maps in the modeller, or take the tags out");
  }
  // Each loop must have at least one member, and its front is where the conversion breaks it. A
  // loop of one is a skelegon that starts where it ends and gets its own wording.
  for (const std::vector<int> &loop : object.loops) {
    std::string members;
    for (const int k : loop)
      members += (members.empty() ? "" : ", ") + quote(boneNameOf(static_cast<std::size_t>(k)));
    const std::string breaking = boneNameOf(static_cast<std::size_t>(loop.front()));
    c.add("skelegon-loop", breaking,
          (loop.size() == 1 ? "skelegon " + members + " starts where it ends"
                            : "skelegons " + members +
                                  " form a closed loop, each starting at "
                                  "the tip of another") +
              ": the conversion breaks it at " + quote(breaking) +
              ", first in the mesh, which becomes a bone of the object; reverse the skelegon "
              "that closes the loop");
  }
  // With 10 skelegons in the order, 2 left out by the limit and 1 whose name could not be sent,
  // the text says "only 7 of its 10" and "the last 2".
  if (notMade > 0)
    c.add("bone-limit", object.name,
          "only " + std::to_string(object.skelegonOrder.size() - notMade - unsent) + " of its " +
              std::to_string(object.skelegonOrder.size()) +
              " skelegons become bones: an object holds no more; the last " +
              count(notMade, "skelegon is", "skelegons are") + " left out");
  // If no bone came out of the conversion, the object ends up with fewer bones than it started
  // with, so that case is worded more strongly than a plain replacement.
  if (object.conversion == Conversion::Plugin && !object.clearedBones.empty())
    c.add("bones-cleared", object.name,
          "the plug-in's conversion deletes its " +
              count(object.clearedBones.size(), "bone", "bones") +
              " (\"ClearAllBones\") and makes " +
              (object.bones.empty() ? std::string("none: the object is left without bones; turn "
                                                  "processSkelegons off to rig the bones it has")
                                    : std::to_string(object.bones.size()) +
                                          " from the skelegons; turn processSkelegons off to "
                                          "keep them"));
  // Counts bones made from skelegons that the plan records as inactive before the rigging. It
  // stays zero for Layout's own conversion. The object gets one warning with the number, not one
  // for each bone.
  std::size_t switchedOff = 0;
  for (const Bone &bone : object.bones)
    switchedOff += plugin && bone.skelegon >= 0 && !bone.activeBefore ? 1 : 0;
  if (switchedOff > 0)
    c.add("toggle-reverses", object.name,
          "the host makes the bones it adds active and gives no bone record to read that by: "
          "the \"BoneActive\" after each \"AddBone\" switches " +
              (switchedOff == 1 && object.bones.size() == 1 ? std::string("the converted bone")
               : switchedOff == object.bones.size()
                   ? "all " + std::to_string(switchedOff) + " converted bones"
                   : std::to_string(switchedOff) + " converted bones") +
              " off; convert with SkelegonsToBones (convertSkelegonsInPlugin off), or make "
              "them active after the run");
  // This conversion keeps the old bones, which can be told from the new ones by their negative
  // skelegon index.
  if (object.conversion == Conversion::Host) {
    std::size_t old = 0;
    for (const Bone &bone : object.bones)
      old += bone.skelegon < 0 ? 1 : 0;
    // Both kinds have to be present. Without old bones nothing is doubled, and if all are old, the
    // conversion added none.
    if (old > 0 && old < object.bones.size())
      c.add("bones-doubled", object.name,
            "SkelegonsToBones adds " + std::to_string(object.bones.size() - old) +
                " bones beside its " + count(old, "bone", "bones") +
                ", which are rigged too; delete the old bones, or turn processSkelegons off");
  }
}

// Counts the goal bones the object had no room for and remembers the first one's bone, in the
// order of the goals. One warning stands for the rest, since from that point on they share the
// same cause.
void warnLimits(Context &c) {
  std::size_t held = 0;
  std::string first;
  for (const Goal &goal : c.object.goals) {
    if (goal.goalBoneProblem == Problem::Refused) {
      if (held++ == 0)
        first = c.object.bones[static_cast<std::size_t>(goal.bone)].name;
    }
  }
  if (held > 0)
    c.add("bone-limit", c.object.name,
          count(held, "goal bone does", "goal bones do") + " not fit: an object holds at most " +
              std::to_string(standin::kMaxBonesPerObject) + " bones, so from " + quote(first) +
              " on each bone holds its own goal; turn insertGoalBones off, or rig fewer bones");
}

// Looks for two traces of an earlier run: bones whose base name ends as a goal bone's would, and
// nulls already in the scene under a name this run would give. Either is enough for the warning,
// and one example of each is quoted.
void warnRigged(Context &c) {
  std::set<std::string> nullNames;
  for (const Goal &goal : c.object.goals)
    if (goal.nullMade)
      nullNames.insert(goal.nullName);
  // A goal bone's name is its bone's base name and what the template adds after it.
  const std::string_view added = textAfterName(Command::AddGoalBone);
  std::string goalBone, goalNull;
  for (const Bone &bone : c.object.bones) {
    const std::string &base = bone.reading.baseName;
    // The base name has to be longer than the ending: a bone named just like the ending has no
    // bone name in front of it and is no sign of a run.
    if (goalBone.empty() && base.size() > added.size() && base.ends_with(added))
      goalBone = bone.name;
  }
  // Searches the whole scene and not just this object, as goal nulls are items of their own. An
  // item with a mesh is not a null and is passed over, even if its name fits.
  for (const standin::Handle h : c.scene.objects) {
    const standin::Item &item = c.scene.items[static_cast<std::size_t>(h)];
    if (goalNull.empty() && !item.mesh && nullNames.count(item.name) != 0)
      goalNull = item.name;
  }
  if (goalBone.empty() && goalNull.empty())
    return;
  std::string seen;
  if (!goalBone.empty())
    seen += "a bone named " + quote(goalBone);
  if (!goalNull.empty())
    seen += std::string(seen.empty() ? "" : " and ") + "a null named " + quote(goalNull);
  c.add("already-rigged", c.object.name,
        "it looks rigged already (" + seen +
            "): a second run adds a second set of goal bones and goal nulls; rig the object as "
            "it was before the first run");
}

// Joint bones (a scene file's BoneType 1) take their direction from their child; the goal
// bones and goal nulls stand on the bone's own Z axis.
void warnJoints(Context &c) {
  // The counter is raised as the last part of the condition below, so it counts just the bones
  // that pass the tests before it. The size test there must also stay ahead of the item lookup,
  // because bones the run made have handles beyond the scene's items.
  std::size_t joints = 0;
  std::string first;
  for (const Bone &bone : c.object.bones)
    // Bones the run made are no joints; the others are the scene's.
    if (bone.getsGoal() && static_cast<std::size_t>(bone.handle) < c.scene.items.size() &&
        c.scene.items[static_cast<std::size_t>(bone.handle)].boneType == 1 && joints++ == 0)
      first = bone.name;
  // The first bone is named and the others counted: with three joints the text reads "and 2 other
  // bones".
  if (joints > 0)
    c.add("joint-bones", first,
          quote(first) +
              (joints > 1 ? " and " + count(joints - 1, "other bone", "other bones") : "") +
              " with a goal " + (joints > 1 ? "are joint bones" : "is a joint bone") +
              " (BoneType 1), whose direction comes from a child, but the goal bone and goal "
              "null are placed along the bone's own Z axis; make it a Z-axis bone in Layout "
              "before the run");
}

// Goal nulls of one name: Layout numbers the second and later ones.
void warnSameNullNames(const standin::Scene &scene, Plan &plan) {
  // Kept across all objects, because two objects can ask for the same null name. It remembers the
  // first bone to use a name; a third one is compared with that first one too.
  std::map<std::string, std::pair<std::string, std::string>> first; // null name: bone, object
  for (ObjectPlan &object : plan.objects) {
    // Set up for each object, so the warning lands with the later of the two bones, the one whose
    // null gets the number.
    Context c{scene, plan, object};
    for (const Goal &goal : object.goals) {
      if (!goal.nullMade)
        continue;
      const Bone &bone = object.bones[static_cast<std::size_t>(goal.bone)];
      const auto [it, fresh] = first.emplace(goal.nullName, std::make_pair(bone.name, object.name));
      if (!fresh)
        c.add("same-goal-null", bone.name,
              quote(bone.name) + " and " + quote(it->second.first) +
                  (it->second.second != object.name ? " (of " + quote(it->second.second) + ")"
                                                    : std::string()) +
                  " both get a goal null named " + quote(goal.nullName) +
                  ", and Layout numbers the second; give the chains different base names, for "
                  "example \"ArmL\" and \"ArmR\"");
    }
  }
}

// Reports options that have no effect as they are set. What concerns the plan as a whole goes to
// plan.warnings with the option's name as its subject; what concerns certain bones goes to their
// object, with the first such bone as the subject, so that the page can mark it.
void warnOptions(Plan &plan) {
  const Options &o = plan.options;
  auto add = [&plan](const char *option, const std::string &text) {
    plan.warnings.push_back({"idle-option", option, text});
  };
  if (!o.goalAtEachTip)
    add("goalAtEachTip",
        "goalAtEachTip is off: no bone gets a goal, and noGoalFlag, goalFlag, insertGoalBones, "
        "optimizeGoalParents and fullTimeIK (ghosted in the panel) do nothing");
  if (!o.noGoalFlag)
    add("noGoalFlag", "noGoalFlag changes nothing: \"_N\" bones get no goal whatever it says");
  if (!o.goalFlag)
    add("goalFlag",
        "goalFlag changes nothing: \"_G\" bones get a goal whenever goalAtEachTip is on");
  // Reported only if both are off: the choice of converter was changed, but no conversion takes
  // place.
  if (!o.processSkelegons && !o.convertSkelegonsInPlugin)
    add("convertSkelegonsInPlugin",
        "convertSkelegonsInPlugin does nothing while processSkelegons is off");
  for (ObjectPlan &object : plan.objects) {
    // As in warnJoints, the counters are raised last in each condition, so the first match gives
    // the name and each later one only adds to the number.
    std::size_t dummies = 0, inactive = 0;
    std::string firstDummy, firstInactive;
    for (const Bone &bone : object.bones) {
      // An "_F" bone without a parent is not counted: it cannot become a floating dummy, so
      // turning the option on would change nothing for it.
      if (bone.reading.flag == rules::kFloatingDummy && bone.parent >= 0 && !o.floatingDummies &&
          dummies++ == 0)
        firstDummy = bone.name;
      if (bone.reading.flag == rules::kInactiveBone && !o.deactivateFlagged && inactive++ == 0)
        firstInactive = bone.name;
    }
    // "OPTION is off: FIRST (and N other bones) named FLAG ..."
    const auto idle = [&object](const char *option, const std::string &first, std::size_t n,
                                const char *rest) {
      // Nothing is added when no bone carries the flag. With one bone the part about other bones
      // is left out.
      if (n > 0)
        object.warnings.push_back(
            {"idle-option", first,
             std::string(option) + " is off: " + quote(first) +
                 (n > 1 ? " and " + count(n - 1, "other bone", "other bones") : "") + rest});
    };
    idle("floatingDummies", firstDummy, dummies,
         " named \"_F\" are rigged as plain bones and kept");
    idle("deactivateFlagged", firstInactive, inactive, " named \"_I\" get no goal but stay active");
  }
}

// The length of the longest end that every text shares, starting after a "; " or ": " in
// each; npos when there is none.
std::size_t sharedEnd(const std::vector<const Warning *> &members) {
  // The list must not be empty. The first text supplies the candidates: each place after a
  // separator is tried from the left, so the first end that fits is also the longest. For "a: b;
  // c" and "x: y; c" the end "b; c" fails, then "c" fits and the result is 1.
  const std::string &first = members.front()->text;
  // Starts at 2 because the two characters before each candidate are read.
  for (std::size_t at = 2; at < first.size(); ++at) {
    const std::string_view sep = std::string_view(first).substr(at - 2, 2);
    if (sep != "; " && sep != ": ")
      continue;
    const std::string_view end = std::string_view(first).substr(at);
    const bool shared = std::all_of(members.begin(), members.end(), [&end](const Warning *w) {
      const std::string_view text = w->text;
      // The 3 stands for the separator's two characters and at least one more in front, so cutting
      // the shared end off never leaves a member with an empty part of its own. It also keeps the
      // substr below within the text.
      if (text.size() < end.size() + 3 || !text.ends_with(end))
        return false;
      // The same end is not enough: it has to begin after a separator in this text too, or the cut
      // would fall in the middle of a sentence.
      const std::string_view before = text.substr(text.size() - end.size() - 2, 2);
      return before == "; " || before == ": ";
    });
    if (shared)
      return end.size();
  }
  return std::string::npos;
}

} // namespace

// The enum's value is the index, so the entries must stay in the order of ObjectOutcome, and a new
// outcome needs an entry both here and in objectFileWarningCode.
const char *objectOutcomeCode(standin::ObjectOutcome outcome) {
  static const char *const codes[] = {"loaded", "not-found", "unreadable"};
  return codes[static_cast<int>(outcome)];
}

// The empty code says that a loaded file gives no warning; the page then shows no code beside it.
const char *objectFileWarningCode(standin::ObjectOutcome outcome) {
  static const char *const codes[] = {"", "object-not-found", "object-unreadable"};
  return codes[static_cast<int>(outcome)];
}

// Links the records of the object files with the planned objects, adds a warning for each file
// that did not load and stores the records in the plan. The objects have to be in the plan
// already, as later ones would not get their objectFile index. The warnings get a list of their
// own, because such an object need not be among those the plan works on.
void addObjectFiles(Plan &plan, const standin::Scene &scene, ObjectFiles files) {
  using standin::ObjectOutcome;
  // The names are rebuilt from the scene, whatever the caller passed in, so that they run parallel
  // to the records.
  files.objectNames.clear();
  for (std::size_t k = 0; k < files.records.size(); ++k) {
    const standin::ObjectFileRecord &record = files.records[k];
    files.objectNames.push_back(scene.items[static_cast<std::size_t>(record.object)].name);
    for (ObjectPlan &object : plan.objects)
      if (object.object == record.object)
        object.objectFile = static_cast<int>(k);
    // Comes after the name and the index are stored: a loaded file needs both as well, just no
    // warning.
    if (record.outcome == ObjectOutcome::Loaded)
      continue;
    const std::string &name = files.objectNames.back();
    // Unreadable means that the file was there, so the advice is to mend it; otherwise it is to
    // put the file in its place.
    const bool found = record.outcome == ObjectOutcome::Unreadable;
    plan.objectFileWarnings.push_back(
        {objectFileWarningCode(record.outcome), name,
         "object " + quote(name) + ": its file \"" + record.path + "\" (line " +
             std::to_string(record.line + 1) + ") is " + standin::objectFileText(record) +
             "; it is kept without a mesh, so none of its skelegons is rigged, and a run exits "
             "3; " +
             (found ? "mend the file, or save it again from the modeller"
                    : "put the file where the scene's path leads, or give --content the folder "
                      "that holds it")});
  }
  // Moved last, since the loop above works on references into the records.
  plan.objectFiles = std::move(files);
}

// Joins warnings of one code into one group. Groups come in the order in which their codes first
// appear, and subjects in the order of the warnings, repeats included. The member pointers refer
// to the caller's vector, which stays unchanged throughout.
std::vector<WarningGroup> groupWarnings(const std::vector<Warning> &warnings) {
  std::vector<WarningGroup> groups;
  std::vector<std::vector<const Warning *>> members;
  std::map<std::string, std::size_t> byCode;
  for (std::size_t k = 0; k < warnings.size(); ++k) {
    const Warning &w = warnings[k];
    // Offers the next free group number. If the code is known already, emplace ignores the offer
    // and returns the group it has, so a new group must be pushed in the same step to keep the
    // numbers right.
    const auto [it, fresh] = byCode.emplace(w.code, groups.size());
    if (fresh) {
      // Starts with the first warning's text, which a group of one keeps as it is. The last value
      // is that warning's place in the input.
      groups.push_back({w.code, {}, w.text, k});
      members.emplace_back();
    }
    groups[it->second].subjects.push_back(w.subject);
    members[it->second].push_back(&w);
  }
  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<const Warning *> &list = members[g];
    if (list.size() < 2)
      continue;
    // Each one's own part, numbered (the parts hold "; " of their own), then what they share.
    const std::size_t shared = sharedEnd(list);
    // "A; fix" and "B; fix" share an end of 3 characters. Each own part is cut by 3 and by 2 more
    // for the separator, which gives "[1] A; [2] B; for each: fix". Without a shared end the full
    // texts are listed.
    std::string text;
    for (std::size_t k = 0; k < list.size(); ++k) {
      const std::string &own = list[k]->text;
      text += (k == 0 ? "[" : "; [") + std::to_string(k + 1) + "] " +
              own.substr(0, shared == std::string::npos ? own.size() : own.size() - shared - 2);
    }
    if (shared != std::string::npos)
      text += "; for each: " + list.front()->text.substr(list.front()->text.size() - shared);
    groups[g].text = std::move(text);
  }
  return groups;
}

// Expects a finished plan, with fates, goals and conversions decided, since the checks read these
// and do not work them out. It appends and never clears, so a second call on the same plan would
// double the warnings. The order of the calls is the order in which the warnings are listed.
void addWarnings(const standin::Scene &scene, Plan &plan,
                 const std::vector<KnownWeightMaps> &weightMaps) {
  for (ObjectPlan &object : plan.objects) {
    Context c{scene, plan, object};
    warnSkelegons(c, weightMaps);
    warnChains(c);
    warnFlags(c);
    warnNames(c);
    warnLimits(c);
    warnRigged(c);
    warnJoints(c);
  }
  // Runs after the loop because it compares goal nulls between objects and not within one alone.
  warnSameNullNames(scene, plan);
  warnOptions(plan);
}

} // namespace plan
