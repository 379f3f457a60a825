// Helpers for the stand-in host's own tests: a small scene built in code, and acting as
// the plug-in inside a real activation through the fixture module (tests/fixtures).
#ifndef PELLION2_TESTS_SUPPORT_STANDIN_FIXTURE_H
#define PELLION2_TESTS_SUPPORT_STANDIN_FIXTURE_H

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/basics.h"

namespace testkit {

// Whether a fault of the run mentions the text.
inline bool hasFault(const standin::RunResult &r, const std::string &part) {
  return std::any_of(r.faults.begin(), r.faults.end(),
                     [&](const std::string &f) { return f.find(part) != std::string::npos; });
}

// The run's faults, a line each, for failure messages.
inline std::string faults(const standin::RunResult &r) {
  std::string s;
  for (const std::string &f : r.faults)
    s += f + "\n";
  return s;
}

// Object "Rig" (10000000) with the chain Root (40000000) -> Mid (40010000) -> Tip
// (40020000), each one unit long along +z of its parent, the object moved to (1, 2, 3) and
// turned 90 degrees in heading; object "Other" (10000001) with the bone "OtherBone"
// (40000001); the null "Null" (10000002); light "Light" (20000000); camera "Camera"
// (30000000). Rig is selected and current.
inline standin::Scene smallScene() {
  using namespace standin;
  Scene s;
  const Handle rig = s.addObject("Rig");
  s.items[rig].position = {1, 2, 3};
  s.items[rig].rotation = {90, 0, 0};
  const Handle root = s.addBone(rig, "Root");
  const Handle mid = s.addBone(rig, "Mid");
  const Handle tip = s.addBone(rig, "Tip");
  s.items[mid].parent = root;
  s.items[tip].parent = mid;
  s.items[mid].position = {0, 0, 1};
  s.items[tip].position = {0, 0, 1};
  const Handle other = s.addObject("Other");
  s.addBone(other, "OtherBone");
  s.addObject("Null");
  s.addLight("Light");
  s.addCamera("Camera");
  s.selection = {rig};
  return s;
}

#ifdef STANDIN_FIXTURE_DIR
inline std::string fixtureModulePath(const std::string &name) {
  return std::string(STANDIN_FIXTURE_DIR) + "/" + name + STANDIN_FIXTURE_SUFFIX;
}

// What the plug-in holds during an activation.
struct PluginView {
  std::int32_t version = 0;
  GlobalFunc *global = nullptr;
  LWLayoutGeneric *generic = nullptr;
  LWItemInfo *item = nullptr;
  LWObjectInfo *object = nullptr;
  LWInterfaceInfo *iface = nullptr;
  LWPanelFuncs *panel = nullptr;
  std::int32_t result = AFUNC_OK; // what the activation returns

  std::int32_t evaluate(const char *command) { return generic->evaluate(generic->data, command); }
};

// Loads the fixture module and points its activation at the test's body.
class FixtureModule {
public:
  FixtureModule() : module_(standin::Module::load(fixtureModulePath("fake_module"))) {
    *symbol<ActivateFunc *>("fixture_activate") = &trampoline;
  }
  const standin::Module &module() const { return *module_; }

  template <class T> T *symbol(const char *name);

  // Runs body as the plug-in inside one activation; the four services are looked up first
  // unless lookUp is false.
  standin::RunResult run(standin::Host &host, std::function<void(PluginView &)> body,
                         const standin::RunSetup &setup = {}, bool lookUp = true) {
    body_ = std::move(body);
    lookUp_ = lookUp;
    return host.activate(*module_, setup);
  }

private:
  static std::int32_t LWCALL trampoline(std::int32_t version, GlobalFunc *global, void *local,
                                        void *) {
    PluginView v;
    v.version = version;
    v.global = global;
    v.generic = static_cast<LWLayoutGeneric *>(local);
    if (lookUp_) {
      v.item = static_cast<LWItemInfo *>(global(LWITEMINFO_GLOBAL, 0));
      v.object = static_cast<LWObjectInfo *>(global(LWOBJECTINFO_GLOBAL, 0));
      v.iface = static_cast<LWInterfaceInfo *>(global(LWINTERFACEINFO_GLOBAL, 0));
      v.panel = static_cast<LWPanelFuncs *>(global(LWPANELFUNCS_GLOBAL, 0));
    }
    if (body_)
      body_(v);
    return v.result;
  }

  static inline std::function<void(PluginView &)> body_;
  static inline bool lookUp_ = true;
  std::unique_ptr<standin::Module> module_;
};

// The fixture base of the stand-in's tests that act as the plug-in inside an activation.
class FixtureModuleTest : public ::testing::Test {
protected:
  FixtureModule fixture;
};
#endif

} // namespace testkit

#ifdef STANDIN_FIXTURE_DIR
#include <dlfcn.h>
template <class T> T *testkit::FixtureModule::symbol(const char *name) {
  // The module is loaded already; this only finds it again.
  void *library = dlopen(fixtureModulePath("fake_module").c_str(), RTLD_NOW | RTLD_NOLOAD);
  void *p = library != nullptr ? dlsym(library, name) : nullptr;
  if (library != nullptr)
    dlclose(library);
  return static_cast<T *>(p);
}
#endif

#endif
