// Every record the stand-in hands out is whole: every function member is filled, and each
// member the plug-in must not need records a plug-in fault when called, under its own name.
// A slot left empty, or filled at the wrong offset, shows here.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/runtime/record_members.h"
#include "host/standin.h"
#include "tests/support/standin_fixture.h"

using namespace standin;
using testkit::FixtureModule;
using testkit::PluginView;

namespace {

LWUnusedFunc slot(const void *record, const RecordMember &m) {
  LWUnusedFunc f = nullptr;
  std::memcpy(&f, static_cast<const char *>(record) + m.offset, sizeof f);
  return f;
}

} // namespace

TEST(StandinRecords, EveryFunctionMemberOfEveryRecordIsFilled) {
  FixtureModule fixture;
  Scene scene = testkit::smallScene();
  Mesh mesh;
  mesh.points = {{0, 0, 0}, {0, 1, 0}};
  mesh.polygons.push_back({kBoneType, {0, 1}, {}});
  scene.items[static_cast<std::size_t>(scene.objects[0])].mesh = mesh;
  Host host(std::move(scene));
  std::vector<std::string> expectedFaults;
  std::size_t checked = 0;
  const RunResult run = fixture.run(host, [&](PluginView &v) {
    LWMeshInfo *meshRecord = v.object->meshInfo(0x10000000, 0);
    ASSERT_NE(meshRecord, nullptr);
    LWPanelID panel = v.panel->create("Records", v.panel);
    v.panel->globalFun = v.global;
    LWControlDesc desc{};
    desc.type = LWT_BOOLEAN;
    LWControl *control = v.panel->addControl(panel, "BoolControl", &desc, "Toggle");
    ASSERT_NE(control, nullptr);
    const void *bones = v.global(LWBONEINFO_GLOBAL, 0);
    // The records as the plug-in gets them, by record name.
    const std::pair<std::string_view, const void *> records[] = {
        {"LWLayoutGeneric", v.generic}, {"LWItemInfo", v.item},       {"LWObjectInfo", v.object},
        {"LWMeshInfo", meshRecord},     {"LWInterfaceInfo", v.iface}, {"LWPanelFuncs", v.panel},
        {"LWControl", control},         {"LWBoneInfo", bones}};
    for (const auto &[name, record] : records) {
      const auto members = membersOf(name);
      EXPECT_FALSE(members.empty()) << name;
      for (const RecordMember &m : members) {
        if (m.kind == MemberKind::Data)
          continue;
        ++checked;
        const LWUnusedFunc f = slot(record, m);
        EXPECT_NE(f, nullptr) << qualifiedName(m) << " is empty";
        if (f != nullptr && m.kind == MemberKind::NotNeeded) {
          f();
          expectedFaults.push_back(qualifiedName(m) + ": called, but the plug-in must not need it");
        }
      }
    }
    v.panel->destroy(panel);
    meshRecord->destroy(meshRecord);
  });
  EXPECT_EQ(run.faults, expectedFaults);
  // Every record's members were looked at, not only some.
  std::size_t functions = 0;
  for (const RecordMember &m : kRecordMembers)
    functions += m.kind != MemberKind::Data;
  EXPECT_EQ(checked, functions);
}
