// The stand-in's service records, used from inside a real activation of the fixture
// module, as the plug-in uses them.
#include <algorithm>
#include <cstring>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/delete_bones_oracle.h"
#include "tests/support/standin_fixture.h"

using namespace standin;
using testkit::faults;
using testkit::hasFault;
using testkit::PluginView;

namespace {

// Runs short plug-in bodies inside activations of the fixture module and checks what the host's
// records answer, log and refuse. A test builds a Host from a scene, hands fixture.run a body that
// works through a PluginView, then reads the RunResult and the host's scene. Expected IDs are
// spelled out from the scene's order: 0x40020001 would be the bone at index 2 of object 1, so
// adding or deleting items shifts what an ID names. The last three tests drive long command
// sequences and compare the host with a scene worked out separately.
class StandinServices : public testkit::FixtureModuleTest {};

// Object "Leg" with a mesh of four points, a face and two skelegons, after smallScene's items.
Scene meshScene() {
  // The order of points and polygons here fixes the IDs the mesh tests expect, each being index
  // plus one: the face is polygon 1, Thigh 2 and Shin_G 3, and the point at height 2 is point 3.
  // Shin_G is left without a BNWT tag so that a lookup of an absent tag can be tried.
  Scene s = testkit::smallScene();
  Mesh m;
  m.points = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0.5f}, {1, 0, 0}};
  Polygon face;
  face.type = fourCC("FACE");
  face.points = {0, 1, 3};
  face.tags[fourCC("SURF")] = "Skin";
  Polygon thigh;
  thigh.type = fourCC("BONE");
  thigh.points = {0, 1};
  thigh.tags[fourCC("PART")] = "Thigh";
  thigh.tags[fourCC("BNWT")] = "ThighWeight";
  Polygon shin;
  shin.type = fourCC("BONE");
  shin.points = {1, 2};
  shin.tags[fourCC("PART")] = "Shin_G";
  m.polygons = {face, thigh, shin};
  s.addObject("Leg", m); // 10000003
  return s;
}

} // namespace

TEST_F(StandinServices, GlobalFuncGivesTheFourRecordsByName) {
  Host host(testkit::smallScene());
  RunSetup setup;
  setup.withheldServices = {LWOBJECTINFO_GLOBAL};
  setup.classVersion = 7;
  PluginView seen;
  // Starts as a non-null value, so the later check for null proves that the lookup itself returned
  // null and not that the body was skipped.
  void *other = reinterpret_cast<void *>(1), *itemAgain = nullptr;
  const RunResult r = fixture.run(
      host,
      [&](PluginView &v) {
        // Copies the view's pointers for checks after the run. They point at records of the host,
        // which is still in scope then.
        seen = v;
        other = v.global("LW Item Info 2", 0);
        itemAgain = v.global(LWITEMINFO_GLOBAL, 0);
        v.result = 5;
      },
      setup);
  EXPECT_EQ(r.result, 5);
  EXPECT_EQ(seen.version, 7);
  EXPECT_NE(seen.item, nullptr);
  EXPECT_EQ(seen.object, nullptr); // withheld
  EXPECT_NE(seen.iface, nullptr);
  EXPECT_NE(seen.panel, nullptr);
  EXPECT_EQ(other, nullptr);
  EXPECT_EQ(itemAgain, seen.item);
  EXPECT_EQ(seen.iface->curTime, 0.0);
  // The first four entries are the lookups made before the body runs, the last two the body's own.
  // A withheld or unknown service is logged like any other, and neither counts as a fault.
  const std::vector<std::string> expected = {
      "GlobalFunc(\"LW Item Info 3\", 0)",      "GlobalFunc(\"LW Object Info 4\", 0)",
      "GlobalFunc(\"LW Interface Info 3\", 0)", "GlobalFunc(\"LWPanelServices\", 0)",
      "GlobalFunc(\"LW Item Info 2\", 0)",      "GlobalFunc(\"LW Item Info 3\", 0)"};
  EXPECT_EQ(r.callLog, expected);
  EXPECT_TRUE(r.faults.empty()) << faults(r);
}

TEST_F(StandinServices, FirstAndNextWalkInHostOrder) {
  Host host(testkit::smallScene());
  std::vector<LWItemID> objects, bones, otherBones, lights, cameras, none;
  // Follows the host's chain from first to next until an ID of 0 ends it. An empty list gives 0 at
  // once and so an empty vector.
  auto walk = [](LWItemInfo *info, std::int32_t type, LWItemID parent) {
    std::vector<LWItemID> ids;
    for (LWItemID id = info->first(type, parent); id != 0; id = info->next(id))
      ids.push_back(id);
    return ids;
  };
  const RunResult r = fixture.run(host, [&](PluginView &v) {
    objects = walk(v.item, LWI_OBJECT, 0);
    bones = walk(v.item, LWI_BONE, 0x10000000);
    otherBones = walk(v.item, LWI_BONE, 0x10000001);
    lights = walk(v.item, LWI_LIGHT, 0);
    cameras = walk(v.item, LWI_CAMERA, 0);
    // Queries that have no answer: bones without an object, of a null without bones or of another
    // bone, objects and lights under a parent, and two type numbers that name no item type. The
    // parent of any query that does return an item lands in none, even when that parent is 0, so
    // the vector must stay empty.
    for (auto [type, parent] :
         std::vector<std::pair<std::int32_t, LWItemID>>{{LWI_BONE, 0},
                                                        {LWI_BONE, 0x10000002},
                                                        {LWI_BONE, 0x40000000},
                                                        {LWI_OBJECT, 0x10000000},
                                                        {LWI_LIGHT, 0x10000000},
                                                        {4, 0},
                                                        {-1, 0}})
      if (v.item->first(type, parent) != 0)
        none.push_back(parent);
    EXPECT_EQ(v.item->next(0x10000009), 0u);
  });
  EXPECT_EQ(objects, (std::vector<LWItemID>{0x10000000, 0x10000001, 0x10000002}));
  EXPECT_EQ(bones, (std::vector<LWItemID>{0x40000000, 0x40010000, 0x40020000}));
  EXPECT_EQ(otherBones, (std::vector<LWItemID>{0x40000001}));
  EXPECT_EQ(lights, (std::vector<LWItemID>{0x20000000}));
  EXPECT_EQ(cameras, (std::vector<LWItemID>{0x30000000}));
  EXPECT_TRUE(none.empty());
  // Entries 0 to 3 are the four service lookups, so the first call of the body is entry 4. IDs are
  // logged in hex without a prefix.
  EXPECT_EQ(r.callLog[4], "LWItemInfo.first(0, 0)");
  EXPECT_EQ(r.callLog[5], "LWItemInfo.next(10000000)");
  EXPECT_TRUE(r.faults.empty()) << faults(r);
}

