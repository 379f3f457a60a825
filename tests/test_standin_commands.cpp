// The stand-in's command interpreter, driven through Host::evaluate.
#include <cmath>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/locale.h"
#include "tests/support/standin_fixture.h"

using namespace standin;
using testkit::expectSameFrame;
using testkit::hex;

namespace {

// Everything a command could change, as one comparable text. The whole scene text is
// slow for the 16384-bone object, so there the items and selection stand for it.
std::string state(const Host &host, bool whole = true) {
  const Scene &s = host.scene();
  // The short form holds the number of items but none of their values, so for a full object a
  // refused command that renamed or moved an item would go unnoticed here, while one that added an
  // item would show.
  std::string text = whole ? writeScene(s) : "items " + std::to_string(s.items.size());
  for (Handle h : s.selection)
    text += " " + std::to_string(h);
  // These values live in the host's state, not in the scene, so they are added by hand. Without
  // them a refused command that still changed the current item or the edit mode would compare as
  // equal.
  const HostState &w = host.state();
  return text + "\ncurrent " + std::to_string(w.current) + " autoConfirm " +
         std::to_string(w.autoConfirm) + " mode " + w.editMode;
}

// Takes positions, not IDs: bone(s, 0, 2) is the third bone of the first object. The handle it
// returns goes on naming the same bone when a deletion shifts the IDs, so tests fetch handles
// first and delete afterwards. Neither index is checked, so both must be in range.
Handle bone(const Scene &s, int object, int index) {
  return s.items[s.objects[object]].bones[index];
}

// Runs the commands, expecting each to be carried out.
void run(Host &host, const std::vector<std::string> &commands) {
  // A failed ASSERT leaves only this helper, at the first refused command; the calling test
  // carries on with the remaining commands not sent. The message asks whether there are rejections
  // first because back() on an empty vector is undefined.
  for (const std::string &c : commands)
    ASSERT_EQ(host.evaluate(c), 1)
        << c << ": "
        << (host.record().rejections.empty() ? std::string()
                                             : host.record().rejections.back().reason);
}

// One row of the table below. The commands in before must all be accepted, since the test expects
// exactly one rejection in the whole record, and reason need only be a part of the host's text.
struct RejectCase {
  const char *what;
  std::vector<std::string> before; // carried out first
  std::string command;
  std::string reason; // part of the reason
  // Set only in the rows about the bone limit, because it makes the test build a further object
  // with kMaxBonesPerObject bones and switch to the short state text.
  bool fullObject = false;

  // The command and the reason looked for (the test's name says the case).
  friend void PrintTo(const RejectCase &c, std::ostream *os) {
    *os << testing::PrintToString(c.command) << " refused for " << testing::PrintToString(c.reason);
  }
};

// Adds nothing to the base class; it exists to tie the parameter type to a suite name that TEST_P
// and INSTANTIATE_TEST_SUITE_P share.
class CommandRejection : public testing::TestWithParam<RejectCase> {};

} // namespace

// Brings the host to the case's starting point, takes a snapshot, sends the one command that must
// be refused, then checks three things: the state is the same, the command is still in the
// transcript, and the rejection names its place and reason.
TEST_P(CommandRejection, ChangesNothingAndSaysWhy) {
  const RejectCase &c = GetParam();
  Scene scene = testkit::smallScene();
  // The object has to be filled before the host takes over the scene. It is the fourth object, so
  // its first bone is 40000003, the ID the AddChildBone row selects.
  if (c.fullObject) {
    const Handle full = scene.addObject("Full"); // 10000003
    for (int i = 0; i < kMaxBonesPerObject; ++i)
      scene.addBone(full, "b");
  }
  Host host(std::move(scene));
  run(host, c.before);
  // Taken after the preparing commands, so that their own changes do not count as changes made by
  // the refused one.
  const std::string before = state(host, !c.fullObject);
  // The transcript's length now is the index the next command will get. With three preparing
  // commands it is 3, and the refused command must be recorded at index 3.
  const std::size_t transcript = host.record().transcript.size();

  EXPECT_EQ(host.evaluate(c.command), 0);

  EXPECT_EQ(state(host, !c.fullObject), before);
  // Refused commands are written to the transcript like any other, so it grows by exactly one.
  ASSERT_EQ(host.record().transcript.size(), transcript + 1);
  EXPECT_EQ(host.record().transcript.back(), c.command);
  // Exactly one also proves that none of the preparing commands was refused.
  ASSERT_EQ(host.record().rejections.size(), 1u);
  const Rejection &r = host.record().rejections[0];
  EXPECT_EQ(r.index, transcript);
  EXPECT_EQ(r.command, c.command);
  EXPECT_NE(r.reason.find(c.reason), std::string::npos) << "reason: " << r.reason;
  // An ordinary refusal is not counted as a fault, unlike the missing names tested further down.
  EXPECT_TRUE(host.record().faults.empty());
}

