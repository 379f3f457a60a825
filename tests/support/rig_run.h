// Running the built module in the stand-in as the host would, and reading the rig back.
#ifndef PELLION2_TESTS_SUPPORT_RIG_RUN_H
#define PELLION2_TESTS_SUPPORT_RIG_RUN_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/basics.h"

namespace testkit {

// The eleven options by field name, in panel order, with their panel positions (from 1).
const std::vector<std::string> &optionNames();
int panelPosition(const std::string &option);

// The eleven panel labels in panel order, as the animator reads them (UTF-8).
const std::vector<std::string> &panelLabels();

// A fresh load of the built module (options all on).
std::unique_ptr<standin::Module> loadModule();
// One load of the built module shared by a test program's tests; each run sets the options
// it needs, so that what an earlier activation left in them does not matter.
const standin::Module &sharedModule();
// The same for the host of a profile: Pellion2.p where the records are 7.5's, else the module
// built as the 64-bit DLL is (x64/Pellion2.p).
const standin::Module &sharedModuleFor(const std::string &profile);

// A panel script that sets every option to the wanted value (all on unless named), then OK
// or Cancel. Works whatever the loaded module remembers from earlier activations.
std::vector<standin::PanelStep> scriptFor(const std::map<std::string, bool> &options,
                                          bool cancel = false);

// One activation with those options.
standin::RunResult runRig(standin::Host &host, const standin::Module &module,
                          const std::map<std::string, bool> &options = {});
// One activation in a fresh host on the scene, with the set-up given and its panel script
// setting the options; the scene after it goes to after when asked for.
standin::RunResult runWith(const standin::Scene &before, standin::RunSetup setup,
                           const std::map<std::string, bool> &options,
                           standin::Scene *after = nullptr,
                           const standin::Module &module = sharedModule());

// The one live item of the type with that name; fails the test when there is not exactly one.
standin::Handle item(const standin::Scene &scene, const std::string &name,
                     standin::ItemType type = standin::ItemType::Bone);
// Every live item with that name.
std::vector<standin::Handle> items(const standin::Scene &scene, const std::string &name);
// The name of the item's parent ("" for none; for a root bone its object's name).
std::string parentName(const standin::Scene &scene, standin::Handle h);

// The part of a transcript from the first line equal to from (inclusive).
std::vector<std::string> from(const std::vector<std::string> &lines, const std::string &first);

// A scene with one object and bones given as (name, parent index or -1), each bone one unit
// long along +y from its parent's tip (children of one parent fan out along x), selected.
struct BoneSpec {
  std::string name;
  int parent;
};
standin::Scene chainScene(const std::vector<BoneSpec> &bones, const std::string &object = "Rig");

// The fixture base of the tests that run the built module: the one load of it that the test
// program shares, and the host of the last run, kept for inspection.
class RigTest : public ::testing::Test {
protected:
  static const standin::Module &module() { return sharedModule(); }
  // One activation on the scene with the options (all on unless named).
  standin::RunResult runScene(standin::Scene scene,
                              const std::map<std::string, bool> &options = {}) {
    host_ = std::make_unique<standin::Host>(std::move(scene));
    return runRig(*host_, module(), options);
  }
  // The scene as the last run left it.
  const standin::Scene &scene() const { return host_->scene(); }

private:
  std::unique_ptr<standin::Host> host_;
};

} // namespace testkit

#endif
