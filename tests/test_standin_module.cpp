// Loading plug-in modules: the descriptor is checked, start-up and shutdown are called.
#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/standin_fixture.h"

using namespace standin;

namespace {
void *shutdownData = nullptr;
int shutdowns = 0;
void recordShutdown(void *data) {
  shutdownData = data;
  ++shutdowns;
}
} // namespace

TEST(StandinModule, LoadsTheDescriptorAndCallsStartupAndShutdown) {
  {
    standinfix::FixtureModule fixture;
    const Module &m = fixture.module();
    EXPECT_EQ(m.descriptor().sysSync, kModuleSignature);
    EXPECT_EQ(m.path(), standinfix::fixturePath("fake_module"));
    const std::vector<const ServerRecord *> servers = m.servers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_STREQ(servers[1]->name, "Fixture");
    EXPECT_EQ(m.findServer("LayoutGeneric", "Fixture"), servers[1]);
    EXPECT_EQ(m.findServer("MasterHandler", "Fixture"), nullptr);
    EXPECT_EQ(m.findServer("LayoutGeneric", "fixture"), nullptr);
    *fixture.symbol<void (*)(void *)>("fixture_shutdown") = &recordShutdown;
    shutdowns = 0;
  }
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(shutdownData, reinterpret_cast<void *>(0x1234)); // what start-up gave
}

TEST(StandinModule, BrokenModulesAreRefusedWithTheFileAndTheReason) {
  struct Case {
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {standinfix::fixturePath("bad_signature"), "signature 0x19941204, expected 0x04121994"},
      {standinfix::fixturePath("bad_version"), "interface version 2, expected 3"},
      {standinfix::fixturePath("bad_machine"), "machine 0x0000014c, expected 0x00000300"},
      {standinfix::fixturePath("no_descriptor"), "exports no _mod_descrip"},
      {standinfix::fixturePath("null_startup"), "start-up failed"},
      {standinfix::fixturePath("missing"), "cannot load the module"},
      {std::string(PELLION2_SOURCE_DIR) + "/CMakeLists.txt", "cannot load the module"},
  };
  for (const Case &c : cases) {
    try {
      Module::load(c.file);
      ADD_FAILURE() << c.file << " was loaded";
    } catch (const InputError &e) {
      const std::string what = e.what();
      EXPECT_EQ(what.rfind(c.file + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}
