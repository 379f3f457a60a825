// The stand-in's scene model: IDs from positions, renumbering, transforms, bone deletion.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/standin_fixture.h"

using namespace standin;
using testkit::expectNear;
using testkit::expectSameFrame;

namespace {

// The scene after the host deletes the bones: selected, then cleared under auto-confirm.
Scene deletedThroughHost(Scene scene, const std::vector<Handle> &bones) {
  // Copied before the scene is moved into the host, since the commands below replace the
  // selection.
  std::vector<Handle> selection = scene.selection;
  Host host(std::move(scene));
  // The first bone starts a new selection and the rest are added to it. Each ID is looked up in
  // the host's own scene at that moment, because the commands take IDs while the tests hold
  // handles.
  for (std::size_t i = 0; i < bones.size(); ++i)
    EXPECT_EQ(host.evaluate((i == 0 ? "SelectItem " : "AddToSelection ") +
                            testkit::hex(host.scene().idOf(bones[i]))),
              1);
  EXPECT_EQ(host.evaluate("AutoConfirm 1"), 1);
  EXPECT_EQ(host.evaluate("ClearSelected"), 1);
  Scene after = host.scene();
  // What the selecting commands changed is put back, so that the deletion alone shows.
  std::erase_if(selection, [&](Handle h) { return !after.items[h].alive; });
  // Handles of deleted items were dropped just above, so a selection of mid and rig comes back as
  // rig alone once mid is deleted.
  after.selection = selection;
  return after;
}

} // namespace

TEST(StandinScene, IdsFollowFromWhereItemsStand) {
  Scene s = testkit::smallScene();
  const Handle other = s.objects[1];
  s.addBone(other, "Second");
  struct Case {
    Handle h;
    ItemId id;
  };
  // The top digit tells the kind of item and the low bits its place in the list. A bone has its
  // own index from bit 16 up and its object's index below: bone 1 of object 1 is 0x40000000 +
  // 0x10000 + 1 = 0x40010001.
  const Case cases[] = {
      {s.objects[0], 0x10000000},
      {s.objects[1], 0x10000001},
      {s.objects[2], 0x10000002},
      {s.lights[0], 0x20000000},
      {s.cameras[0], 0x30000000},
      {s.items[s.objects[0]].bones[0], 0x40000000},
      {s.items[s.objects[0]].bones[2], 0x40020000},
      {s.items[other].bones[1], 0x40010001},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(s.idOf(c.h), c.id) << s.items[c.h].name;
    EXPECT_EQ(s.find(c.id), c.h) << testkit::hex(c.id);
  }
  // Mostly places one past the end: a fourth object, a second light, a fourth bone of object 0, a
  // bone of a fourth object. 0x40020001 asks for a third bone of object 1, which has two, although
  // object 0 has a third.
  for (ItemId unknown : {0x00000000u, 0x10000003u, 0x20000001u, 0x40030000u, 0x40000003u,
                         0xC0000000u, 0x40000000u | 0x00020000u | 0x1u, 0x50000000u, 0x60000000u})
    EXPECT_EQ(s.find(unknown), kNoItem) << testkit::hex(unknown);
  EXPECT_EQ(s.idOf(kNoItem), 0u);
}

// Handles stay fixed while IDs move. With mid (index 1) gone, tip drops from 0x40020000 to
// 0x40010000 and extra from 0x40030000 to 0x40020000, which leaves the old last ID unused.
TEST(StandinScene, DeletingABoneRenumbersTheBonesAfterIt) {
  Scene s = testkit::smallScene();
  const Handle rig = s.objects[0];
  const Handle root = s.items[rig].bones[0], mid = s.items[rig].bones[1],
               tip = s.items[rig].bones[2];
  const Handle extra = s.addBone(rig, "Extra");
  s.items[extra].parent = tip;
  const Handle otherBone = s.items[s.objects[1]].bones[0];

  s = deletedThroughHost(std::move(s), {mid});

  EXPECT_FALSE(s.items[mid].alive);
  EXPECT_EQ(s.idOf(mid), 0u);
  EXPECT_EQ(s.idOf(root), 0x40000000u);
  EXPECT_EQ(s.idOf(tip), 0x40010000u);
  EXPECT_EQ(s.idOf(extra), 0x40020000u);
  EXPECT_EQ(s.find(0x40030000u), kNoItem);
  EXPECT_EQ(s.find(0x40010000u), tip);
  EXPECT_EQ(s.idOf(otherBone), 0x40000001u); // other objects keep their IDs
  // Links are held by handle, so they survive the renumbering.
  EXPECT_EQ(s.items[extra].parent, tip);
  // tip now hangs from root, the parent of the deleted mid.
  EXPECT_EQ(s.items[tip].parent, root);
}