// Rig 10000000 (bones 40000000 Root, 40010000 Mid, 40020000 Tip), Other 10000001 (bone
// 40000001), Null 10000002, Light 20000000, Camera 30000000; Rig current.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandRejection,
    testing::Values(
        RejectCase{"unknown command", {}, "Frobnicate", "unknown command"},
        RejectCase{"names match exactly", {}, "selectitem 10000000", "unknown command"},
        RejectCase{"a longer name", {}, "AddBones x", "unknown command"},
        RejectCase{"empty text", {}, "", "unknown command"},
        RejectCase{"select unknown", {}, "SelectItem 10000009", "unknown item 10000009"},
        RejectCase{"select none", {}, "SelectItem 0", "unknown item 00000000"},
        RejectCase{"select stray bits", {}, "SelectItem c0000000", "unknown item"},
        RejectCase{"select not hex", {}, "SelectItem Rig", "not an item ID"},
        RejectCase{"select prefixed", {}, "SelectItem 0x10000000", "not an item ID"},
        RejectCase{"select too wide", {}, "SelectItem 110000000", "not an item ID"},
        RejectCase{"select no argument", {}, "SelectItem", "not an item ID"},
        RejectCase{"add to selection unknown", {}, "AddToSelection 20000001", "unknown item"},
        RejectCase{"argument to EditBones", {}, "EditBones now", "takes no argument"},
        RejectCase{"blank after EditObjects", {}, "EditObjects ", "takes no argument"},
        RejectCase{
            "argument to BoneActive", {"SelectItem 40000000"}, "BoneActive 1", "takes no argument"},
        RejectCase{"argument to ParentInPlace", {}, "ParentInPlace 1", "takes no argument"},
        RejectCase{"auto-confirm 2", {}, "AutoConfirm 2", "0 or 1"},
        RejectCase{"auto-confirm none", {}, "AutoConfirm", "0 or 1"},
        RejectCase{
            "add bone to a light", {"SelectItem 20000000"}, "AddBone x", "no current object"},
        RejectCase{"add bone with nothing current",
                   {"AutoConfirm 1", "SelectItem 40000001", "ClearSelected"},
                   "AddBone x",
                   "no current object"},
        RejectCase{
            "add bone to a full object", {"SelectItem 10000003"}, "AddBone x", "16384", true},
        RejectCase{"add child bone to a full object",
                   {"SelectItem 40000003"},
                   "AddChildBone x",
                   "16384",
                   true},
        RejectCase{"add child bone to an object", {}, "AddChildBone x", "not a bone"},
        RejectCase{"position two numbers", {}, "Position 1 2", "three numbers"},
        RejectCase{"position four numbers", {}, "Position 1 2 3 4", "three numbers"},
        RejectCase{"position decimal comma", {}, "Position 1,5 2 3", "three numbers"},
        RejectCase{"position two blanks", {}, "Position 1  2 3", "three numbers"},
        RejectCase{"position not finite", {}, "Position nan 0 0", "three numbers"},
        RejectCase{"position plus sign", {}, "Position +1 0 0", "three numbers"},
        RejectCase{"position nothing current",
                   {"AutoConfirm 1", "SelectItem 40000001", "ClearSelected"},
                   "Position 0 0 0",
                   "no current item"},
        RejectCase{"rotation text", {}, "Rotation a b c", "three numbers"},
        RejectCase{"rest length of an object", {}, "BoneRestLength 2", "not a bone"},
        RejectCase{
            "rest length text", {"SelectItem 40000000"}, "BoneRestLength long", "not a number"},
        RejectCase{"strength none", {"SelectItem 40000000"}, "BoneStrength", "not a number"},
        RejectCase{"active of a light", {"SelectItem 20000000"}, "BoneActive", "not a bone"},
        RejectCase{"weight map of an object", {}, "BoneWeightMapName w", "not a bone"},
        RejectCase{"rest position of a camera",
                   {"SelectItem 30000000"},
                   "RecordRestPosition",
                   "not a bone"},
        RejectCase{"key text", {}, "CreateKey now", "not a number"},
        RejectCase{"key nothing current",
                   {"AutoConfirm 1", "SelectItem 40000001", "ClearSelected"},
                   "CreateKey 0",
                   "no current item"},
        RejectCase{"controller 4", {"SelectItem 40000000"}, "HController 4", "0 to 3"},
        RejectCase{"controller negative", {"SelectItem 40000000"}, "PController -1", "0 to 3"},
        RejectCase{"controller fraction", {"SelectItem 40000000"}, "BController 1.5", "0 to 3"},
        RejectCase{"controller of an object", {}, "HController 3", "not a bone"},
        RejectCase{"parent unknown", {}, "ParentItem 10000009", "unknown item"},
        RejectCase{"parent not hex", {}, "ParentItem none", "not an item ID"},
        RejectCase{"bone under another object's bone",
                   {"SelectItem 40010000"},
                   "ParentItem 40000001",
                   "own object"},
        RejectCase{"bone under another object",
                   {"SelectItem 40010000"},
                   "ParentItem 10000001",
                   "own object"},
        RejectCase{
            "bone under a light", {"SelectItem 40010000"}, "ParentItem 20000000", "own object"},
        RejectCase{"item under itself", {}, "ParentItem 10000000", "own parent"},
        RejectCase{"object under its own bone", {}, "ParentItem 40020000", "descendant"},
        RejectCase{
            "bone under its child", {"SelectItem 40000000"}, "ParentItem 40020000", "descendant"},
        RejectCase{
            "one text is one command", {}, "SelectItem 20000000\nEditBones", "not an item ID"},
        RejectCase{"light under its child null",
                   {"SelectItem 10000002", "ParentItem 20000000", "SelectItem 20000000"},
                   "ParentItem 10000002",
                   "descendant"},
        RejectCase{"parent nothing current",
                   {"AutoConfirm 1", "SelectItem 40000001", "ClearSelected"},
                   "ParentItem 0",
                   "no current item"},
        RejectCase{"rename nothing current",
                   {"AutoConfirm 1", "SelectItem 40000001", "ClearSelected"},
                   "Rename x",
                   "no current item"},
        RejectCase{"goal of an object", {}, "GoalItem 10000002", "not a bone"},
        RejectCase{"goal unknown", {"SelectItem 40000000"}, "GoalItem 10000009", "unknown item"},
        RejectCase{"full-time IK of an object", {}, "FullTimeIK", "not a bone"},
        RejectCase{"clear all bones of a light",
                   {"SelectItem 20000000"},
                   "ClearAllBones",
                   "no current object"},
        RejectCase{"clear selected without auto-confirm",
                   {"SelectItem 40000000"},
                   "ClearSelected",
                   "auto-confirm"},
        RejectCase{"clear selected after auto-confirm off",
                   {"AutoConfirm 1", "AutoConfirm 0", "SelectItem 40000000"},
                   "ClearSelected",
                   "auto-confirm"},
        RejectCase{"skelegons of a camera",
                   {"SelectItem 30000000"},
                   "SkelegonsToBones",
                   "no current object"}),
    testkit::NamedByWhat{});

