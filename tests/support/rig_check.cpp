/*
 * Compares rigs through gtest expectations, either with a table of expected bones or with a second
 * scene. Both comparisons find the object by name, take its live bones in host order and first
 * require the name lists to match, because the checks after that pair bones by index. World
 * positions and rotations come from the scene itself, so a bone may change parent and still pass
 * if it has not moved. The remaining functions judge a run's report, load fixtures, fill in
 * options and cut transcripts.
 */
#include "tests/support/rig_check.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tests/support/paths.h"
#include "tests/support/rig_run.h"

namespace testkit {

namespace {

// Largest distance between two positions that expectRig still takes as the same place;
// expectSameRig compares exactly instead.
constexpr double kPlace = 1e-6;

const standin::Item &at(const standin::Scene &scene, standin::Handle h) {
  return scene.items[static_cast<std::size_t>(h)];
}

// Finds the first live object of that name, so a removed one cannot hide a later namesake; kNoItem
// when there is none.
standin::Handle objectNamed(const standin::Scene &scene, const std::string &name) {
  for (standin::Handle h : scene.objects) {
    if (at(scene, h).alive && at(scene, h).name == name) {
      return h;
    }
  }
  return standin::kNoItem;
}

// Drops removed bones but keeps the order of the rest, which lets callers match the result by
// index with a list of expected bones.
std::vector<standin::Handle> liveBones(const standin::Scene &scene, standin::Handle object) {
  std::vector<standin::Handle> bones;
  for (standin::Handle b : at(scene, object).bones) {
    if (at(scene, b).alive) {
      bones.push_back(b);
    }
  }
  return bones;
}

std::vector<std::string> namesOf(const standin::Scene &scene,
                                 const std::vector<standin::Handle> &hs) {
  std::vector<std::string> names;
  for (standin::Handle h : hs) {
    names.push_back(at(scene, h).name);
  }
  return names;
}

void expectAt(const standin::Vec3 &got, const standin::Vec3 &want, const std::string &what) {
  EXPECT_LT(distance(got, want), kPlace)
      << what << ": at " << text(got) << ", expected " << text(want);
}

// Compares the nine matrix elements and reports the largest difference, so a bad rotation gives
// one failure rather than nine.
void expectSameRotation(const standin::Frame &got, const standin::Frame &want,
                        const std::string &what) {
  double worst = 0.0;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      worst = std::max(worst, std::fabs(got.rot[r][c] - want.rot[r][c]));
    }
  }
  EXPECT_LT(worst, 1e-9) << what << ": world rotation changed";
}

} // namespace