TEST(StandinScene, RemovingDeadBonesRenumbersTheRestInOrder) {
  // Dead bones stay listed, with their index fields, until taken out all at once.
  const std::vector<std::vector<int>> cases = {{}, {0}, {5}, {2, 3}, {0, 5}, {1, 2, 4}};
  for (const std::vector<int> &dead : cases) {
    Scene s;
    const Handle o = s.addObject("O");
    std::vector<Handle> bones;
    for (int i = 0; i < 6; ++i)
      bones.push_back(s.addBone(o, "b" + std::to_string(i)));
    for (int d : dead)
      s.markBoneDead(bones[static_cast<std::size_t>(d)]);
    EXPECT_EQ(s.items[o].bones, bones);
    s.removeDeadBones(o);
    std::vector<Handle> live;
    for (Handle b : bones)
      if (s.items[b].alive)
        live.push_back(b);
    EXPECT_EQ(s.items[o].bones, live);
    EXPECT_EQ(s.boneCount(o), live.size());
    for (std::size_t i = 0; i < live.size(); ++i) {
      EXPECT_EQ(s.items[live[i]].index, static_cast<std::int32_t>(i));
      const ItemId id = 0x40000000u | static_cast<ItemId>(i) << 16;
      EXPECT_EQ(s.idOf(live[i]), id);
      EXPECT_EQ(s.find(id), live[i]);
    }
    EXPECT_EQ(s.find(0x40000000u | static_cast<ItemId>(live.size()) << 16), kNoItem);
    for (int d : dead)
      EXPECT_EQ(s.idOf(bones[static_cast<std::size_t>(d)]), 0u);
  }
}

TEST(StandinScene, PlusZPointsAlongHeadingAndPitch) {
  const Vec3 angles[] = {{0, 0, 0},      {90, 0, 0},   {0, 30, 0},    {-45, -20, 10},
                         {170, 80, -60}, {33, -90, 0}, {250, 45, 135}};
  for (const Vec3 &a : angles) {
    double m[3][3];
    rotationMatrix(a, m);
    const double h = a.x * std::numbers::pi / 180, p = a.y * std::numbers::pi / 180;
    // The third column of the matrix is where +z ends up. Heading 90 gives (1, 0, 0), and pitch 30
    // gives (0, -0.5, 0.866): a positive pitch points down.
    expectNear({m[0][2], m[1][2], m[2][2]},
               {std::sin(h) * std::cos(p), -std::sin(p), std::cos(h) * std::cos(p)});
    // And the decomposition gives a rotation that is the same matrix.
    double back[3][3];
    // Compares matrices, not angles, because different angles can mean the same rotation: heading
    // 250 is the same turn as -110.
    rotationMatrix(decomposeRotation(m), back);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(back[i][j], m[i][j], 1e-9) << a.x << " " << a.y << " " << a.z;
  }
}

TEST(StandinScene, DecompositionGivesTheAnglesBackOutsideGimbalLock) {
  // Pitch stays strictly between -90 and 90 and the other two within 180 either way, where one set
  // of angles belongs to each rotation.
  const Vec3 angles[] = {{10, 20, 30}, {-120, -45, 170}, {0, 89, -5}};
  for (const Vec3 &a : angles) {
    double m[3][3];
    rotationMatrix(a, m);
    expectNear(decomposeRotation(m), a, 1e-9);
  }
  // Straight down or up: bank folds into heading.
  double m[3][3];
  // At pitch 90 heading and bank turn about the same axis, so just their difference is left: 30 -
  // 20 = 10. At -90 it is their sum, 30 + 20 = 50. The bank comes back as 0.
  rotationMatrix({30, 90, 20}, m);
  expectNear(decomposeRotation(m), {10, 90, 0}, 1e-6);
  rotationMatrix({30, -90, 20}, m);
  expectNear(decomposeRotation(m), {50, -90, 0}, 1e-6);
}

TEST(StandinScene, WorldIsParentTimesTranslationTimesRotation) {
  Scene s = testkit::smallScene();
  const Handle rig = s.objects[0];
  const Handle root = s.items[rig].bones[0], mid = s.items[rig].bones[1];
  s.items[root].rotation = {0, -90, 0}; // +z up
  // The object turned 90 degrees in heading maps +z to +x; the root then points up.
  expectNear(s.worldPosition(root), {1, 2, 3});
  // mid stands one unit along root's +z, which now points up, so y goes from 2 to 3. The object's
  // heading turns about the vertical and leaves that direction alone.
  expectNear(s.worldPosition(mid), {1, 3, 3});
  s.items[mid].restLength = 2;
  // The tip lies restLength along the bone's own +z: 3 + 2 = 5 in y.
  expectNear(s.tipWorldPosition(mid), {1, 5, 3});
  // A root bone stores no parent, yet it moves with its object; effectiveParent supplies that
  // object.
  EXPECT_EQ(s.effectiveParent(root), rig);
  EXPECT_EQ(s.effectiveParent(rig), kNoItem);
}

