// The stand-in's panel service: what it keeps per panel, the animator's script played by
// open, and misuse recorded as plug-in faults.
#include <algorithm>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/standin_fixture.h"

using namespace standin;
using testkit::faults;
using testkit::hasFault;
using testkit::kCancel;
using testkit::kOk;
using testkit::PluginView;
using testkit::setTo;
using testkit::toggle;

namespace {

class StandinPanel : public testkit::FixtureModuleTest {};

struct HandlerCall {
  LWControl *control;
  void *userData;
  std::int32_t value; // of the control, read inside the handler
};
// Shared by all runs, because the handler is a plain callback. A test that counts calls must clear
// it first.
std::vector<HandlerCall> handlerCalls;

// Reads the value back through the control it was given, so each entry shows whether the change
// was already stored when the handler ran. For a toggle from 0 the entry must hold 1.
void LWCALL handler(LWControl *control, void *userData) {
  LWValue v{};
  v.type = LWT_INTEGER;
  control->get(control, CTL_VALUE, &v);
  handlerCalls.push_back({control, userData, v.intv.value});
}

// A panel built as the plug-in builds one: four toggles, the second with the handler.
struct Built {
  LWPanelID panel = nullptr;
  LWControl *controls[4] = {};
  LWValue value{};
  // Its address alone is used, as a pointer that can be recognised when the handler gets it back.
  // The Built object must therefore stay in place while the run and the checks last.
  int userData = 0;
};

// Fills b step by step and stops early when the host refuses something: b.panel stays null without
// a panel, and the controls are null when they are refused. Callers that set up a refusal must
// check before they use either.
void build(PluginView &v, Built &b, const char *title = "Test panel") {
  LWPanelFuncs &pf = *v.panel;
  b.panel = pf.create(title, &pf);
  if (b.panel == nullptr)
    return;
  // Must come before the first addControl: adding a control while globalFun does not hold the
  // activation's function is recorded as a fault, as the misuse table shows.
  pf.globalFun = v.global;
  LWControlDesc desc{};
  // The second label has bytes above 0x7F, so the test can check that labels reach the record byte
  // for byte.
  const char *labels[] = {"one", "\x83\x53\x81\x5B\x83\x8B", "three", "four"};
  for (int i = 0; i < 4; ++i) {
    desc.type = LWT_BOOLEAN;
    b.controls[i] = pf.addControl(b.panel, "BoolControl", &desc, labels[i]);
  }
  // Set once for the three set calls below. The type stays integer even for the two that pass a
  // pointer; another type is a fault.
  b.value.type = LWT_INTEGER;
  // With refused controls the entries are null, and the calls below go through the control's own
  // function members.
  if (b.controls[1] == nullptr)
    return;
  b.value.ptr.ptr = &b.userData;
  b.controls[1]->set(b.controls[1], CTL_USERDATA, &b.value);
  b.value.ptr.ptr = reinterpret_cast<void *>(&handler);
  b.controls[1]->set(b.controls[1], CTL_USEREVENT, &b.value);
  // The fourth toggle starts at 1, unlike the others, so a later toggle must bring it to 0 rather
  // than set it to 1.
  b.value.intv.value = 1;
  b.controls[3]->set(b.controls[3], CTL_VALUE, &b.value);
}

// Reads a control as the plug-in would, through its get member, with the record's type filled in
// before the call.
std::int32_t valueOf(LWControl *c) {
  LWValue v{};
  v.type = LWT_INTEGER;
  c->get(c, CTL_VALUE, &v);
  return v.intv.value;
}

// A setup with nothing but the script changed; the other fields keep their defaults.
RunSetup scripted(std::vector<PanelStep> steps) {
  RunSetup s;
  s.panelScript = std::move(steps);
  return s;
}

} // namespace