TEST_F(StandinServices, ItemQueriesFollowTheCommands) {
  Host host(testkit::smallScene());
  const RunResult r = fixture.run(host, [&](PluginView &v) {
    LWItemInfo &i = *v.item;
    EXPECT_EQ(i.parent(0x40000000), 0x10000000u); // a root bone gives its object
    EXPECT_EQ(i.parent(0x40020000), 0x40010000u);
    EXPECT_EQ(i.parent(0x10000000), 0u);
    EXPECT_EQ(i.parent(0x10000009), 0u);
    EXPECT_EQ(i.type(0x10000002), LWI_OBJECT);
    EXPECT_EQ(i.type(0x20000000), LWI_LIGHT);
    EXPECT_EQ(i.type(0x30000000), LWI_CAMERA);
    EXPECT_EQ(i.type(0x40010000), LWI_BONE);
    EXPECT_EQ(i.type(0x40030000), -1);
    EXPECT_EQ(i.name(0x40030000), nullptr);

    // The text stays put while other items come and go, until the item is renamed.
    const char *mid = i.name(0x40010000);
    ASSERT_NE(mid, nullptr);
    EXPECT_STREQ(mid, "Mid");
    // Fifty new items make it likely that the scene's item storage moves, which would change the
    // pointer if the record handed out text stored inside it.
    for (int n = 0; n < 50; ++n)
      v.evaluate("AddNull n");
    EXPECT_EQ(i.name(0x40010000), mid);
    EXPECT_STREQ(mid, "Mid");
    v.evaluate("SelectItem 40010000");
    v.evaluate("Rename Knee");
    EXPECT_STREQ(i.name(0x40010000), "Knee");

    // Filled with 9 so that a call which leaves the array untouched fails the checks. Further
    // down, the unsupported parameter and the unknown bone must overwrite the previous position
    // with zeros.
    double out[3] = {9, 9, 9};
    i.param(0x40020000, LWIP_W_POSITION, 0.0, out);
    // Rig at (1, 2, 3) turned 90 degrees: its +z is world +x.
    EXPECT_NEAR(out[0], 3.0, 1e-12);
    EXPECT_NEAR(out[1], 2.0, 1e-12);
    EXPECT_NEAR(out[2], 3.0, 1e-12);
    // Moves Mid, still selected since the rename, and with it its child Tip. Tip's place in Rig's
    // frame goes from (0, 0, 2) to (0, 1, 1), so in the world x drops from 3 to 2 and y rises from
    // 2 to 3.
    v.evaluate("Position 0 1 0");
    i.param(0x40020000, LWIP_W_POSITION, 0.0, out);
    EXPECT_NEAR(out[0], 2.0, 1e-12);
    EXPECT_NEAR(out[1], 3.0, 1e-12);
    i.param(0x40020000, 1, 0.0, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0);
    i.param(0x40090000, LWIP_W_POSITION, 0.0, out);
    EXPECT_EQ(out[0] + out[1] + out[2], 0.0);
  });
  EXPECT_TRUE(std::find(r.callLog.begin(), r.callLog.end(), "LWItemInfo.param(40020000, 8, 0)") !=
              r.callLog.end());
  EXPECT_TRUE(r.faults.empty()) << faults(r);
}

// selItems is a snapshot of the lookup that gave the record; itemFlags reads the live state.
TEST_F(StandinServices, SelItemsShowsTheLookupsSelectionAndItemFlagsFollowIt) {
  Scene scene = testkit::smallScene();
  scene.selection = {scene.objects[1], scene.objects[0]};
  Host host(std::move(scene));
  // Reads up to the ending 0, so the array must have one even when nothing is selected.
  auto selection = [](const LWInterfaceInfo *iface) {
    std::vector<LWItemID> ids;
    for (const LWItemID *p = iface->selItems; *p != 0; ++p)
      ids.push_back(*p);
    return ids;
  };
  const RunResult r = fixture.run(host, [&](PluginView &v) {
    LWInterfaceInfo &in = *v.iface;
    // Makes a new lookup, which is what refreshes selItems. The body compares this with the record
    // it was given at the start.
    auto now = [&v] {
      return static_cast<const LWInterfaceInfo *>(v.global(LWINTERFACEINFO_GLOBAL, 0));
    };
    EXPECT_EQ(selection(&in), (std::vector<LWItemID>{0x10000001, 0x10000000}));
    EXPECT_EQ(in.itemFlags(0x10000001) & LWITEMF_SELECTED, LWITEMF_SELECTED);
    EXPECT_EQ(in.itemFlags(0x10000002) & LWITEMF_SELECTED, 0u);
    const LWItemID *before = in.selItems;
    v.evaluate("SelectItem 40010000");
    v.evaluate("AddToSelection 20000000");
    // Adds a bone that is selected already. The next lookup must list it once, in its first place,
    // ahead of the light.
    v.evaluate("AddToSelection 40010000");
    // Until the next lookup the record shows the selection of the last one.
    EXPECT_EQ(in.selItems, before);
    EXPECT_EQ(selection(&in), (std::vector<LWItemID>{0x10000001, 0x10000000}));
    EXPECT_EQ(in.itemFlags(0x10000001), 0u);
    EXPECT_EQ(selection(now()), (std::vector<LWItemID>{0x40010000, 0x20000000}));
    // The older array stays readable, holding the older selection.
    EXPECT_EQ(before[0], 0x10000001u);
    EXPECT_EQ(before[1], 0x10000000u);
    EXPECT_EQ(before[2], 0u);
    EXPECT_EQ(in.itemFlags(0x40010000), LWITEMF_SELECTED);
    EXPECT_EQ(in.itemFlags(0x10000000), 0u);
    EXPECT_EQ(in.itemFlags(0x10000009), 0u);
    // A goal bone just added is the only selected bone of its object.
    v.evaluate("AddChildBone MidGoalBone");
    // Finds the new bone as a plug-in would, by walking the object's bones and stopping at the
    // first selected one. The three older bones come first in the walk, so the search gives
    // 40030000 only if adding the bone also dropped the earlier selection.
    LWItemID firstSelected = 0;
    for (LWItemID b = v.item->first(LWI_BONE, 0x10000000); b != 0; b = v.item->next(b))
      if (in.itemFlags(b) & LWITEMF_SELECTED) {
        firstSelected = b;
        break;
      }
    EXPECT_EQ(firstSelected, 0x40030000u);
    // Many objects: selItems grows and stays ended by 0.
    for (int n = 0; n < 300; ++n)
      v.evaluate("AddNull n");
    v.evaluate("SelectItem 10000000");
    for (int n = 0; n < 300; ++n)
      v.evaluate(("AddToSelection " + testkit::hex(0x10000003u + n)).c_str());
    const std::vector<LWItemID> many = selection(now());
    // Object 10000000 plus the 300 added ones make 301 entries. The last ID is 0x10000003 + 299,
    // which is 0x1000012E.
    ASSERT_EQ(many.size(), 301u);
    EXPECT_EQ(many[300], 0x1000012Eu);
    v.evaluate("AutoConfirm 1");
    v.evaluate("SelectItem 40010000");
    v.evaluate("ClearSelected");
    EXPECT_TRUE(selection(now()).empty());
    EXPECT_EQ(in.itemFlags(0x40010000), 0u); // now Tip, not selected
  });
  EXPECT_TRUE(r.rejections.empty());
  EXPECT_TRUE(r.faults.empty()) << faults(r);
}