// Rig has three bones, so the new one gets index 3 and the ID 40030000. Mid is current when the
// command runs, yet the bone is added to Mid's object without a parent; AddChildBone is the
// command that hangs it on the current bone.
TEST(StandinCommands, AddBoneAppendsAnInactiveBoneAndSelectsItAlone) {
  Host host(testkit::smallScene());
  run(host, {"AddToSelection 10000001", "SelectItem 40010000", "AddBone Upper Arm"});
  const Scene &s = host.scene();
  const Handle b = s.find(0x40030000u);
  // find answers kNoItem for an ID that is not there, and that must not be used as an index, hence
  // the ASSERT before the item is read.
  ASSERT_NE(b, kNoItem);
  const Item &i = s.items[b];
  EXPECT_EQ(i.name, "Upper Arm");
  EXPECT_EQ(i.parent, kNoItem);
  EXPECT_FALSE(i.active);
  EXPECT_EQ(i.restLength, 1.0);
  EXPECT_EQ(i.strength, 1.0);
  EXPECT_EQ(i.position.x + i.position.y + i.position.z, 0.0);
  EXPECT_EQ(host.state().current, b);
  EXPECT_EQ(s.selection, std::vector<Handle>{b});

  // A name of one blank is a name.
  run(host, {"AddBone  "});
  // The first blank ends the command word and the second is the whole name, so this is accepted
  // where "AddBone " with a single blank is refused for lack of a name.
  EXPECT_EQ(s.items[s.find(0x40040000u)].name, " ");
  // A bone's own object takes the new bone; an object's bones too.
  run(host, {"SelectItem 10000001", "AddBone Second"});
  // A bone's ID carries its index in the bits from 16 up and its object's index in the low bits:
  // 40010001 is bone 1 of object 1. Other already had bone 40000001, so Second comes next.
  EXPECT_EQ(s.items[s.find(0x40010001u)].name, "Second");
}