TEST_F(StandinPanel, OpenPlaysTheScriptAndCallsTheHandler) {
  Host host(testkit::smallScene());
  handlerCalls.clear();
  Built b;
  // Neither result of open is -1, so a body that stops before open cannot pass for OK (1) or
  // cancel (0).
  std::int32_t opened = -1;
  std::int32_t values[4] = {};
  const RunResult r = fixture.run(
      host,
      [&](PluginView &v) {
        build(v, b);
        // One draw before open and one after it, so the recorded list also shows that draws are
        // kept in call order.
        b.controls[2]->draw(b.controls[2], DR_GHOST);
        // The three flags together make 7, the one value open accepts without a fault; the call
        // log entry checked at the end shows the same number.
        opened = v.panel->open(b.panel, PANF_BLOCKING | PANF_CANCEL | PANF_FRAME);
        for (int i = 0; i < 4; ++i)
          values[i] = valueOf(b.controls[i]);
        b.controls[2]->draw(b.controls[2], DR_RENDER);
        v.panel->destroy(b.panel);
      },
      scripted({toggle(2), setTo(3, 5), toggle(1), toggle(2), toggle(4), kOk, toggle(1)}));
  EXPECT_EQ(opened, 1);
  // The script toggles control 1 before kOk and again after it. The second toggle must not be
  // played, or the value would be back at 0.
  EXPECT_EQ(values[0], 1);
  EXPECT_EQ(values[1], 0); // toggled twice
  EXPECT_EQ(values[2], 5);
  EXPECT_EQ(values[3], 0); // was 1
  // Only the control with a handler calls it, once per change, with its user data, after
  // the change.
  ASSERT_EQ(handlerCalls.size(), 2u);
  for (const HandlerCall &c : handlerCalls) {
    EXPECT_EQ(c.control, b.controls[1]);
    EXPECT_EQ(c.userData, &b.userData);
  }
  // Control 2 goes from 0 to 1 and back to 0, so the two calls must have seen 1 and then 0.
  EXPECT_EQ(handlerCalls[0].value, 1);
  EXPECT_EQ(handlerCalls[1].value, 0);

  ASSERT_EQ(r.panels.size(), 1u);
  const PanelRecord &p = r.panels[0];
  EXPECT_EQ(p.title, "Test panel");
  EXPECT_EQ(p.opens, 1);
  EXPECT_TRUE(p.destroyed);
  EXPECT_TRUE(p.globalFunWritten);
  ASSERT_EQ(p.controls.size(), 4u);
  EXPECT_EQ(p.controls[1].typeName, "BoolControl");
  EXPECT_EQ(p.controls[1].label, "\x83\x53\x81\x5B\x83\x8B");
  EXPECT_TRUE(p.controls[1].hasHandler);
  EXPECT_FALSE(p.controls[0].hasHandler);
  EXPECT_TRUE(p.controls[1].hasUserData);
  EXPECT_EQ(p.controls[1].userData, reinterpret_cast<std::uintptr_t>(&b.userData));
  EXPECT_EQ(p.controls[2].value, 5);
  EXPECT_EQ(p.controls[2].draws, (std::vector<std::int32_t>{DR_GHOST, DR_RENDER}));
  EXPECT_TRUE(p.controls[0].draws.empty());
  EXPECT_TRUE(r.faults.empty()) << faults(r);
  EXPECT_TRUE(std::find(r.callLog.begin(), r.callLog.end(), "LWPanelFuncs.open(panel1, 7)") !=
              r.callLog.end());
}

// Runs short scripts against one host, each with a freshly built panel, so values from one case do
// not reach the next.
TEST_F(StandinPanel, CancelEndsTheScriptAndAMissingEndIsOk) {
  Host host(testkit::smallScene());
  struct Case {
    std::vector<PanelStep> script;
    std::int32_t result;
    std::int32_t first; // value of control 1 afterwards
  };
  // Cancel gives 0 but does not undo earlier steps: after toggle(1), kCancel, toggle(1) the value
  // is still 1. The first end step wins, so kOk followed by kCancel gives 1, and a script without
  // an end counts as OK.
  const Case cases[] = {{{toggle(1), kCancel, toggle(1)}, 0, 1},
                        {{kCancel}, 0, 0},
                        {{toggle(1)}, 1, 1},
                        {{}, 1, 0},
                        {{kOk, kCancel}, 1, 0}};
  for (const Case &c : cases) {
    Built b;
    std::int32_t opened = -1, first = -1;
    const RunResult r = fixture.run(
        host,
        [&](PluginView &v) {
          build(v, b);
          opened = v.panel->open(b.panel, 7);
          first = valueOf(b.controls[0]);
          v.panel->destroy(b.panel);
        },
        scripted(c.script));
    EXPECT_EQ(opened, c.result);
    EXPECT_EQ(first, c.first);
    EXPECT_TRUE(r.faults.empty()) << faults(r);
  }
}