// The selection and Parent In Place are the host's during a run: the scene keeps the ones it
// started from until the run ends, then holds the run's; the next run starts from the
// scene's, changes made between runs included. The current item is the host's alone.
TEST_F(StandinServices, ARunWorksOnItsOwnSelectionAndGivesItBackAtTheEnd) {
  Scene scene = testkit::smallScene();
  scene.selection = {scene.objects[1], scene.objects[0]};
  Host host(std::move(scene));
  const Scene &s = host.scene();
  EXPECT_EQ(host.state().current, s.objects[0]); // the last selected
  // A copy, because s refers to the host's own scene and its selection changes when the run ends.
  const std::vector<Handle> started = s.selection;
  fixture.run(host, [&](PluginView &v) {
    v.evaluate("SelectItem 40010000");
    v.evaluate("ParentInPlace");
    EXPECT_EQ(host.state().selection, std::vector<Handle>{s.find(0x40010000u)});
    // The command toggles: the scene started with the option on, so the host's copy is now off
    // while the scene still says on.
    EXPECT_FALSE(host.state().parentInPlace);
    EXPECT_EQ(s.selection, started);
    EXPECT_TRUE(s.parentInPlace);
  });
  EXPECT_EQ(s.selection, std::vector<Handle>{s.find(0x40010000u)});
  EXPECT_FALSE(s.parentInPlace);
  EXPECT_EQ(host.state().current, s.find(0x40010000u));

  // Changes the scene between runs. A command given straight to the host must start from this
  // light and not from the bone the run left selected, and its effect must be in the scene as soon
  // as evaluate returns.
  host.scene().selection = {s.lights[0]};
  host.scene().parentInPlace = true;
  EXPECT_EQ(host.evaluate("AddToSelection 10000002"), 1);
  EXPECT_EQ(s.selection, (std::vector<Handle>{s.lights[0], s.objects[2]}));
  EXPECT_EQ(host.evaluate("ParentInPlace"), 1);
  EXPECT_FALSE(s.parentInPlace);
}

// The state a toggle changes is published: item flags (active, full-time IK), the bone
// record's flags (active), and Parent In Place in the interface record's general flags,
// which, as a data member, shows the option as it was at the lookup.
TEST_F(StandinServices, FlagsTellActiveFullTimeIKAndParentInPlace) {
  Scene scene = testkit::smallScene();
  // Gives each flag a bone of its own: Mid is inactive and Tip has full-time IK, while the root
  // bone keeps the defaults. A flag read from the wrong bone would then show.
  scene.items[static_cast<std::size_t>(scene.find(0x40010000u))].active = false;
  scene.items[static_cast<std::size_t>(scene.find(0x40020000u))].fullTimeIK = true;
  scene.parentInPlace = false;
  Host host(std::move(scene));
  const RunResult r = fixture.run(host, [&](PluginView &v) {
    EXPECT_EQ(v.item->flags(0x40000000), LWITEMF_ACTIVE);
    EXPECT_EQ(v.item->flags(0x40010000), 0u);
    EXPECT_EQ(v.item->flags(0x40020000), LWITEMF_ACTIVE | LWITEMF_FULLTIME_IK);
    EXPECT_EQ(v.item->flags(0x10000000), LWITEMF_ACTIVE);
    const auto *bones = static_cast<const LWBoneInfo *>(v.global(LWBONEINFO_GLOBAL, 0));
    ASSERT_NE(bones, nullptr);
    EXPECT_EQ(bones->flags(0x40000000), LWBONEF_ACTIVE);
    EXPECT_EQ(bones->flags(0x40010000), 0u);
    v.evaluate("SelectItem 40010000");
    // Both commands toggle the selected bone Mid, turning on two options that were off. The bone
    // record was fetched before this, so its answer below shows that flags is worked out at the
    // call.
    v.evaluate("BoneActive");
    v.evaluate("FullTimeIK");
    EXPECT_EQ(bones->flags(0x40010000), LWBONEF_ACTIVE); // read live
    EXPECT_EQ(v.item->flags(0x40010000), LWITEMF_ACTIVE | LWITEMF_FULLTIME_IK);
    // Asks on purpose about an object. The call gives 0 and adds the one fault compared after the
    // run.
    EXPECT_EQ(bones->flags(0x10000000), 0u); // not a bone: the plug-in's fault

    EXPECT_EQ(v.iface->generalFlags & LWGENF_PARENT_IN_PLACE, 0u);
    v.evaluate("ParentInPlace");
    EXPECT_EQ(v.iface->generalFlags & LWGENF_PARENT_IN_PLACE, 0u); // until the next lookup
    const auto *now = static_cast<const LWInterfaceInfo *>(v.global(LWINTERFACEINFO_GLOBAL, 0));
    EXPECT_EQ(now->generalFlags & LWGENF_PARENT_IN_PLACE, LWGENF_PARENT_IN_PLACE);
  });
  EXPECT_TRUE(host.scene().parentInPlace);
  EXPECT_TRUE(r.rejections.empty());
  EXPECT_EQ(r.faults, std::vector<std::string>{"LWBoneInfo.flags: 10000000 is not a bone"});

  // A host may give no bone record.
  RunSetup withheld;
  withheld.withheldServices = {LWBONEINFO_GLOBAL};
  // A non-null start value, so that the null below can only come from the lookup inside the body.
  const void *given = reinterpret_cast<void *>(1);
  fixture.run(
      host, [&](PluginView &v) { given = v.global(LWBONEINFO_GLOBAL, 0); }, withheld);
  EXPECT_EQ(given, nullptr);
}