// The host would open a requester for a missing name and wait for the animator: each such
// command is rejected, changes nothing, and is the plug-in's fault.
TEST(StandinCommands, AMissingNameIsRejectedAsAPluginFault) {
  // The command words are tried with a trailing blank and, for two of them, without one; both
  // forms count as a missing name.
  for (const std::string command : {"AddBone", "AddBone ", "AddChildBone ", "AddNull", "AddNull ",
                                    "Rename ", "BoneWeightMapName "}) {
    SCOPED_TRACE(command);
    // A fresh host for each command keeps the counts of one rejection and one fault exact.
    Host host(testkit::smallScene());
    // AddChildBone and BoneWeightMapName need a bone to be current. With one selected, the missing
    // name is the only ground left for refusing them.
    run(host, {"SelectItem 40010000"});
    const std::string before = state(host);
    EXPECT_EQ(host.evaluate(command), 0);
    EXPECT_EQ(state(host), before);
    ASSERT_EQ(host.record().rejections.size(), 1u);
    EXPECT_NE(host.record().rejections[0].reason.find("without a name"), std::string::npos)
        << host.record().rejections[0].reason;
    ASSERT_EQ(host.record().faults.size(), 1u);
    // The fault quotes the command between single quotes, so a trailing blank is part of what is
    // compared.
    EXPECT_NE(host.record().faults[0].find("'" + command + "'"), std::string::npos)
        << host.record().faults[0];
  }
}

// Layout's ParentInPlace is a toggle of the option that ParentItem follows.
TEST(StandinCommands, ParentInPlaceTogglesTheOption) {
  Host host(testkit::smallScene());
  EXPECT_TRUE(host.scene().parentInPlace);
  run(host, {"ParentInPlace"});
  EXPECT_FALSE(host.scene().parentInPlace);
  const Handle tip = host.scene().find(0x40020000u);
  // Measured while Tip still hangs on Mid, one unit along its parent's z axis; the jump below is
  // taken from here.
  const Vec3 before = host.scene().worldPosition(tip);
  run(host, {"SelectItem 40020000", "ParentItem 40000000"});
  // Off: the local values stay, so the bone jumps one unit towards the root.
  EXPECT_EQ(host.scene().items[tip].position.z, 1.0);
  const Frame jumped = host.scene().world(tip);
  // The distance is compared rather than the coordinates, so the check does not depend on which
  // way the rig points in the world.
  EXPECT_NEAR(std::hypot(jumped.pos.x - before.x, jumped.pos.y - before.y, jumped.pos.z - before.z),
              1.0, 1e-9);
  run(host, {"ParentInPlace", "ParentItem 40010000"});
  EXPECT_TRUE(host.scene().parentInPlace);
  // With the option on again, Tip goes back under Mid but keeps the place it had jumped to.
  // Returning to its old place would mean that the local values had been kept.
  expectSameFrame(host.scene().world(tip), jumped);
  EXPECT_TRUE(host.record().faults.empty());
}

// Mid is turned and lengthened first, so that a child placed by world axes or by a default length
// would miss the tip.
TEST(StandinCommands, AddChildBoneSitsAtTheTipOfTheCurrentBone) {
  Host host(testkit::smallScene());
  run(host, {"SelectItem 40010000", "Rotation 20 -30 10", "BoneRestLength 2.5",
             "AddChildBone MidGoalBone"});
  const Scene &s = host.scene();
  const Handle mid = bone(s, 0, 1);
  const Handle child = s.find(0x40030000u);
  ASSERT_NE(child, kNoItem);
  const Item &c = s.items[child];
  EXPECT_EQ(c.name, "MidGoalBone");
  EXPECT_EQ(c.parent, mid);
  EXPECT_EQ(c.position.x, 0.0);
  EXPECT_EQ(c.position.y, 0.0);
  // In the parent's frame the tip lies on the z axis at the rest length, so a rest length of 2.5
  // puts the child at 0, 0, 2.5 with no rotation of its own.
  EXPECT_EQ(c.position.z, 2.5);
  EXPECT_EQ(c.rotation.x + c.rotation.y + c.rotation.z, 0.0);
  // The child also takes over the parent's rest length, where AddBone gives 1.
  EXPECT_EQ(c.restLength, 2.5);
  EXPECT_FALSE(c.active);
  // The same fact checked in the world, through the parent's rotation; the small tolerance allows
  // for rounding in that arithmetic.
  const Vec3 tip = s.tipWorldPosition(mid), at = s.worldPosition(child);
  EXPECT_NEAR(at.x, tip.x, 1e-12);
  EXPECT_NEAR(at.y, tip.y, 1e-12);
  EXPECT_NEAR(at.z, tip.z, 1e-12);
  EXPECT_EQ(host.state().current, child);
  EXPECT_EQ(s.selection, std::vector<Handle>{child});
}