TEST_F(StandinPanel, RefusedPanelsAndControls) {
  Host host(testkit::smallScene());
  RunSetup setup;
  setup.refusePanel = true;
  // Starts as a non-null dummy that is not used as a panel, so the null check proves that create
  // itself returned null.
  LWPanelID panel = reinterpret_cast<LWPanelID>(1);
  RunResult r = fixture.run(
      host, [&](PluginView &v) { panel = v.panel->create("T", v.panel); }, setup);
  EXPECT_EQ(panel, nullptr);
  EXPECT_TRUE(r.panels.empty());
  EXPECT_TRUE(r.faults.empty()) << faults(r);

  // Resetting the whole setup also clears refusePanel; otherwise create would fail again and the
  // controls would not be tried.
  setup = {};
  setup.refuseControls = true;
  Built b;
  r = fixture.run(
      host,
      [&](PluginView &v) {
        // build returns after the null controls without touching them, so a refusal alone must
        // leave no fault.
        build(v, b);
        v.panel->destroy(b.panel);
      },
      setup);
  EXPECT_NE(b.panel, nullptr);
  EXPECT_EQ(b.controls[0], nullptr);
  EXPECT_TRUE(r.faults.empty()) << faults(r);
}

namespace {
// One row of the table below: a wrong use of the panel service and the fault text it must leave in
// the run's result.
struct MisuseCase {
  const char *what;
  std::function<void(PluginView &, Built &)> body; // runs on a built panel, destroyed after
  std::string fault;

  // Found by GoogleTest through argument lookup. It prints the expected fault; without it the test
  // parameter would be shown as raw bytes.
  friend void PrintTo(const MisuseCase &c, std::ostream *os) {
    *os << "fault " << testing::PrintToString(c.fault);
  }
};
class PanelMisuse : public testkit::FixtureModuleTest,
                    public testing::WithParamInterface<MisuseCase> {};
} // namespace