TEST_F(StandinServices, EvaluateTakesTheDataMemberFirst) {
  Host host(testkit::smallScene());
  std::int32_t withRecord = -1, withData = -1;
  const RunResult r = fixture.run(host, [&](PluginView &v) {
    // Passing the record where its data member belongs is refused with 0 and the selection stays
    // as it was. The command text still enters the transcript, so the rejection carries index 0,
    // and a fault is recorded as well.
    withRecord = v.generic->evaluate(v.generic, "SelectItem 40000000");
    withData = v.generic->evaluate(v.generic->data, "SelectItem 40010000");
  });
  EXPECT_EQ(withRecord, 0);
  EXPECT_EQ(withData, 1);
  EXPECT_EQ(host.state().current, host.scene().find(0x40010000));
  EXPECT_EQ(r.transcript, (std::vector<std::string>{"SelectItem 40000000", "SelectItem 40010000"}));
  ASSERT_EQ(r.rejections.size(), 1u);
  EXPECT_EQ(r.rejections[0].index, 0u);
  ASSERT_EQ(r.faults.size(), 1u);
  EXPECT_NE(r.faults[0].find("the record itself"), std::string::npos) << r.faults[0];
  EXPECT_EQ(r.callLog.back(), "LWLayoutGeneric.evaluate(data, \"SelectItem 40010000\")");
  // The log tells the two calls apart by their first argument, record or data, so a wrong pointer
  // can be traced to its call.
  EXPECT_EQ(r.callLog[r.callLog.size() - 2],
            "LWLayoutGeneric.evaluate(record, \"SelectItem 40000000\")");
}

// The forms of "ClearSelected" and "CreateKey" each profile takes: an optional 0 to 3 after
// "ClearSelected" from 9.6; "CreateKey" with the time alone up to 2018, in either form in
// 2023, with the time, scope and channel mask alone in 2024 and 2025.
TEST_F(StandinServices, EachProfileTakesItsOwnFormsOfClearSelectedAndCreateKey) {
  struct Case {
    const char *profile;
    const char *command;
    bool done;
  };
  const Case cases[] = {
      {"7.5", "ClearSelected", true},        {"7.5", "ClearSelected 3", false},
      {"9.6", "ClearSelected 3", true},      {"2025", "ClearSelected 0", true},
      {"9.6", "ClearSelected 4", false},     {"2015", "ClearSelected x", false},
      {"7.5", "CreateKey 0", true},          {"7.5", "CreateKey 0 0 511", false},
      {"2018", "CreateKey 0 0 511", false},  {"2023", "CreateKey 0", true},
      {"2023", "CreateKey 1.5 1 7", true},   {"2024", "CreateKey 0", false},
      {"2025", "CreateKey 1.5 1 7", true},   {"2025", "CreateKey 0 0", false},
      {"2025", "CreateKey 0 -1 511", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.profile) + ": " + c.command);
    // Each row gets a new host and scene, so a bone deleted or a key made by one row cannot affect
    // the next.
    Host host(testkit::smallScene());
    RunSetup setup;
    setup.hostProfile = c.profile;
    std::int32_t done = -1;
    const RunResult r = fixture.run(
        host,
        [&](PluginView &v) {
          v.evaluate("AutoConfirm 1");
          v.evaluate("SelectItem 40020000");
          done = v.evaluate(c.command);
        },
        setup, false);
    EXPECT_EQ(done, c.done ? 1 : 0);
    EXPECT_TRUE(r.faults.empty()) << faults(r);
    const Scene &s = host.scene();
    // Only an accepted CreateKey is looked at, and its expected time comes from the text's length.
    // "CreateKey 0" has 11 characters and gives a key at 0, while the longer accepted form,
    // "CreateKey 1.5 1 7", gives one at 1.5. A new row with another time needs this rule changed
    // too.
    if (c.done && std::strncmp(c.command, "CreateKey", 9) == 0) {
      const std::vector<double> expected = {std::strlen(c.command) > 11 ? 1.5 : 0.0};
      EXPECT_EQ(s.items[s.find(0x40020000)].keys, expected);
    }
    if (std::strncmp(c.command, "ClearSelected", 13) == 0) {
      // Rig starts with three bones and only Tip is selected, so an accepted command leaves two
      // and a refused one must leave three.
      EXPECT_EQ(s.items[s.objects[0]].bones.size(), c.done ? 2u : 3u);
    }
  }
}

// A 64-bit Layout's item handles carry a high half besides the ID (only the low 32 bits
// count, either way); from 2023 the names go out in UTF-8, a byte a character, and come back
// so. A command that is not UTF-8 is refused there as the plug-in's fault.
TEST_F(StandinServices, TheLaterLayoutsGiveWideHandlesAndUtf8Texts) {
  Host host(testkit::smallScene());
  RunSetup setup;
  setup.hostProfile = "2023";
  LWRecords96::ItemID first = 0;
  const char *name = nullptr;
  const char *sameName = nullptr;
  std::int32_t renamed = -1, refused = -1;
  const RunResult r = fixture.run(
      host,
      [&](PluginView &v) {
        auto *items = static_cast<LWRecords96::ItemInfo *>(v.global("LW Item Info 9", 0));
        first = items->first(LWI_OBJECT, 0);
        renamed = v.evaluate("SelectItem 10000000");
        // Each pair of bytes from C2 or C3 on is one character, which the scene stores as the
        // single byte E9 or 82. In these literals a hex escape takes in every hex digit that
        // follows it, so a letter from a to f straight after one would change the byte; the t and
        // the space do not.
        renamed = v.evaluate("Rename \xC3\xA9t\xC3\xA9 \xC2\x82");
        name = items->name(first);
        // Asks again with only the low 32 bits of the ID, without the high half that first may
        // carry, and must get the same name.
        sameName = items->name(0x10000000u);
        // A lone E9 opens a three-byte UTF-8 sequence that does not follow. The command must be
        // refused and the name set just before must stay.
        refused = v.evaluate("Rename \xE9");
      },
      setup, false);
  if (sizeof(LWRecords96::ItemID) == 8) {
    // Checked only where an item ID is 64 bits wide, since a 32-bit build has no high half to look
    // at.
    EXPECT_EQ(static_cast<std::uint64_t>(first) >> 32, 0x7FF6u);
  }
  EXPECT_EQ(lowItemBits(first), 0x10000000u);
  EXPECT_EQ(renamed, 1);
  EXPECT_STREQ(name, "\xC3\xA9t\xC3\xA9 \xC2\x82");
  EXPECT_STREQ(sameName, name);
  EXPECT_EQ(host.scene().items[host.scene().objects[0]].name, "\xE9t\xE9 \x82");
  EXPECT_EQ(refused, 0);
  EXPECT_TRUE(hasFault(r, "not UTF-8")) << faults(r);
}