// The assertions return from this function only; a caller goes on after a fatal failure here
// unless it checks for one.
void expectRig(const standin::Scene &before, const standin::Scene &after,
               const RigExpectation &expected) {
  const standin::Handle objectBefore = objectNamed(before, expected.object);
  const standin::Handle object = objectNamed(after, expected.object);
  ASSERT_NE(objectBefore, standin::kNoItem) << "no object " << expected.object << " before";
  ASSERT_NE(object, standin::kNoItem) << "no object " << expected.object << " after";

  // Bones in host order: the survivors, then the goal bones added in table order.
  std::vector<std::string> wantBones;
  for (const BoneAfter &b : expected.bones) {
    wantBones.push_back(b.after);
  }
  // With bones A (goal "GA"), B (no goal) and C (goal "GC") the list becomes A, B, C, GABone,
  // GCBone. A bone whose goalBone is false adds no entry.
  if (expected.goalBones) {
    for (const BoneAfter &b : expected.bones) {
      if (!b.goal.empty() && b.goalBone) {
        wantBones.push_back(b.goal + "Bone");
      }
    }
  }
  const std::vector<standin::Handle> bones = liveBones(after, object);
  // This must stop the check on a mismatch: bones[i] and the goal bone lookup below stay in range
  // only because both lists have the same length.
  ASSERT_EQ(namesOf(after, bones), wantBones) << "bones of " << expected.object;

  // Goal nulls: the objects added after those of the original scene.
  std::vector<std::string> added;
  // Relies on new objects being appended after the old ones. Every later entry counts, whether
  // alive or not, and the order must match as well.
  for (std::size_t k = before.objects.size(); k < after.objects.size(); ++k) {
    added.push_back(at(after, after.objects[k]).name);
  }
  EXPECT_EQ(added, expected.nulls) << "objects added by the run";

  const std::vector<standin::Handle> originals = liveBones(before, objectBefore);
  for (std::size_t i = 0; i < expected.bones.size(); ++i) {
    const BoneAfter &want = expected.bones[i];
    const std::string what = "bone \"" + want.after + "\" (was \"" + want.before + "\")";
    standin::Handle was = standin::kNoItem;
    // Handles are not assumed to agree between the two scenes, so the bone is found by its old
    // name, which must occur exactly once among the object's live bones.
    for (standin::Handle b : originals) {
      if (at(before, b).name == want.before) {
        ASSERT_EQ(was, standin::kNoItem) << "two bones named " << want.before << " before";
        was = b;
      }
    }
    ASSERT_NE(was, standin::kNoItem) << "no bone named " << want.before << " before";
    const standin::Handle h = bones[i];
    const standin::Item &bone = at(after, h);

    EXPECT_EQ(parentName(after, h), want.parent) << what << ": parent";
    EXPECT_EQ(bone.active, want.active) << what << ": active";
    EXPECT_EQ(bone.controllers, (std::array<std::int32_t, 3>{3, 3, 3})) << what << ": controllers";
    // Re-parenting and clearing keep every bone where it was in the world.
    expectAt(after.worldPosition(h), before.worldPosition(was), what + " base");
    expectAt(after.tipWorldPosition(h), before.tipWorldPosition(was), what + " tip");
    expectSameRotation(after.world(h), before.world(was), what);

    // A bone without a goal must hold neither a goal nor full-time IK; the goal checks below do
    // not apply to it.
    if (want.goal.empty()) {
      EXPECT_EQ(bone.goal, standin::kNoItem) << what << ": has a goal";
      EXPECT_FALSE(bone.fullTimeIK) << what << ": full-time IK";
      continue;
    }
    // Without a goal bone, the bone itself holds the goal and the null belongs at its base; the
    // branch below switches both to the goal bone and the tip.
    standin::Handle holder = h;
    standin::Vec3 goalPlace = before.worldPosition(was);
    if (expected.goalBones && want.goalBone) {
      // Goal bones follow all the listed bones, in table order. The offset is the number of
      // earlier entries that have one: with three bones and goals on the first and third, the
      // third (i = 2) counts one before it and uses bones[3 + 1].
      holder = bones[expected.bones.size() +
                     static_cast<std::size_t>(std::count_if(
                         expected.bones.begin(), expected.bones.begin() + static_cast<long>(i),
                         [](const BoneAfter &b) { return !b.goal.empty() && b.goalBone; }))];
      const standin::Item &goalBone = at(after, holder);
      EXPECT_EQ(goalBone.parent, h) << what << ": goal bone's parent";
      EXPECT_EQ(goalBone.restLength, 0.0) << what << ": goal bone's rest length";
      EXPECT_EQ(goalBone.strength, 0.0) << what << ": goal bone's strength";
      EXPECT_EQ(bone.goal, standin::kNoItem) << what << ": the bone itself has a goal";
      EXPECT_FALSE(bone.fullTimeIK) << what << ": the bone itself has full-time IK";
      goalPlace = before.tipWorldPosition(was);
      expectAt(after.worldPosition(holder), goalPlace, what + " goal bone");
    }
    const standin::Item &holding = at(after, holder);
    ASSERT_NE(holding.goal, standin::kNoItem) << what << ": no goal";
    // The goal has to be an object without a mesh, which is what counts as a null here.
    const standin::Item &null = at(after, holding.goal);
    EXPECT_EQ(null.type, standin::ItemType::Object) << what << ": goal is no object";
    EXPECT_FALSE(null.mesh.has_value()) << what << ": goal is no null";
    EXPECT_EQ(null.name, want.goal) << what << ": goal's name";
    EXPECT_EQ(parentName(after, holding.goal), want.goalParent) << what << ": goal's parent";
    // Exactly one key, at time 0.
    EXPECT_EQ(null.keys, std::vector<double>{0.0}) << what << ": goal's keys";
    // The null is compared with its holder as it now stands, then with the place worked out from
    // the scene before the run, so a holder and null that moved together still fail.
    expectAt(after.worldPosition(holding.goal), after.worldPosition(holder), what + " goal null");
    expectAt(after.worldPosition(holding.goal), goalPlace, what + " goal null");
    EXPECT_EQ(holding.fullTimeIK, expected.fullTimeIK) << what << ": full-time IK";
  }
}

