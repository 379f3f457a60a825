// Loading plug-in modules: the descriptor is checked, start-up and shutdown are called.
#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/paths.h"
#include "tests/support/standin_fixture.h"

using namespace standin;

namespace {
// These two are file-level because the module calls recordShutdown as a plain function pointer,
// which can carry no test state. They are read once the module is gone.
void *shutdownData = nullptr;
int shutdowns = 0;
void recordShutdown(void *data) {
  shutdownData = data;
  ++shutdowns;
}
} // namespace

// The inner block matters: the fixture's end calls shutdown, so the shutdown checks stand after
// the block. The reference m must not be used there.
TEST(StandinModule, LoadsTheDescriptorAndCallsStartupAndShutdown) {
  {
    testkit::FixtureModule fixture;
    const Module &m = fixture.module();
    EXPECT_EQ(m.descriptor().sysSync, kModuleSignature);
    EXPECT_EQ(m.path(), testkit::fixtureModulePath("fake_module"));
    const std::vector<const ServerRecord *> servers = m.servers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_STREQ(servers[1]->name, "Fixture");
    // A server is found by class and name together, and case counts: "fixture" finds nothing.
    EXPECT_EQ(m.findServer("LayoutGeneric", "Fixture"), servers[1]);
    EXPECT_EQ(m.findServer("MasterHandler", "Fixture"), nullptr);
    EXPECT_EQ(m.findServer("LayoutGeneric", "fixture"), nullptr);
    *fixture.symbol<void (*)(void *)>("fixture_shutdown") = &recordShutdown;
    // Zeroed last in the block, so that the count of 1 below comes from the fixture's end alone.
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
      {testkit::fixtureModulePath("bad_signature"), "signature 0x19941204, expected 0x04121994"},
      {testkit::fixtureModulePath("bad_version"), "interface version 2, expected 3"},
      {testkit::fixtureModulePath("bad_machine"), "machine 0x0000014c, expected 0x00000300"},
      {testkit::fixtureModulePath("no_descriptor"), "exports no _mod_descrip"},
      {testkit::fixtureModulePath("null_startup"), "start-up failed"},
      {testkit::fixtureModulePath("missing"), "cannot load the module"},
      {testkit::sourceDir() + "/CMakeLists.txt", "cannot load the module"},
  };
  for (const Case &c : cases) {
    try {
      // A refused module must throw InputError. If load returns, the next line records a failure
      // and the loop goes on to the other cases.
      Module::load(c.file);
      ADD_FAILURE() << c.file << " was loaded";
    } catch (const InputError &e) {
      const std::string what = e.what();
      // rfind with position 0 can match just at the start, so the message must begin with the file
      // and a colon.
      EXPECT_EQ(what.rfind(c.file + ": ", 0), 0u) << what;
      EXPECT_NE(what.find(c.reason), std::string::npos) << what;
    }
  }
}