TEST_F(StandinServices, MeshRecordsGiveTheMeshByIndexPlusOne) {
  Host host(meshScene());
  const RunResult r = fixture.run(host, [&](PluginView &v) {
    EXPECT_EQ(v.object->meshInfo(0x10000002, 0), nullptr); // a null
    EXPECT_EQ(v.object->meshInfo(0x40000000, 0), nullptr); // a bone
    EXPECT_EQ(v.object->meshInfo(0x10000009, 0), nullptr);
    LWMeshInfo *m = v.object->meshInfo(0x10000003, 0);
    ASSERT_NE(m, nullptr);
    struct Scan {
      LWMeshInfo *mesh;
      std::vector<LWPolID> seen;
      // IDs start at 1, so a stopAt of 0 matches no polygon and the first scan runs to the end.
      LWPolID stopAt = 0;
    } scan{m, {}};
    // Captures nothing, so that it converts to the plain function pointer scanPolys takes; its
    // state travels through the data pointer instead. A non-zero return ends the scan and becomes
    // the result of scanPolys, so stopping at polygon 2 gives 42 with only 1 and 2 seen.
    auto callback = [](void *data, LWPolID pol) -> std::int32_t {
      auto *s = static_cast<Scan *>(data);
      s->seen.push_back(pol);
      return pol == s->stopAt ? 42 : 0;
    };
    EXPECT_EQ(m->scanPolys(m, callback, &scan), 0);
    EXPECT_EQ(scan.seen, (std::vector<LWPolID>{1, 2, 3}));
    scan.seen.clear();
    scan.stopAt = 2;
    EXPECT_EQ(m->scanPolys(m, callback, &scan), 42);
    EXPECT_EQ(scan.seen, (std::vector<LWPolID>{1, 2}));

    EXPECT_EQ(m->polType(m, 1), LWPOLTYPE_FACE);
    EXPECT_EQ(m->polType(m, 3), LWPOLTYPE_BONE);
    EXPECT_EQ(m->polSize(m, 1), 3);
    // The skelegon joins points 1 and 2 counted from 0, which the record gives as 2 and 3. A
    // vertex index outside the polygon, past the end or negative, gives 0, and the empty fault
    // list below shows that this is no misuse.
    EXPECT_EQ(m->polVertex(m, 3, 0), 2u);
    EXPECT_EQ(m->polVertex(m, 3, 1), 3u);
    EXPECT_EQ(m->polVertex(m, 3, 2), 0u);
    EXPECT_EQ(m->polVertex(m, 3, -1), 0u);
    float p[3] = {};
    m->pntBasePos(m, 3, p);
    EXPECT_EQ(p[0], 0.0f);
    EXPECT_EQ(p[1], 2.0f);
    EXPECT_EQ(p[2], 0.5f);
    const char *part = m->polTag(m, 2, LWPTAG_PART);
    EXPECT_STREQ(part, "Thigh");
    EXPECT_STREQ(m->polTag(m, 2, LWPTAG_BNWT), "ThighWeight");
    EXPECT_EQ(m->polTag(m, 3, LWPTAG_BNWT), nullptr);
    EXPECT_STREQ(m->polTag(m, 1, LWPTAG_SURF), "Skin");
    // The texts live as long as the record, whatever the commands do meanwhile.
    v.evaluate("SelectItem 10000003");
    // Makes a bone with the same text as the polygon's tag and then renames it, to show that the
    // tag text is not tied to the bone's name.
    v.evaluate("AddBone Thigh");
    v.evaluate("Rename Other");
    EXPECT_STREQ(part, "Thigh");
    m->destroy(m);

    // Each call gives a fresh record.
    LWMeshInfo *again = v.object->meshInfo(0x10000003, 1);
    EXPECT_NE(again, nullptr);
    again->destroy(again);
  });
  EXPECT_TRUE(r.faults.empty()) << faults(r);
  EXPECT_TRUE(std::find(r.callLog.begin(), r.callLog.end(), "LWMeshInfo.polTag(mesh1, 2, PART)") !=
              r.callLog.end());
  EXPECT_EQ(r.callLog.back(), "LWMeshInfo.destroy(mesh2)");
}

namespace {
struct MisuseCase {
  const char *what;
  std::function<void(PluginView &)> body;
  std::string fault; // part of the fault text

  // GoogleTest prints a parameter through this function when it reports a test. Without it the
  // struct would be shown as raw bytes, which say nothing about the case.
  friend void PrintTo(const MisuseCase &c, std::ostream *os) {
    *os << "fault " << testing::PrintToString(c.fault);
  }
};

class ServiceMisuse : public testkit::FixtureModuleTest,
                      public testing::WithParamInterface<MisuseCase> {};

// The caller must destroy the record before its body ends. The first case in the table leaves that
// out, and the run then records the fault it expects.
LWMeshInfo *legMesh(PluginView &v) {
  return v.object->meshInfo(0x10000003, 0);
}
} // namespace

