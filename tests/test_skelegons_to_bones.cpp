// The host's own skelegon conversion: which polygons become bones, in which order, with
// which parents, and where the bones end up in the world.
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/basics.h"
#include "tests/support/paths.h"

namespace {

using standin::Handle;
using standin::Item;
using standin::kNoItem;
using standin::Mesh;
using standin::Scene;
using standin::Vec3;

using testkit::expectNear;
using testkit::kBnwt;
using testkit::kBone;
using testkit::kFace;
using testkit::kPart;

struct Skel {
  std::uint32_t base, tip;
  std::string name;
};

// A mesh whose polygons are the given skelegons, named by PART.
Mesh skeleton(std::vector<std::array<float, 3>> points, const std::vector<Skel> &skels) {
  Mesh m;
  m.points = std::move(points);
  for (const Skel &s : skels)
    m.polygons.push_back({kBone, {s.base, s.tip}, {{kPart, s.name}}});
  return m;
}

std::vector<std::array<float, 3>> row(int n) {
  std::vector<std::array<float, 3>> p;
  for (int i = 0; i < n; ++i)
    p.push_back({static_cast<float>(i), static_cast<float>(i % 3), static_cast<float>(i * i % 5)});
  return p;
}

// Names of the object's bones in index order, each with its parent's name ("-" for none).
std::vector<std::string> bonesAndParents(const Scene &s, Handle object) {
  std::vector<std::string> out;
  for (Handle b : s.items[object].bones) {
    const Item &bone = s.items[b];
    out.push_back(bone.name + "<" + (bone.parent == kNoItem ? "-" : s.items[bone.parent].name));
  }
  return out;
}

std::vector<std::string> convert(const Mesh &mesh) {
  Scene s;
  const Handle o = s.addObject("O", mesh);
  standin::skelegonsToBones(s, o);
  return bonesAndParents(s, o);
}

TEST(SkelegonsToBones, ParentsComeFirstDepthFirstInScanOrder) {
  // Scan A, B, C, D; C starts at A's tip, B at C's tip, D touches none of them.
  EXPECT_EQ(convert(skeleton(row(6), {{0, 1, "A"}, {2, 3, "B"}, {1, 2, "C"}, {4, 5, "D"}})),
            (std::vector<std::string>{"A<-", "C<A", "B<C", "D<-"}));
  // Several children of one tip: each child in scan order, followed by its own descendants.
  EXPECT_EQ(convert(skeleton(row(8), {{1, 2, "c1"},
                                      {0, 1, "root"},
                                      {2, 3, "g1"},
                                      {1, 4, "c2"},
                                      {4, 5, "g2"},
                                      {1, 6, "c3"},
                                      {3, 7, "gg1"}})),
            (std::vector<std::string>{"root<-", "c1<root", "g1<c1", "gg1<g1", "c2<root", "g2<c2",
                                      "c3<root"}));
}

TEST(SkelegonsToBones, TheLastSkelegonEndingAtABasePointIsTheParent) {
  // E1 and E2 both end at point 2; S starts there. Points 3 and 4 sit where point 2 does
  // but are other points, so T (starting at 3) has no parent.
  std::vector<std::array<float, 3>> points = {
      {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {0, 2, 0}};
  EXPECT_EQ(convert(skeleton(points, {{0, 2, "E1"}, {1, 2, "E2"}, {2, 4, "S"}, {3, 4, "T"}})),
            (std::vector<std::string>{"E1<-", "E2<-", "S<E2", "T<-"}));
}

TEST(SkelegonsToBones, OnlyTwoPointBonePolygonsAreSkelegons) {
  Mesh m;
  m.points = row(5);
  m.polygons = {
      {kBone, {0}, {{kPart, "one point"}}},
      {kFace, {0, 1}, {{kPart, "a face"}}},
      {kBone, {0, 1}, {{kPart, "Thigh"}, {kBnwt, "ThighMap"}}},
      {kBone, {1, 2, 3}, {{kPart, "three points"}}},
      {kBone, {1, 2}, {}},
      {kBone, {2, 3}, {{kBnwt, ""}}},
      {kFace, {0, 1, 2, 3}, {}},
  };
  Scene s;
  const Handle o = s.addObject("O", m);
  standin::skelegonsToBones(s, o);
  EXPECT_EQ(bonesAndParents(s, o), (std::vector<std::string>{"Thigh<-", "<Thigh", "<"}));
  const Item &thigh = s.items[s.items[o].bones[0]];
  EXPECT_EQ(thigh.weightMap, std::optional<std::string>("ThighMap"));
  EXPECT_TRUE(thigh.active);
  EXPECT_FALSE(s.items[s.items[o].bones[1]].weightMap.has_value());
  EXPECT_EQ(s.items[s.items[o].bones[2]].weightMap, std::optional<std::string>(""));
}

TEST(SkelegonsToBones, LoopsComeLastEachBrokenAtItsFirstMember) {
  // L1 and L2 form a loop with H hanging on it; R is an ordinary root; S is its own parent.
  EXPECT_EQ(convert(skeleton(row(9),
                             {{5, 6, "L1"}, {0, 1, "R"}, {6, 5, "L2"}, {5, 7, "H"}, {8, 8, "S"}})),
            (std::vector<std::string>{"R<-", "L1<-", "L2<L1", "H<L2", "S<-"}));
  // The first unplaced entry (H) hangs on the loop; the loop breaks at M2, its member first
  // in scan order, and H follows below M1.
  EXPECT_EQ(convert(skeleton(row(13), {{11, 12, "H"}, {11, 10, "M2"}, {10, 11, "M1"}})),
            (std::vector<std::string>{"M2<-", "M1<M2", "H<M1"}));
}

TEST(SkelegonsToBones, BonesSitOnTheirSkelegonsInTheWorld) {
  // A chain turning every way, vertical segments included, and a branch; the object
  // itself moved and turned so that the object's frame matters.
  const std::vector<std::array<float, 3>> points = {
      {0, 1, 0},   {0, 2, 0},      {0, 2, 1},     {0.5f, 2, 1}, {0.5f, 1.25f, 1},  {0.3f, 1, -0.7f},
      {-1, 1, -1}, {-1, 0.2f, -2}, {-1.5f, 3, 2}, {0, 2.5f, 0}, {0.1f, 2.5f, 0.1f}};
  const std::vector<Skel> skels = {{0, 1, "Spine"}, {1, 2, "Fwd"},  {2, 3, "Side"}, {3, 4, "Down"},
                                   {4, 5, "Back"},  {5, 6, "Diag"}, {6, 7, "Drop"}, {7, 8, "Climb"},
                                   {1, 9, "Up"},    {9, 10, "Tiny"}};
  for (const bool movedObject : {false, true}) {
    SCOPED_TRACE(movedObject ? "object moved and turned" : "object at the origin");
    Scene s;
    const Handle parent = s.addObject("Parent");
    const Handle o = s.addObject("O", skeleton(points, skels));
    if (movedObject) {
      s.items[parent].position = {2, -1, 3};
      s.items[parent].rotation = {30, -20, 10};
      s.items[o].parent = parent;
      s.items[o].position = {0.5, 0.25, -4};
      s.items[o].rotation = {-75, 40, 130};
    }
    standin::skelegonsToBones(s, o);
    ASSERT_EQ(s.items[o].bones.size(), skels.size());
    for (std::size_t k = 0; k < skels.size(); ++k) {
      const Handle b = s.items[o].bones[k];
      const Item &bone = s.items[b];
      const std::array<float, 3> &base = points[skels[k].base], &tip = points[skels[k].tip];
      expectNear(s.worldPosition(b), testkit::inFrame(s.world(o), base), 1e-6, bone.name + " base");
      expectNear(s.tipWorldPosition(b), testkit::inFrame(s.world(o), tip), 1e-6,
                 bone.name + " tip");
      const double ex = double{tip[0]} - double{base[0]}, ey = double{tip[1]} - double{base[1]},
                   ez = double{tip[2]} - double{base[2]};
      EXPECT_EQ(bone.restLength, std::sqrt((ex * ex + ey * ey) + ez * ez)) << bone.name;
      EXPECT_EQ(bone.restPosition.x, bone.position.x);
      EXPECT_EQ(bone.restPosition.y, bone.position.y);
      EXPECT_EQ(bone.restPosition.z, bone.position.z);
      EXPECT_EQ(bone.restRotation.x, bone.rotation.x);
      EXPECT_EQ(bone.restRotation.y, bone.rotation.y);
      EXPECT_EQ(bone.restRotation.z, bone.rotation.z);
      // Bank 0 in the object's frame: the bone's x axis stays level there.
      const standin::Frame wo = s.world(o), wb = s.world(b);
      double xAxisInObject[3];
      for (int i = 0; i < 3; ++i)
        xAxisInObject[i] =
            wo.rot[0][i] * wb.rot[0][0] + wo.rot[1][i] * wb.rot[1][0] + wo.rot[2][i] * wb.rot[2][0];
      EXPECT_NEAR(xAxisInObject[1], 0.0, 1e-9) << bone.name;
    }
  }
}

TEST(SkelegonsToBones, RootPoseFollowsTheDirection) {
  struct Case {
    std::array<float, 3> tip;
    double heading, pitch;
  } cases[] = {
      {{0, 0, 2}, 0, 0},   {{3, 0, 0}, 90, 0},   {{0, 0, -1}, 180, 0}, {{0, 1, 0}, 0, -90},
      {{0, -1, 0}, 0, 90}, {{1, 1, 0}, 90, -45}, {{-1, 0, 0}, -90, 0},
  };
  for (const Case &c : cases) {
    Scene s;
    const Handle o = s.addObject("O", skeleton({{0, 0, 0}, c.tip}, {{0, 1, "B"}}));
    standin::skelegonsToBones(s, o);
    const Item &b = s.items[s.items[o].bones[0]];
    EXPECT_NEAR(b.rotation.x, c.heading, 1e-12) << c.tip[0] << " " << c.tip[1] << " " << c.tip[2];
    EXPECT_NEAR(b.rotation.y, c.pitch, 1e-12) << c.tip[0] << " " << c.tip[1] << " " << c.tip[2];
    EXPECT_EQ(b.rotation.z, 0.0);
    EXPECT_EQ(b.parent, kNoItem);
  }
}

TEST(SkelegonsToBones, DegenerateSkelegonsGetNoRotation) {
  const float inf = std::numeric_limits<float>::infinity();
  Scene s;
  const Handle o = s.addObject("O", skeleton({{1, 2, 3}, {1, 2, 3}, {0, 0, 0}, {inf, 0, 0}},
                                             {{0, 1, "Zero"}, {2, 3, "Far"}}));
  standin::skelegonsToBones(s, o);
  ASSERT_EQ(s.items[o].bones.size(), 2u);
  const Item &zero = s.items[s.items[o].bones[0]];
  EXPECT_EQ(zero.restLength, 0.0);
  EXPECT_EQ(zero.position.x, 1.0);
  EXPECT_EQ(zero.rotation.x, 0.0);
  EXPECT_EQ(zero.rotation.y, 0.0);
  EXPECT_EQ(zero.rotation.z, 0.0);
  const Item &far = s.items[s.items[o].bones[1]];
  EXPECT_EQ(far.rotation.x, 0.0);
  EXPECT_EQ(far.rotation.y, 0.0);
}

TEST(SkelegonsToBones, AppendsToExistingBonesAndLeavesNullsAlone) {
  Scene s;
  const Handle o = s.addObject("O", skeleton(row(3), {{0, 1, "A"}, {1, 2, "B"}}));
  s.addBone(o, "Old0");
  s.addBone(o, "Old1");
  standin::skelegonsToBones(s, o);
  EXPECT_EQ(bonesAndParents(s, o), (std::vector<std::string>{"Old0<-", "Old1<-", "A<-", "B<A"}));
  EXPECT_EQ(s.items[s.items[o].bones[3]].index, 3);

  const Handle null = s.addObject("Null");
  standin::skelegonsToBones(s, null);
  EXPECT_TRUE(s.items[null].bones.empty());
}

TEST(SkelegonsToBones, LongChainStopsAtTheBoneLimit) {
  // A zigzag chain longer than an object may hold; converted without recursion.
  const int n = standin::kMaxBonesPerObject + 100;
  std::vector<std::array<float, 3>> points;
  std::vector<Skel> skels;
  for (int i = 0; i <= n; ++i)
    points.push_back({static_cast<float>(i % 2) * 0.25f, static_cast<float>(i) * 0.01f,
                      static_cast<float>(i % 3) * 0.1f});
  // Scanned from the tip end, so that every parent comes after its child in scan order.
  for (int i = n - 1; i >= 0; --i)
    skels.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(i + 1), ""});
  Scene s;
  const Handle o = s.addObject("O", skeleton(points, skels));
  s.addBone(o, "Existing");
  standin::skelegonsToBones(s, o);
  const std::vector<Handle> &bones = s.items[o].bones;
  ASSERT_EQ(bones.size(), static_cast<std::size_t>(standin::kMaxBonesPerObject));
  EXPECT_EQ(s.items[bones[1]].parent, kNoItem);
  EXPECT_EQ(s.items[bones[2]].parent, bones[1]);
  const Handle last = bones.back();
  EXPECT_EQ(s.items[last].parent, bones[bones.size() - 2]);
  const int lastTip = standin::kMaxBonesPerObject - 1; // bone k (from 1) ends at point k
  expectNear(s.tipWorldPosition(last), {points[lastTip][0], points[lastTip][1], points[lastTip][2]},
             1e-6, "last tip");
}

} // namespace

namespace {

// The shipped skelegon character, converted, is the shipped bone character: same names and
// parents, bases and tips in the same places (the examples give six decimals).
TEST(SkelegonsToBones, ShippedCharactersAgree) {
  Scene skelegons = standin::loadSceneFile(testkit::examplePath("character_skelegons.json"));
  const Scene bones = standin::loadSceneFile(testkit::examplePath("character.json"));
  const Handle o = skelegons.objects[0], ob = bones.objects[0];
  standin::skelegonsToBones(skelegons, o);
  ASSERT_EQ(bonesAndParents(skelegons, o), bonesAndParents(bones, ob));
  for (std::size_t k = 0; k < bones.items[ob].bones.size(); ++k) {
    const Handle a = skelegons.items[o].bones[k], b = bones.items[ob].bones[k];
    const std::string &name = bones.items[b].name;
    expectNear(skelegons.worldPosition(a), bones.worldPosition(b), 1e-5, name + " base");
    expectNear(skelegons.tipWorldPosition(a), bones.tipWorldPosition(b), 1e-5, name + " tip");
    EXPECT_EQ(skelegons.items[a].weightMap.has_value(), true) << name;
  }
}

} // namespace