// A bone is current when the null is added, but the null becomes a fourth object, without mesh or
// parent, and not something hanging on that bone.
TEST(StandinCommands, AddNullAppendsASelectedObjectAtTheOrigin) {
  Host host(testkit::smallScene());
  run(host, {"SelectItem 40010000", "AddNull Mid Goal"});
  const Scene &s = host.scene();
  const Handle n = s.find(0x10000003u);
  ASSERT_NE(n, kNoItem);
  EXPECT_EQ(s.items[n].name, "Mid Goal");
  EXPECT_FALSE(s.items[n].mesh.has_value());
  EXPECT_EQ(s.items[n].parent, kNoItem);
  EXPECT_EQ(s.selection, std::vector<Handle>{n});
  EXPECT_EQ(host.state().current, n);
}

// Mid and Tip are turned and Tip is moved off its parent's axis, so that each change of parent
// needs new local values. One frame, taken at the start, is the measure for every later step, so
// drift would add up and show.
TEST(StandinCommands, ParentItemKeepsTheWorldPoseWhileParentInPlaceIsOn) {
  Host host(testkit::smallScene());
  run(host, {"SelectItem 40010000", "Rotation 10 20 30", "SelectItem 40020000", "Position 0.5 -1 2",
             "Rotation -15 40 5"});
  Scene &s = host.scene();
  const Handle root = bone(s, 0, 0), tip = bone(s, 0, 2);
  const Frame before = s.world(tip);

  run(host, {"ParentItem 40000000"});
  EXPECT_EQ(s.items[tip].parent, root);
  expectSameFrame(s.world(tip), before);

  // None, and the bone's own object, both make it a root bone, in place.
  run(host, {"ParentItem 0"});
  EXPECT_EQ(s.items[tip].parent, kNoItem);
  expectSameFrame(s.world(tip), before);
  // Tip first goes back under Root; without that step it would already be a root bone and the
  // second command would have nothing to change.
  run(host, {"ParentItem 40000000", "ParentItem 10000000"});
  EXPECT_EQ(s.items[tip].parent, kNoItem);
  expectSameFrame(s.world(tip), before);

  // A null parented to a bone of a turned object stays where it stood.
  run(host, {"SelectItem 10000002", "Position 4 5 6", "Rotation 30 0 0"});
  // Objects and bones may be mixed: here an object hangs on a bone, whose own parents then carry
  // it along.
  const Handle null = s.objects[2];
  const Frame nullBefore = s.world(null);
  run(host, {"ParentItem 40020000"});
  EXPECT_EQ(s.items[null].parent, tip);
  expectSameFrame(s.world(null), nullBefore);
}

// The option is set in the scene before the host takes it over, so this also shows that the host
// follows the scene's setting and not a default of its own.
TEST(StandinCommands, ParentItemKeepsTheLocalValuesWhileParentInPlaceIsOff) {
  Scene scene = testkit::smallScene();
  scene.parentInPlace = false;
  Host host(std::move(scene));
  run(host,
      {"SelectItem 40020000", "Position 0.5 -1 2", "Rotation -15 40 5", "ParentItem 40000000"});
  const Scene &s = host.scene();
  // The reference is held across the later ParentItem command, so the checks after it read the new
  // values from the same item.
  const Item &tip = s.items[bone(s, 0, 2)];
  EXPECT_EQ(tip.parent, bone(s, 0, 0));
  EXPECT_EQ(tip.position.x, 0.5);
  EXPECT_EQ(tip.position.y, -1.0);
  EXPECT_EQ(tip.position.z, 2.0);
  EXPECT_EQ(tip.rotation.x, -15.0);
  EXPECT_EQ(tip.rotation.y, 40.0);
  EXPECT_EQ(tip.rotation.z, 5.0);
  run(host, {"ParentItem 10000000"});
  // Naming the bone's own object means no parent here too; with the option off, the local values
  // again stay as they were.
  EXPECT_EQ(tip.parent, kNoItem);
  EXPECT_EQ(tip.position.z, 2.0);
}