TEST_P(ServiceMisuse, IsRecordedAsAPluginFault) {
  Host host(meshScene());
  const RunResult r = fixture.run(host, GetParam().body);
  // Looks for part of one fault's text, so a case still passes if its body causes other faults
  // too.
  EXPECT_TRUE(hasFault(r, GetParam().fault)) << "faults:\n" << faults(r);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceMisuse,
    testing::Values(
        MisuseCase{"mesh never destroyed", [](PluginView &v) { legMesh(v); },
                   "mesh1 of object 10000003 never destroyed"},
        MisuseCase{"mesh used after destroy",
                   [](PluginView &v) {
                     LWMeshInfo *m = legMesh(v);
                     m->destroy(m);
                     // For this call to be reported and not crash, the record's memory and its
                     // function members have to stay readable after destroy.
                     m->polType(m, 1);
                   },
                   "LWMeshInfo.polType: mesh1 used after destroy"},
        MisuseCase{"mesh destroyed twice",
                   [](PluginView &v) {
                     LWMeshInfo *m = legMesh(v);
                     m->destroy(m);
                     m->destroy(m);
                   },
                   "LWMeshInfo.destroy: mesh1 used after destroy"},
        MisuseCase{"unknown polygon",
                   [](PluginView &v) {
                     LWMeshInfo *m = legMesh(v);
                     // Leg has three polygons, so 4 is the first ID past the end. The record is
                     // destroyed afterwards so that the wrong ID is the only misuse in the case.
                     m->polSize(m, 4);
                     m->destroy(m);
                   },
                   "unknown polygon 4"},
        MisuseCase{"polygon 0",
                   [](PluginView &v) {
                     LWMeshInfo *m = legMesh(v);
                     m->polTag(m, 0, LWPTAG_PART);
                     m->destroy(m);
                   },
                   "unknown polygon 0"},
        MisuseCase{"unknown point",
                   [](PluginView &v) {
                     LWMeshInfo *m = legMesh(v);
                     float p[3];
                     m->pntBasePos(m, 5, p);
                     m->destroy(m);
                   },
                   "unknown point 5"},
        MisuseCase{"member not provided", [](PluginView &v) { v.item->goal(); },
                   "LWItemInfo.goal: called"},
        MisuseCase{"mesh member not provided",
                   [](PluginView &v) {
                     LWMeshInfo *m = legMesh(v);
                     m->numPoints();
                     m->destroy(m);
                   },
                   "LWMeshInfo.numPoints: called"},
        MisuseCase{"layout member not provided", [](PluginView &v) { v.generic->execute(); },
                   "LWLayoutGeneric.execute"},
        MisuseCase{"null command", [](PluginView &v) { v.evaluate(nullptr); }, "null command text"},
        MisuseCase{"evaluate with another pointer",
                   [](PluginView &v) {
                     // The address of a local is neither the record nor its data member, so this
                     // meets a different check from passing the record itself.
                     int x = 0;
                     v.generic->evaluate(&x, "EditBones");
                   },
                   "not the record's data member"},
        MisuseCase{"param without output",
                   [](PluginView &v) { v.item->param(0x10000000, 8, 0.0, nullptr); },
                   "null output array"}),
    testkit::NamedByWhat{});

TEST_F(StandinServices, NoActivationNoCalls) {
  // A record kept past its activation does nothing and records nothing.
  Host host(testkit::smallScene());
  LWItemInfo *kept = nullptr;
  fixture.run(host, [&](PluginView &v) { kept = v.item; });
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->first(0, 0), 0u);
  // These are the four lookups made when the run started. The late call to first adds no fifth
  // entry.
  EXPECT_EQ(host.record().callLog.size(), 4u);
}

TEST_F(StandinServices, ActivatingAServerTheModuleLacksIsRefused) {
  Host host(testkit::smallScene());
  RunSetup setup;
  setup.serverName = "Nobody";
  try {
    host.activate(fixture.module(), setup);
    FAIL() << "activated a missing server";
  } catch (const InputError &e) {
    EXPECT_NE(std::string(e.what()).find("Nobody"), std::string::npos) << e.what();
  }
  // Uses the same host and set-up again with a name the module has. The refused activation must
  // have left the host able to run, and an empty body gives AFUNC_OK.
  setup.serverName = "Fixture";
  EXPECT_EQ(fixture.run(host, {}, setup).result, AFUNC_OK);
}

TEST_F(StandinServices, WithoutANameTheFirstServerOfTheClassIsActivated) {
  // The stand-in knows no plug-in's name: a set-up that names none runs the table's first
  // server of the class, and a module without one is refused, naming the class.
  const ServerRecord *first = fixture.module().findServer("LayoutGeneric", "");
  ASSERT_NE(first, nullptr);
  EXPECT_STREQ(first->name, fixture.module().servers()[0]->name);
  Host host(testkit::smallScene());
  RunSetup setup;
  setup.serverClass = "ImageFilterHandler";
  try {
    host.activate(fixture.module(), setup);
    FAIL() << "activated a server of a class the module lacks";
  } catch (const InputError &e) {
    EXPECT_NE(std::string(e.what()).find("no server of class \"ImageFilterHandler\""),
              std::string::npos)
        << e.what();
  }
}

TEST_F(StandinServices, WorldPositionsMatchTheSceneExactlyWhateverTheCommands) {
  // param 8 answers from frames kept between commands; after any mix of moves and parent
  // changes it must give exactly what the scene computes afresh.
  Scene scene = testkit::smallScene();
  const Handle rig = scene.objects[0];
  for (int i = 0; i < 20; ++i) {
    const Handle b = scene.addBone(rig, "c" + std::to_string(i));
    // The list already ends with b, so size - 2 is the bone before it and the new bones form one
    // long chain below Tip. A move near the top then changes the world position of many bones at
    // once.
    scene.items[b].parent = scene.items[rig].bones[scene.items[rig].bones.size() - 2];
    scene.items[b].position = {0.1 * i, 0, 1};
    scene.items[b].rotation = {3.0 * i, -2.0 * i, 1.0 * i};
  }
  Host host(std::move(scene));
  // A fixed seed gives the same commands on each run, so a mismatch can be reproduced.
  testkit::SeededNumbers numbers{12345};
  auto next = [&](std::size_t n) { return numbers.below(n); };
  int mismatches = 0, checks = 0;
  fixture.run(host, [&](PluginView &v) {
    std::vector<LWItemID> ids;
    // Has to run again after items are added or deleted. Bones are renumbered when one before them
    // goes, so an old list would hold IDs that now name another bone or none.
    auto collect = [&] {
      ids.clear();
      for (LWItemID o = v.item->first(LWI_OBJECT, 0); o != 0; o = v.item->next(o)) {
        ids.push_back(o);
        for (LWItemID b = v.item->first(LWI_BONE, o); b != 0; b = v.item->next(b))
          ids.push_back(b);
      }
      ids.push_back(0x20000000);
    };
    collect();
    for (int step = 0; step < 1500; ++step) {
      const std::string target = testkit::hex(ids[next(ids.size())]);
      v.evaluate(("SelectItem " + target).c_str());
      // Gives x and y from -45 to 44 and z from -4 to 4. The same text serves as a position or as
      // angles in degrees.
      const std::string a = std::to_string(static_cast<int>(next(90)) - 45) + " " +
                            std::to_string(static_cast<int>(next(90)) - 45) + " " +
                            std::to_string(static_cast<int>(next(9)) - 4);
      switch (next(8)) {
      case 0:
      case 1:
        v.evaluate(("Position " + a).c_str());
        break;
      case 2:
      case 3:
        v.evaluate(("Rotation " + a).c_str());
        break;
      case 4:
      case 5:
        v.evaluate(
            ("ParentItem " + testkit::hex(next(4) == 0 ? 0 : ids[next(ids.size())])).c_str());
        break;
      case 6:
        v.evaluate(next(2) ? "AddChildBone g" : "AddNull n");
        collect();
        break;
      default:
        if (next(3) == 0) {
          v.evaluate("AutoConfirm 1");
          v.evaluate("ClearSelected");
          v.evaluate("AutoConfirm 0");
          collect();
        }
        // Set directly on the host's state, on two times in three, so that later ParentItem
        // commands run both with and without keeping the item in place.
        host.state().parentInPlace = next(3) != 0;
      }
      // Asking a few positions after each step fills the kept frames, so that the next command has
      // some to bring up to date. A frame left stale shows when a later query reaches it.
      for (int q = 0; q < 3; ++q) {
        const LWItemID id = ids[next(ids.size())];
        double out[3];
        v.item->param(id, LWIP_W_POSITION, 0.0, out);
        const Vec3 fresh = host.scene().worldPosition(host.scene().find(id));
        ++checks;
        // Compared without a tolerance, so the kept frames must be computed by the same operations
        // in the same order as the scene's. A small rounding difference counts as a mismatch.
        if (out[0] != fresh.x || out[1] != fresh.y || out[2] != fresh.z)
          ++mismatches;
      }
    }
  });
  EXPECT_EQ(mismatches, 0) << "of " << checks;
  // The 1500 SelectItem commands alone do not reach this number, so the check fails if the random
  // choice stops giving most steps a second command.
  EXPECT_GT(host.record().transcript.size(), 2500u);
}