void expectSameRig(const standin::Scene &got, const standin::Scene &want, const std::string &object,
                   const std::map<std::string, std::string> &names) {
  const standin::Handle a = objectNamed(got, object), b = objectNamed(want, object);
  ASSERT_NE(a, standin::kNoItem) << "no object " << object;
  ASSERT_NE(b, standin::kNoItem) << "no object " << object << " to compare with";
  // Translates a name of the got scene into the want scene's; a name not in the map is kept. It is
  // applied to the got side only, to bones, parents and goals alike.
  const auto as = [&names](const std::string &name) {
    const auto it = names.find(name);
    return it == names.end() ? name : it->second;
  };
  const std::vector<standin::Handle> bones = liveBones(got, a), wanted = liveBones(want, b);
  std::vector<std::string> gotNames = namesOf(got, bones);
  std::transform(gotNames.begin(), gotNames.end(), gotNames.begin(), as);
  // Equal lists also mean equal lengths, which the loop needs to index wanted by a position in
  // bones.
  ASSERT_EQ(gotNames, namesOf(want, wanted)) << "bones of " << object;
  // Exact comparison without a tolerance, meant for scenes whose numbers should be identical.
  const auto same = [](const standin::Vec3 &x, const standin::Vec3 &y) {
    return x.x == y.x && x.y == y.y && x.z == y.z;
  };
  for (std::size_t i = 0; i < bones.size(); ++i) {
    const standin::Item &x = at(got, bones[i]), &y = at(want, wanted[i]);
    const std::string what = "bone \"" + x.name + "\"";
    EXPECT_EQ(as(parentName(got, bones[i])), parentName(want, wanted[i])) << what << ": parent";
    EXPECT_EQ(x.active, y.active) << what << ": active";
    EXPECT_EQ(x.controllers, y.controllers) << what << ": controllers";
    EXPECT_EQ(x.weightMap, y.weightMap) << what << ": weight map";
    EXPECT_EQ(x.fullTimeIK, y.fullTimeIK) << what << ": full-time IK";
    EXPECT_TRUE(same(got.worldPosition(bones[i]), want.worldPosition(wanted[i])))
        << what << ": base at " << text(got.worldPosition(bones[i])) << ", not "
        << text(want.worldPosition(wanted[i]));
    EXPECT_TRUE(same(got.tipWorldPosition(bones[i]), want.tipWorldPosition(wanted[i])))
        << what << ": tip";
    // Both bones must have a goal or both must lack one; stopping here keeps the goal lookups
    // below from indexing with kNoItem.
    ASSERT_EQ(x.goal == standin::kNoItem, y.goal == standin::kNoItem) << what << ": goal";
    if (x.goal == standin::kNoItem)
      continue;
    EXPECT_EQ(as(at(got, x.goal).name), at(want, y.goal).name) << what << ": goal's name";
    EXPECT_EQ(as(parentName(got, x.goal)), parentName(want, y.goal)) << what << ": goal's parent";
    EXPECT_TRUE(same(got.worldPosition(x.goal), want.worldPosition(y.goal)))
        << what << ": goal's place";
  }
}

// Uses non-fatal failures throughout, so one run reports all its rejections, faults and overlong
// lines together.
void expectCleanRun(const standin::RunResult &run) {
  EXPECT_EQ(run.result, 0);
  for (const standin::Rejection &r : run.rejections) {
    ADD_FAILURE() << "rejected: \"" << r.command << "\" (" << r.reason << ") at line " << r.index;
  }
  for (const std::string &fault : run.faults) {
    ADD_FAILURE() << "plug-in fault: " << fault;
  }
  for (const std::string &line : run.transcript) {
    // The limit counts bytes, not characters, so UTF-8 text reaches it sooner; the message shows
    // just the first 40 bytes.
    EXPECT_LE(line.size(), 255u) << line.substr(0, 40) << "...";
  }
}

standin::Scene fixtureScene(const std::string &name) {
  return standin::loadSceneFile(sceneFixturePath(name));
}

// emplace leaves an existing entry alone, so a caller that passes processSkelegons itself keeps
// its own value.
std::map<std::string, bool> optionsWith(std::map<std::string, bool> changes) {
  changes.emplace("processSkelegons", false);
  return changes;
}

std::vector<std::string> between(const std::vector<std::string> &lines, const std::string &first,
                                 const std::string &last) {
  const auto begin = std::find(lines.begin(), lines.end(), first);
  // The search starts one line after first, so equal markers select two separate lines. If first
  // is missing, end is lines.end() too, and the one check below covers both cases.
  const auto end = begin == lines.end() ? lines.end() : std::find(begin + 1, lines.end(), last);
  if (end == lines.end()) {
    ADD_FAILURE() << "no lines from " << first << " to " << last;
    return {};
  }
  return {begin, end + 1};
}

} // namespace testkit