// Builds a rig in which the bone to be deleted, Mid, has a child bone, a null hanging on it and
// another bone using it as goal, then checks what becomes of each. The added items get IDs
// 40030000, 10000003 and 10000004, which the later commands rely on.
TEST(StandinCommands, ClearSelectedDeletesTheSelectedBonesAndRenumbers) {
  Host host(testkit::smallScene());
  // Goal nulls as the plug-in makes them: one under Mid, one that is Tip's goal.
  run(host, {"SelectItem 40010000", "Rotation 0 -45 0", "SelectItem 40020000", "Rotation 30 0 0",
             "AddChildBone TipGoalBone", "AddNull MidGoal", "Position 1 1 1", "ParentItem 40010000",
             "AddNull TipGoal", "SelectItem 40020000", "GoalItem 40010000", "SelectItem 40030000",
             "GoalItem 10000004"});
  Scene &s = host.scene();
  // Handles are taken before the deletion because IDs do not last: 40020000 names Tip now and
  // TipGoalBone afterwards.
  const Handle root = bone(s, 0, 0), mid = bone(s, 0, 1), tip = bone(s, 0, 2),
               goalBone = bone(s, 0, 3);
  const Handle midGoal = s.objects[3];
  // World frames from before the deletion. Mid is pitched by 45 degrees, so its children keep
  // these frames only if their local values are worked out anew.
  const Frame tipWorld = s.world(tip), goalBoneWorld = s.world(goalBone),
              midGoalWorld = s.world(midGoal);

  // ClearSelected is refused unless AutoConfirm 1 came before it, and the setting stays on until
  // it is turned off, so the two commands enclose the deletion.
  run(host, {"AutoConfirm 1", "SelectItem 40010000", "ClearSelected", "AutoConfirm 0"});

  // A deleted item stays in the list, marked as not alive, so old handles can still be looked up
  // but must be tested before use.
  EXPECT_FALSE(s.items[mid].alive);
  // Bones behind the gap move down by one index: Tip from 40020000 to 40010000, TipGoalBone from
  // 40030000 to 40020000. The last ID is then free, while Root keeps its own.
  EXPECT_EQ(s.find(0x40010000u), tip);
  EXPECT_EQ(s.find(0x40020000u), goalBone);
  EXPECT_EQ(s.find(0x40030000u), kNoItem);
  EXPECT_EQ(s.idOf(root), 0x40000000u);
  // Children of the deleted bone go to its parent, bones and nulls alike; TipGoalBone keeps Tip,
  // which was not deleted.
  EXPECT_EQ(s.items[tip].parent, root);
  EXPECT_EQ(s.items[goalBone].parent, tip);
  EXPECT_EQ(s.items[midGoal].parent, root);
  expectSameFrame(s.world(tip), tipWorld);
  expectSameFrame(s.world(goalBone), goalBoneWorld);
  expectSameFrame(s.world(midGoal), midGoalWorld);
  EXPECT_EQ(s.items[tip].goal, kNoItem);           // named the deleted bone
  EXPECT_EQ(s.items[goalBone].goal, s.objects[4]); // untouched
  EXPECT_TRUE(s.selection.empty());
  EXPECT_EQ(host.state().current, kNoItem);
  EXPECT_EQ(host.evaluate("Rename x"), 0); // nothing is current now
}

// The selection mixes bones of two objects with a null. Both bones go, the null survives, and the
// selection is emptied all the same, so a survivor has to be selected again before it is used.
TEST(StandinCommands, ClearSelectedDeletesOnlyTheBonesOfTheSelection) {
  Host host(testkit::smallScene());
  run(host, {"SelectItem 40000001", "AddToSelection 10000002", "AddToSelection 40020000",
             "AutoConfirm 1", "ClearSelected"});
  const Scene &s = host.scene();
  EXPECT_TRUE(s.items[s.objects[2]].alive);
  EXPECT_EQ(s.items[s.objects[1]].bones.size(), 0u);
  EXPECT_EQ(s.items[s.objects[0]].bones.size(), 2u);
  EXPECT_TRUE(s.selection.empty());
}

// Needs no AutoConfirm, unlike ClearSelected, and works from any bone of the object.
TEST(StandinCommands, ClearAllBonesEmptiesTheObjectSoNewBonesStartAtIndexZero) {
  Host host(testkit::smallScene());
  run(host, {"SelectItem 40020000", "Rotation 0 -90 0", "SelectItem 10000002", "Position 3 3 3",
             "ParentItem 40020000"});
  Scene &s = host.scene();
  const Handle null = s.objects[2];
  const Frame nullWorld = s.world(null);
  run(host, {"SelectItem 40010000", "ClearAllBones"});
  EXPECT_TRUE(s.items[s.objects[0]].bones.empty());
  // No bone is left to take the null over, so it goes to the object itself, with its place in the
  // world kept.
  EXPECT_EQ(s.items[null].parent, s.objects[0]);
  expectSameFrame(s.world(null), nullWorld);
  // The current bone was deleted with the others; its object becomes current, which is why AddBone
  // works straight afterwards.
  EXPECT_EQ(host.state().current, s.objects[0]);
  EXPECT_EQ(s.selection, std::vector<Handle>{s.objects[0]});
  EXPECT_EQ(s.items[s.objects[1]].bones.size(), 1u);
  run(host, {"AddBone New"});
  EXPECT_EQ(s.idOf(host.state().current), 0x40000000u);
  EXPECT_EQ(s.items[host.state().current].name, "New");
}