TEST_F(StandinServices, DeletingInsideAnActivationMatchesTheScenePass) {
  // Inside an activation the host deletes bones by what links to them; the result must
  // equal the full-pass reference on a copy taken just before, whatever the links were made by.
  Scene scene = testkit::smallScene();
  const Handle rig = scene.objects[0];
  for (int i = 0; i < 30; ++i) {
    const Handle b = scene.addBone(rig, "c" + std::to_string(i));
    // When b is added it stands at index i + 3, and the remainder is below that, so each parent is
    // an earlier bone and no loop can form. For i = 5, 35 % 8 is 3, which is bone c0.
    scene.items[b].parent = scene.items[rig].bones[(i * 7) % (i + 3)];
    scene.items[b].position = {0.1 * i, 0.5, 1};
    scene.items[b].rotation = {3.0 * i, -2.0 * i, 1.0 * i};
  }
  Host host(std::move(scene));
  testkit::SeededNumbers numbers{777};
  auto next = [&](std::size_t n) { return numbers.below(n); };
  int deletions = 0, differences = 0, cleared = 0;
  fixture.run(host, [&](PluginView &v) {
    std::vector<LWItemID> ids, bones;
    auto collect = [&] {
      ids.clear();
      bones.clear();
      for (LWItemID o = v.item->first(LWI_OBJECT, 0); o != 0; o = v.item->next(o)) {
        ids.push_back(o);
        for (LWItemID b = v.item->first(LWI_BONE, o); b != 0; b = v.item->next(b))
          bones.push_back(b);
      }
      ids.push_back(0x20000000);
      ids.push_back(0x30000000);
    };
    // Mostly bones, so that deletions meet parents, children and goals.
    auto pick = [&] {
      // Picks a bone four times in five. The test for an empty list comes first because after
      // ClearAllBones there may be no bone to draw from.
      const bool bone = !bones.empty() && next(5) != 0;
      return testkit::hex(bone ? bones[next(bones.size())] : ids[next(ids.size())]);
    };
    v.evaluate("AutoConfirm 1");
    collect();
    for (int step = 0; step < 1200; ++step) {
      v.evaluate(("SelectItem " + pick()).c_str());
      switch (next(10)) {
      case 0:
      case 1:
        v.evaluate(("ParentItem " + pick()).c_str());
        break;
      case 2:
      case 7:
        v.evaluate(("GoalItem " + pick()).c_str());
        break;
      case 3:
      case 6:
        v.evaluate(next(4) ? "AddChildBone g" : next(2) ? "AddBone r" : "AddNull n");
        // Acts on the item just added, which is then the current one, and the ParentItem after it
        // links that same item elsewhere. Deletions so meet links made by several commands.
        v.evaluate(("Position " + std::to_string(next(5)) + " 1 2").c_str());
        v.evaluate(("ParentItem " + pick()).c_str());
        collect();
        break;
      case 4:
        v.evaluate("Rotation 10 20 30");
        break;
      case 5: {
        // Adds up to two more picks, which may repeat an item or be an object, light or camera, so
        // the deletion meets mixed selections.
        for (int more = static_cast<int>(next(3)); more > 0; --more)
          v.evaluate(("AddToSelection " + pick()).c_str());
        // Kept rare, one deletion in 60, because it empties the object and leaves later steps
        // fewer bones to link.
        const bool all = next(60) == 0;
        // Mid-activation the selection is the host's; the scene gets it back at the end.
        Scene expected = host.scene();
        expected.selection = host.state().selection;
        const Handle object = expected.objectOf(host.state().current);
        // A light or camera belongs to no object, so there is nothing for ClearAllBones to act on
        // and the step ends here.
        if (all && object == kNoItem)
          break;
        std::vector<Handle> doomed;
        if (all) {
          doomed = expected.items[object].bones;
        } else {
          for (Handle h : expected.selection)
            if (expected.items[h].type == ItemType::Bone)
              doomed.push_back(h);
        }
        // Counts the goals that name a doomed bone while the links still exist. The total is
        // checked at the end to make sure the run met enough of them.
        for (Handle h : doomed)
          for (const Item &i : expected.items)
            cleared += i.alive && i.goal == h;
        testkit::oracleDeleteBones(expected, doomed);
        expected.selection.clear();
        Handle expectedCurrent = kNoItem;
        // After ClearAllBones the object is selected and current; after ClearSelected nothing is,
        // even if the selection also held items that are not bones.
        if (all) {
          expected.selection = {object};
          expectedCurrent = object;
        }
        v.evaluate(all ? "ClearAllBones" : "ClearSelected");
        ++deletions;
        // The scene text shows a link to a deleted item as none, so links are compared too.
        auto links = [](const Scene &sc) {
          std::string t;
          for (const Item &i : sc.items)
            t += std::to_string(i.alive) + " " + std::to_string(i.parent) + " " +
                 std::to_string(i.goal) + " " + std::to_string(i.index) + "\n";
          return t;
        };
        // The deleted bones still stand in their lists until the scene is given out; the
        // plug-in already sees every bone by its renumbered ID, both ways (the walk turns
        // handles into IDs, a bone's parent its ID into the handle).
        for (Handle o : expected.objects) {
          std::vector<LWItemID> seen, wanted;
          for (LWItemID b = v.item->first(LWI_BONE, expected.idOf(o)); b != 0; b = v.item->next(b))
            seen.push_back(b);
          for (Handle b : expected.items[o].bones) {
            wanted.push_back(expected.idOf(b));
            // Compared by effective parent, since the record answers with the object for a root
            // bone, where the scene's own parent link is empty.
            if (v.item->parent(expected.idOf(b)) != expected.idOf(expected.effectiveParent(b)))
              ++differences;
          }
          if (seen != wanted)
            ++differences;
        }
        // Given out, the scene has them taken out and equals the reference.
        Scene actual = host.scene();
        actual.selection = host.state().selection;
        if (writeScene(expected) != writeScene(actual) || links(expected) != links(actual) ||
            expectedCurrent != host.state().current)
          ++differences;
        collect();
        break;
      }
      default:
        break;
      }
    }
  });
  EXPECT_EQ(differences, 0) << "of " << deletions << " deletions";
  // Guards the comparison itself: with few deletions, zero differences would prove little.
  EXPECT_GT(deletions, 100);
  EXPECT_GT(cleared, 50); // goals that named a deleted bone
  EXPECT_TRUE(host.record().faults.empty());
}