// Builds a proper panel first, so the row's body adds the one mistake. Other faults may be
// recorded too; the test asks just for the expected one.
TEST_P(PanelMisuse, IsRecordedAsAPluginFault) {
  Host host(testkit::smallScene());
  Built b;
  const RunResult r = fixture.run(host, [&](PluginView &v) {
    build(v, b);
    GetParam().body(v, b);
    // A body steers this step through b.panel. Set to null, it skips the destroy, as the row for a
    // panel not destroyed needs; left set after the body's own destroy, it makes this the second
    // one.
    if (b.panel != nullptr)
      v.panel->destroy(b.panel);
  });
  EXPECT_TRUE(hasFault(r, GetParam().fault)) << "faults:\n" << faults(r);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelMisuse,
    testing::Values(
        MisuseCase{"open flags not 7", [](PluginView &v, Built &b) { v.panel->open(b.panel, 3); },
                   "flags 3, not 7"},
        MisuseCase{"unknown tag",
                   [](PluginView &, Built &b) { b.controls[0]->get(b.controls[0], 7, &b.value); },
                   "unknown control tag 7"},
        MisuseCase{"value type not integer",
                   [](PluginView &, Built &b) {
                     // build left this record typed as integer, so the type is the one thing wrong
                     // with the call.
                     b.value.type = 4;
                     b.controls[0]->set(b.controls[0], CTL_VALUE, &b.value);
                   },
                   "type 4, not 2"},
        MisuseCase{
            "null value record",
            [](PluginView &, Built &b) { b.controls[0]->get(b.controls[0], CTL_VALUE, nullptr); },
            "null value record"},
        MisuseCase{"draw mode unknown",
                   [](PluginView &, Built &b) { b.controls[0]->draw(b.controls[0], 9); },
                   "unknown draw mode 9"},
        MisuseCase{"control type name",
                   [](PluginView &v, Built &b) {
                     LWControlDesc d{};
                     d.type = LWT_BOOLEAN;
                     v.panel->addControl(b.panel, "IntControl", &d, "x");
                   },
                   "\"IntControl\", not \"BoolControl\""},
        MisuseCase{"description type",
                   [](PluginView &v, Built &b) {
                     // The name is right and the type is wrong, the reverse of the row above, so
                     // each check is reached by itself. In the fault text 2 is LWT_INTEGER and 8
                     // is LWT_BOOLEAN.
                     LWControlDesc d{};
                     d.type = LWT_INTEGER;
                     v.panel->addControl(b.panel, "BoolControl", &d, "x");
                   },
                   "description of type 2, not 8"},
        MisuseCase{"null label",
                   [](PluginView &v, Built &b) {
                     LWControlDesc d{};
                     d.type = LWT_BOOLEAN;
                     v.panel->addControl(b.panel, "BoolControl", &d, nullptr);
                   },
                   "null label"},
        MisuseCase{"control after destroy",
                   [](PluginView &v, Built &b) {
                     v.panel->destroy(b.panel);
                     // Keeps the test from destroying the panel again, which would add a second,
                     // different fault. The controls still hold their old pointers, and the first
                     // one is used on purpose.
                     b.panel = nullptr;
                     b.controls[0]->draw(b.controls[0], DR_RENDER);
                   },
                   "control1 used after its panel was destroyed"},
        MisuseCase{"panel destroyed twice",
                   [](PluginView &v, Built &b) { v.panel->destroy(b.panel); },
                   "LWPanelFuncs.destroy: panel1 used after destroy"},
        MisuseCase{"panel never destroyed", [](PluginView &, Built &b) { b.panel = nullptr; },
                   "panel1 \"Test panel\" never destroyed"},
        MisuseCase{"globalFun not written",
                   [](PluginView &v, Built &b) {
                     // build has already written the right function, so it is cleared here, and
                     // the next addControl must notice.
                     v.panel->globalFun = nullptr;
                     LWControlDesc d{};
                     d.type = LWT_BOOLEAN;
                     v.panel->addControl(b.panel, "BoolControl", &d, "x");
                   },
                   "globalFun does not hold the activation's GlobalFunc"},
        MisuseCase{"create without the service record",
                   [](PluginView &v, Built &) {
                     // A second panel beside the built one. The body destroys it itself, because
                     // the test destroys just b.panel.
                     LWPanelID p = v.panel->create("Other", nullptr);
                     v.panel->destroy(p);
                   },
                   "second argument is not the panel service record"},
        MisuseCase{"unused panel member", [](PluginView &v, Built &) { v.panel->close(); },
                   "LWPanelFuncs.close: called"}),
    testkit::NamedByWhat{});

// The panel has four controls, so step 9 names none. The bad step is recorded as a fault and
// skipped; it neither ends the script nor changes the result, which is 1 for want of an end step.
TEST_F(StandinPanel, AScriptStepForAMissingControlIsReported) {
  Host host(testkit::smallScene());
  Built b;
  std::int32_t opened = -1;
  const RunResult r = fixture.run(
      host,
      [&](PluginView &v) {
        build(v, b);
        opened = v.panel->open(b.panel, 7);
        v.panel->destroy(b.panel);
      },
      scripted({toggle(9), toggle(1)}));
  EXPECT_EQ(opened, 1);
  EXPECT_TRUE(hasFault(r, "panel script: no control 9")) << faults(r);
  EXPECT_EQ(r.panels[0].controls[0].value, 1); // the rest of the script is still played
}
