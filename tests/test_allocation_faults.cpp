// An allocation that fails inside the plug-in, each in turn, with the test build of the
// module: the run stops cleanly where memory ran out (what it built stays, nothing is
// lost, Parent In Place is given back, the panel released) and the activation returns as
// always. The plug-in is built without exceptions, so nothing is thrown for the host's
// process to end on; under the Windows loader the wine checks repeat this.
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_checks/run_invariants.h"
#include "tests/support/paths.h"
#include "tests/support/rig_run.h"

namespace {

using standin::RunResult;
using standin::Scene;

// The test build of each module, and a host it serves: 7.5's, and a 64-bit Layout's whose
// records the 64-bit module's adapter views (2023: class version 7, texts in UTF-8).
struct FaultyModule {
  const char *path;
  const char *profile;
};
constexpr FaultyModule kFaultyModules[] = {
    {PELLION2_FAULTS_MODULE_PATH, "7.5"},
    {PELLION2_FAULTS_MODULE64_PATH, "2023"},
};

const standin::Module &faultyModule(const FaultyModule &which) {
  static std::map<std::string, std::unique_ptr<standin::Module>> loaded;
  std::unique_ptr<standin::Module> &module = loaded[which.path];
  if (!module)
    module = standin::Module::load(which.path);
  return *module;
}

RunResult runFailing(const FaultyModule &which, const Scene &before, std::uint64_t nth,
                     Scene &after) {
  if (nth == 0)
    unsetenv("PELLION2_FAIL_ALLOCATION");
  else
    setenv("PELLION2_FAIL_ALLOCATION", std::to_string(nth).c_str(), 1);
  standin::Host host(before);
  standin::RunSetup setup;
  setup.hostProfile = which.profile;
  setup.panelScript = testkit::scriptFor({});
  RunResult run = host.activate(faultyModule(which), setup);
  unsetenv("PELLION2_FAIL_ALLOCATION");
  after = host.scene();
  return run;
}

// The lines of the run checks about what must hold even for a run cut short.
std::string lossesOf(const Scene &before, const RunResult &run, const Scene &after) {
  std::string out;
  for (const std::string &line : standin::rigViolations(before, run, after, {}))
    if (line.find(" is gone") != std::string::npos ||
        line.find(" moved from ") != std::string::npos ||
        line.rfind("Parent In Place ends", 0) == 0)
      out += "  " + line + "\n";
  return out;
}

TEST(AllocationFaults, EachAllocationMadeToFailEndsTheRunCleanly) {
  for (const FaultyModule &which : kFaultyModules)
    for (const char *file : {"examples/character_skelegons.json", "examples/character.json",
                             "tests/fixtures/scenes/rig_dummy_holds_null.json"}) {
      SCOPED_TRACE(std::string(file) + " under " + which.profile);
      Scene before = standin::loadSceneFile(testkit::sourceDir() + "/" + file);
      before.parentInPlace = false; // the run switches it on, and must switch it back
      Scene cleanAfter;
      const RunResult clean = runFailing(which, before, 0, cleanAfter);
      ASSERT_EQ(clean.rejections.size(), 0u);
      std::size_t cut = 0;
      std::uint64_t nth = 1;
      // Until an allocation past the run's last leaves the run as it is without faults.
      for (std::size_t unchanged = 0; unchanged < 5 && nth < 5000; ++nth) {
        SCOPED_TRACE("allocation " + std::to_string(nth));
        Scene after;
        const RunResult run = runFailing(which, before, nth, after);
        EXPECT_EQ(run.result, 0);
        EXPECT_TRUE(run.faults.empty()) << run.faults.front();
        EXPECT_TRUE(run.rejections.empty()) << run.rejections.front().command;
        EXPECT_EQ(lossesOf(before, run, after), "");
        ASSERT_EQ(run.panels.size(), 1u);
        EXPECT_TRUE(run.panels[0].destroyed);
        // Nothing done (no memory for the selection), or the run's end as always.
        if (!run.transcript.empty()) {
          EXPECT_EQ(run.transcript.back(), "ParentInPlace");
        }
        if (run.transcript == clean.transcript) {
          ++unchanged;
        } else {
          unchanged = 0;
          ++cut;
        }
      }
      EXPECT_GT(cut, 3u) << "no allocation was made to fail";
    }
}

} // namespace