TEST_F(StandinServices, BonesDeletedByEarlierCommandsAreAccountedForUntilTheSceneIsGivenOut) {
  // Deletions pile up in the rig's list, command after command, until a bone is added or
  // the scene is given out; every ID the plug-in sees meanwhile is the renumbered scene's.
  // A step names positions in the rig's list as it stands then; none means AddBone.
  Scene scene = testkit::smallScene();
  const Handle rig = scene.objects[0];
  for (int i = 0; i < 12; ++i) {
    const Handle b = scene.addBone(rig, "b" + std::to_string(i));
    // Hangs the new bones on the first five of the list, so most deletions near its start leave
    // children behind. For i = 3 the new bone has index 6 and its parent is index 3, which is b0.
    scene.items[b].parent = scene.items[rig].bones[static_cast<std::size_t>(i % 5)];
    scene.items[b].position = {0.5 * i, 1, 0};
  }
  // The rig starts with 15 bones, at positions 0 to 14, and each position must exist when its step
  // comes. In the third case 15 bones become 13, then 12, so 11 is the last one; in the fourth,
  // two additions bring the list back to 14 before 13 is deleted.
  const std::vector<std::vector<std::vector<int>>> cases = {
      {{3}, {7}, {0}},
      {{14}, {13}, {12}, {11}},
      {{2, 9}, {5}, {0, 11}, {1}},
      {{4}, {}, {6}, {0}, {}, {13}},
  };
  for (const auto &steps : cases) {
    Host host(scene);
    // Kept in step with the host by hand. Asking host.scene() inside the body would take the
    // deleted bones out and leave nothing pending to test.
    Scene expected = scene;
    int differences = 0;
    fixture.run(host, [&](PluginView &v) {
      std::size_t pending = 0;
      v.evaluate("AutoConfirm 1");
      for (const std::vector<int> &step : steps) {
        if (step.empty()) {
          // AddBone goes to the current item's object, and after ClearSelected nothing is current,
          // so the rig has to be selected first.
          v.evaluate(("SelectItem " + testkit::hex(expected.idOf(rig))).c_str());
          v.evaluate("AddBone n");
          expected.addBone(rig, "n", false);
          // Adding a bone makes the host take the deleted ones out of the list first, so the count
          // starts again from 0.
          pending = 0;
        } else {
          std::vector<Handle> doomed;
          // Turns the positions into handles before anything is deleted. A handle keeps naming the
          // same bone, while positions and IDs shift.
          for (int p : step)
            doomed.push_back(expected.items[rig].bones[static_cast<std::size_t>(p)]);
          for (std::size_t i = 0; i < doomed.size(); ++i)
            v.evaluate(((i == 0 ? "SelectItem " : "AddToSelection ") +
                        testkit::hex(expected.idOf(doomed[i])))
                           .c_str());
          v.evaluate("ClearSelected");
          // Runs only after the commands, because their IDs are read from expected and must be
          // those from before this deletion.
          testkit::oracleDeleteBones(expected, doomed);
          pending += doomed.size();
        }
        EXPECT_EQ(host.pendingBoneDeletions(rig), pending);
        std::vector<LWItemID> seen, wanted;
        for (LWItemID b = v.item->first(LWI_BONE, expected.idOf(rig)); b != 0; b = v.item->next(b))
          seen.push_back(b);
        for (Handle b : expected.items[rig].bones) {
          wanted.push_back(expected.idOf(b));
          differences +=
              v.item->parent(expected.idOf(b)) != expected.idOf(expected.effectiveParent(b));
        }
        EXPECT_EQ(seen, wanted);
        // The IDs freed at the end of the list answer to nothing.
        const auto past = static_cast<LWItemID>(0x40000000u | wanted.size() << 16);
        differences += v.item->type(past) != -1;
      }
    });
    EXPECT_EQ(differences, 0);
    // The end of the run gives the scene back, which empties the list of pending deletions even
    // when the last step was one.
    EXPECT_EQ(host.pendingBoneDeletions(rig), 0u);
    Scene actual = host.scene();
    // The selection is not followed in expected, so it is copied over to keep it out of the
    // comparison.
    expected.selection = actual.selection;
    EXPECT_EQ(writeScene(actual), writeScene(expected));
    // Compares the handles themselves and their order, which shows a wrong bone removed even if
    // the written scenes look alike.
    EXPECT_EQ(actual.items[rig].bones, expected.items[rig].bones);
    EXPECT_TRUE(host.record().faults.empty());
    EXPECT_TRUE(host.record().rejections.empty());
  }
}