TEST(StandinScene, DeletedBonesHandTheirChildrenToTheirParentInPlace) {
  Scene s = testkit::smallScene();
  const Handle rig = s.objects[0];
  const Handle root = s.items[rig].bones[0], mid = s.items[rig].bones[1],
               tip = s.items[rig].bones[2];
  s.items[root].rotation = {10, 20, 30};
  s.items[mid].rotation = {-40, 15, 5};
  s.items[tip].rotation = {7, 8, 9};
  const Handle null = s.objects[2];
  // A null object and a light hang from bones too, so the test also covers children that are not
  // bones.
  s.items[null].parent = mid;
  s.items[null].position = {0.5, 0.25, 2};
  const Handle light = s.lights[0];
  s.items[light].parent = root;
  s.items[tip].goal = mid;
  s.items[root].goal = null;
  // The frames must be taken before the deletion, while the old parents still carry the children.
  const Frame tipWorld = s.world(tip), nullWorld = s.world(null), lightWorld = s.world(light);

  // Mid and Root both go: the orphans climb to the nearest surviving ancestor.
  s.selection = {mid, rig};
  // mid is given twice on purpose: selecting a bone again must not upset the deletion.
  s = deletedThroughHost(std::move(s), {mid, root, mid});

  EXPECT_EQ(s.items[tip].parent, kNoItem); // now a root bone of Rig
  EXPECT_EQ(s.effectiveParent(tip), rig);
  // With no bone left above them, children that are not bones get the object as their stored
  // parent, whereas tip stores none and reaches rig through effectiveParent.
  EXPECT_EQ(s.items[null].parent, rig);
  EXPECT_EQ(s.items[light].parent, rig);
  expectSameFrame(s.world(tip), tipWorld);
  expectSameFrame(s.world(null), nullWorld);
  expectSameFrame(s.world(light), lightWorld);
  // A goal that pointed to a deleted bone is cleared, not passed on to another item.
  EXPECT_EQ(s.items[tip].goal, kNoItem);
  EXPECT_EQ(s.items[root].goal, null); // a deleted bone's own fields do not matter
  EXPECT_EQ(s.idOf(tip), 0x40000000u);
  EXPECT_EQ(s.items[rig].bones.size(), 1u);
  EXPECT_EQ(s.selection, std::vector<Handle>{rig});
}

TEST(StandinScene, SetParentKeepingWorldKeepsPositionAndRotation) {
  Scene s = testkit::smallScene();
  const Handle rig = s.objects[0];
  const Handle mid = s.items[rig].bones[1], tip = s.items[rig].bones[2];
  s.items[mid].rotation = {25, -35, 45};
  s.items[tip].rotation = {-5, 60, 0};
  const Handle null = s.objects[2];
  const Frame before = s.world(null);
  // The null's own position and rotation have to be worked out anew against tip, whose chain is
  // turned at two bones, for the world frame to stay the same.
  s.setParentKeepingWorld(null, tip);
  EXPECT_EQ(s.items[null].parent, tip);
  expectSameFrame(s.world(null), before);

  const Frame tipBefore = s.world(tip);
  s.setParentKeepingWorld(tip, rig); // a bone given its object: none
  EXPECT_EQ(s.items[tip].parent, kNoItem);
  expectSameFrame(s.world(tip), tipBefore);
  // The null still hangs from tip, so it stays put just when tip's world frame was kept as well.
  expectSameFrame(s.world(null), before);
}

TEST(StandinScene, FourCharacterCodes) {
  // The first character goes into the highest byte: B is 0x42, so the code starts with 0x42.
  EXPECT_EQ(fourCC("BONE"), 0x424F4E45u);
  EXPECT_EQ(fourCC("BNWT"), 0x424E5754u);
  EXPECT_EQ(fourCCText(0x50415254u), "PART");
  EXPECT_EQ(fourCC("AB"), 0x41422020u); // short codes are padded with blanks
}

TEST(StandinScene, AnObjectHoldsAtMost16384Bones) {
  Scene s;
  const Handle o = s.addObject("Full");
  for (int i = 0; i < kMaxBonesPerObject; ++i)
    s.addBone(o, "b");
  // The last index is 16383, or 0x3FFF, and 0x40000000 + 0x3FFF0000 = 0x7FFF0000. Index 0x4000
  // shifted by 16 would run into the bits that mark a bone, so the next addBone must throw.
  EXPECT_EQ(s.idOf(s.items[o].bones.back()), 0x7FFF0000u);
  EXPECT_EQ(s.find(0x7FFF0000u), s.items[o].bones.back());
  EXPECT_THROW(s.addBone(o, "one too many"), SceneLimitError);
}