// Naming 40000000 a second time neither repeats it nor moves it to the end; it only becomes the
// current item. SelectItem, by contrast, replaces the whole list.
TEST(StandinCommands, SelectionKeepsOrderWithoutRepeats) {
  Host host(testkit::smallScene());
  run(host, {"SelectItem 20000000", "AddToSelection 40000000", "AddToSelection 10000001",
             "AddToSelection 40000000"});
  const Scene &s = host.scene();
  EXPECT_EQ(s.selection, (std::vector<Handle>{s.lights[0], bone(s, 0, 0), s.objects[1]}));
  EXPECT_EQ(host.state().current, bone(s, 0, 0)); // the last one named, even when already selected
  run(host, {"SelectItem 10000001"});
  EXPECT_EQ(s.selection, std::vector<Handle>{s.objects[1]});
}

TEST(StandinCommands, BoneSettersAndToggles) {
  Host host(testkit::smallScene());
  // The commands run row by row, left before right. RecordRestPosition stands between two Position
  // commands so that the rest pose can be told from the current one.
  run(host, {"SelectItem 40000000", "Position 1.5 -2 3e-1",
             "Rotation 10 20 30",   "RecordRestPosition",
             "Position 0 0 0",      "BoneRestLength 0",
             "BoneStrength 0",      "BoneWeightMapName Upper Arm",
             "HController 3",       "PController 2",
             "BController 1",       "BoneActive",
             "FullTimeIK",          "FullTimeIK",
             "FullTimeIK",          "CreateKey 0",
             "CreateKey 1.25",      "Rename Hip",
             "GoalItem 10000002",   "EditBones"});
  const Scene &s = host.scene();
  const Item &b = s.items[bone(s, 0, 0)];
  // The rest pose is a copy: it keeps 1.5, -2, 0.3 although the bone has since moved to the
  // origin. The rotation is recorded by the same command.
  EXPECT_EQ(b.restPosition.x, 1.5);
  EXPECT_EQ(b.restPosition.y, -2.0);
  EXPECT_EQ(b.restPosition.z, 0.3);
  EXPECT_EQ(b.restRotation.z, 30.0);
  EXPECT_EQ(b.position.x, 0.0);
  // Zero is an accepted rest length and strength, not a sign that the value is missing.
  EXPECT_EQ(b.restLength, 0.0);
  EXPECT_EQ(b.strength, 0.0);
  EXPECT_EQ(b.weightMap, std::optional<std::string>("Upper Arm"));
  // The order in the array is H, P, B.
  EXPECT_EQ(b.controllers, (std::array<std::int32_t, 3>{3, 2, 1}));
  EXPECT_FALSE(b.active); // scene bones start active; the command flips
  // Each FullTimeIK flips the setting, so three of them end on the opposite of the start: on, off,
  // on.
  EXPECT_TRUE(b.fullTimeIK);
  EXPECT_EQ(b.keys, (std::vector<double>{0.0, 1.25}));
  EXPECT_EQ(b.name, "Hip");
  EXPECT_EQ(b.goal, s.objects[2]);
  EXPECT_EQ(host.state().editMode, "EditBones");
  run(host, {"GoalItem 0"});
  // GoalItem 0 takes the goal away, as ParentItem 0 takes away the parent.
  EXPECT_EQ(b.goal, kNoItem);
}

TEST(StandinCommands, NumbersAreReadWhateverTheLocale) {
  Host host(testkit::smallScene());
  std::int32_t done = 0, comma = 0;
  {
    // The inner block limits how long the locale object lives. The two answers are only stored in
    // it and are checked after it has ended.
    const testkit::CommaDecimalLocale locale;
    ASSERT_TRUE(locale.active()) << testkit::CommaDecimalLocale::kMissing;
    done = host.evaluate("Position 0.250000 -1.500000 2.000000");
    // A comma is refused even where the locale uses it as the decimal sign, since commands have
    // one number format.
    comma = host.evaluate("Position 0,25 1 2");
  }
  EXPECT_EQ(done, 1);
  EXPECT_EQ(comma, 0);
  // The object still has the x of the first command, so the point was read as a decimal sign and
  // the refused command left the value alone.
  EXPECT_EQ(host.scene().items[host.scene().objects[0]].position.x, 0.25);
}

// "AddBone " is 8 characters, so a name of 300 gives 308, which is carried out in full but
// recorded as a fault. A name of 247 gives 255, which is accepted without one. Callers must
// therefore not take a return of 1 as proof that no fault was recorded.
TEST(StandinCommands, ALongTextIsCarriedOutAndCountedAsAFault) {
  Host host(testkit::smallScene());
  const std::string name(300, 'x');
  EXPECT_EQ(host.evaluate("AddBone " + name), 1);
  EXPECT_EQ(host.scene().items[host.state().current].name, name);
  ASSERT_EQ(host.record().faults.size(), 1u);
  EXPECT_NE(host.record().faults[0].find("308 characters"), std::string::npos);
  EXPECT_EQ(host.evaluate("AddBone " + std::string(247, 'y')), 1); // 255: fine
  EXPECT_EQ(host.record().faults.size(), 1u);
}

TEST(StandinCommands, ManyBonesStayCheap) {
  // A rig of the benchmark's size through the plug-in's command path. Each command costs
  // what it names: the host's own passes (taking in the scene, rebuilding the selection)
  // visit a few items per command, not the object's 16,384 bones or the 2,001 selected.
  testkit::FixtureModule fixture;
  Host host(testkit::smallScene());
  // Other starts with a single bone, so the loop from 1 adds 16383 and fills it to the limit of
  // 16384.
  const Handle rig = host.scene().objects[1];
  const std::uint64_t visitedBefore = host.itemsVisited();
  std::uint64_t visitedByCommands = 0;
  std::size_t commands = 0, pendingDeletions = 0;
  // The commands go through the plug-in's view inside one activation. An ASSERT in the lambda
  // leaves only the lambda, so the counters are declared outside, start at zero and would then
  // fail the checks below.
  fixture.run(host, [&](testkit::PluginView &v) {
    const std::uint64_t start = host.itemsVisited();
    ASSERT_EQ(v.evaluate("SelectItem 10000001"), 1);
    for (int i = 1; i < kMaxBonesPerObject; ++i)
      ASSERT_EQ(v.evaluate("AddBone b"), 1);
    // One bone too many: refused, but counted in the transcript.
    EXPECT_EQ(v.evaluate("AddBone full"), 0);
    for (int i = 0; i < 2000; ++i)
      ASSERT_EQ(v.evaluate(("AddToSelection " + hex(0x40000001u | (i << 16))).c_str()), 1);
    // AddBone left its last bone selected alone, and the 2000 bones from 40000001 to 47cf0001
    // joined it.
    EXPECT_EQ(host.state().selection.size(), 2001u); // with the last bone added
    // 7fff0001 is the last bone of the object, index 3fff or 16383. Selecting it first drops the
    // large selection, so ClearSelected deletes this one bone only.
    for (const char *command : {"AutoConfirm 1", "SelectItem 7fff0001", "ClearSelected"})
      ASSERT_EQ(v.evaluate(command), 1) << command;
    // Read before the activation ends, so the host's closing work is not charged to the commands.
    // Going through all 16384 bones on each of the 18388 commands would give about 301 million
    // visits; the limit below is 38777.
    visitedByCommands = host.itemsVisited() - start;
    commands = host.record().transcript.size();
    // The deleted bone's object is renumbered when it is next read, not by the deletion.
    pendingDeletions = host.pendingBoneDeletions(rig);
  });
  // 1 select, 16383 bones added, 1 refused, 2000 added to the selection and the last 3 make 18388.
  EXPECT_EQ(commands, 18388u);
  // One command, SelectItem 7fff0001, drops a selection of 2,001; the others visit at most two.
  EXPECT_LE(visitedByCommands, 2 * commands + 2001) << "of " << commands << " commands";
  EXPECT_EQ(pendingDeletions, 1u);
  // The activation takes the scene in once.
  EXPECT_LE(host.itemsVisited() - visitedBefore - visitedByCommands, 2 * host.scene().items.size());
  EXPECT_EQ(host.pendingBoneDeletions(rig), 0u); // taken out when the activation ends
  // Full at 16384, less the one deleted.
  EXPECT_EQ(host.scene().items[rig].bones.size(), static_cast<std::size_t>(kMaxBonesPerObject - 1));
}

TEST(StandinCommands, SkelegonsToBonesCountsOnlyTwoPointBonePolygonsAgainstTheLimit) {
  // A full object's worth of skelegons and one three-point "BONE" polygon, which is no
  // skelegon: the conversion fits and goes ahead.
  Scene scene;
  Mesh mesh;
  // One point more than there are bones, because a chain of n segments has n + 1 points.
  for (int i = 0; i <= kMaxBonesPerObject; ++i)
    mesh.points.push_back({0.0f, static_cast<float>(i), 0.0f});
  // Each skelegon starts at the point where the one before it ends, so together they form a single
  // chain.
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(kMaxBonesPerObject); ++i)
    mesh.polygons.push_back({LWPOLTYPE_BONE, {i, i + 1}, {}});
  // This makes 16385 polygons of the bone type. A limit check that counted all of them would
  // refuse the command by one.
  mesh.polygons.push_back({LWPOLTYPE_BONE, {0, 1, 2}, {}});
  const Handle object = scene.addObject("Many", mesh);
  // The command needs a current object, and selecting it in the scene beforehand spares a
  // SelectItem.
  scene.selection = {object};
  Host host(scene);
  EXPECT_EQ(host.evaluate("SkelegonsToBones"), 1);
  // Read through the host, which was given a copy of the scene; the local one still has no bones.
  EXPECT_EQ(host.scene().items[object].bones.size(), static_cast<std::size_t>(kMaxBonesPerObject));
}
