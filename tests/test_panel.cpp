// The options panel as the animator meets it: labels, ghosting, values kept or not.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/rig_run.h"
#include "tools/plan/name_text.h"

namespace {

using standin::PanelStep;
using testkit::kCancel;
using testkit::kOk;
using testkit::setTo;
using testkit::toggle;

std::string fromCodePage932(const std::string &bytes) {
  const std::optional<std::string> text = plan::fromShiftJis(bytes);
  EXPECT_TRUE(text.has_value()) << bytes;
  return text.value_or("");
}

// One activation with the script; gives its panel.
standin::PanelRecord openPanel(const standin::Module &module, std::vector<PanelStep> script) {
  standin::Host host(testkit::chainScene({{"Hip", -1}}));
  standin::RunSetup setup;
  setup.panelScript = std::move(script);
  const standin::RunResult run = host.activate(module, setup);
  EXPECT_EQ(run.result, 0);
  EXPECT_TRUE(run.faults.empty()) << testkit::joined(run.faults);
  EXPECT_EQ(run.panels.size(), 1u);
  return run.panels.empty() ? standin::PanelRecord{} : run.panels[0];
}

std::vector<std::int32_t> values(const standin::PanelRecord &panel) {
  std::vector<std::int32_t> v;
  for (const auto &control : panel.controls) {
    v.push_back(control.value);
  }
  return v;
}

constexpr int kMaster = 6;
const int kGoalDependent[] = {7, 8, 9, 10, 11};

TEST(Panel, TitleTogglesAndLabels) {
  auto module = testkit::loadModule();
  const standin::PanelRecord panel = openPanel(*module, {kCancel});
  EXPECT_EQ(panel.title, "Varn_Pellion2 for LW[7.5] V2.21i");
  EXPECT_TRUE(panel.globalFunWritten);
  const std::vector<std::string> &labels = testkit::panelLabels();
  ASSERT_EQ(panel.controls.size(), labels.size());
  for (std::size_t i = 0; i < panel.controls.size(); ++i) {
    const standin::ControlRecord &control = panel.controls[i];
    EXPECT_EQ(control.typeName, "BoolControl");
    EXPECT_EQ(fromCodePage932(control.label), labels[i]) << "toggle " << i + 1;
    EXPECT_EQ(control.hasHandler, static_cast<int>(i) + 1 == kMaster) << "toggle " << i + 1;
    // The master is open with all on: nothing is drawn before the animator acts.
    EXPECT_TRUE(control.draws.empty()) << "toggle " << i + 1;
  }
  EXPECT_EQ(values(panel), std::vector<std::int32_t>(11, 1));
}

TEST(Panel, MasterGhostsTheFiveGoalDependentToggles) {
  auto module = testkit::loadModule();
  // Turning the master off and on in the open panel ghosts the five, then draws them again.
  standin::PanelRecord panel = openPanel(*module, {toggle(kMaster), toggle(kMaster), kCancel});
  for (int position = 1; position <= 11; ++position) {
    const auto &draws = panel.controls[static_cast<std::size_t>(position) - 1].draws;
    const bool dependent = std::find(std::begin(kGoalDependent), std::end(kGoalDependent),
                                     position) != std::end(kGoalDependent);
    const std::vector<std::int32_t> expected =
        dependent ? std::vector<std::int32_t>{2, 1} : std::vector<std::int32_t>{};
    EXPECT_EQ(draws, expected) << "toggle " << position;
  }
  // No other toggle draws anything.
  panel = openPanel(*module, {toggle(1), toggle(9), kCancel});
  for (const auto &control : panel.controls) {
    EXPECT_TRUE(control.draws.empty());
  }

  // Confirmed off, the next panel opens with the five ghosted, and they keep their ticks.
  openPanel(*module, testkit::scriptFor({{"goalAtEachTip", false}}));
  panel = openPanel(*module, {kCancel});
  for (int position = 1; position <= 11; ++position) {
    const auto &control = panel.controls[static_cast<std::size_t>(position) - 1];
    const bool dependent = position >= 7;
    const std::vector<std::int32_t> expected =
        dependent ? std::vector<std::int32_t>{2} : std::vector<std::int32_t>{};
    EXPECT_EQ(control.draws, expected) << "toggle " << position;
    EXPECT_EQ(control.value, position == kMaster ? 0 : 1) << "toggle " << position;
  }
}

TEST(Panel, GhostingGoesOutInTheFixedOrderBeforeTheValues) {
  auto module = testkit::loadModule();
  openPanel(*module, testkit::scriptFor({{"goalAtEachTip", false}}));
  standin::Host host(testkit::chainScene({{"Hip", -1}}));
  standin::RunSetup setup;
  setup.panelScript = {kCancel};
  const standin::RunResult run = host.activate(*module, setup);
  std::vector<std::string> controlCalls;
  for (const std::string &line : run.callLog) {
    if (line.rfind("LWControl.draw(", 0) == 0 || line.rfind("LWControl.set(", 0) == 0 ||
        line.rfind("LWPanelFuncs.open(", 0) == 0) {
      controlCalls.push_back(line.substr(0, line.find(',')));
    }
  }
  // Draws in the order noGoalFlag, goalFlag, insertGoalBones, optimizeGoalParents,
  // fullTimeIK; then the values in the transfer order; then the panel opens.
  const std::vector<std::string> expected = {
      "LWControl.draw(control7",  "LWControl.draw(control8",  "LWControl.draw(control9",
      "LWControl.draw(control10", "LWControl.draw(control11", "LWControl.set(control1",
      "LWControl.set(control2",   "LWControl.set(control3",   "LWControl.set(control6",
      "LWControl.set(control10",  "LWControl.set(control7",   "LWControl.set(control4",
      "LWControl.set(control5",   "LWControl.set(control8",   "LWControl.set(control9",
      "LWControl.set(control11",  "LWPanelFuncs.open(panel1"};
  // The build's two sets of the master (user data, handler) come before the draws.
  const auto firstDraw = std::find(controlCalls.begin(), controlCalls.end(), expected[0]);
  ASSERT_NE(firstDraw, controlCalls.end()) << testkit::joined(controlCalls);
  std::vector<std::string> tail(firstDraw, controlCalls.end());
  ASSERT_GE(tail.size(), expected.size()) << testkit::joined(tail);
  tail.resize(expected.size());
  EXPECT_EQ(testkit::joined(tail), testkit::joined(expected));
}

TEST(Panel, ValuesLastWhileLoadedAfterOkNotAfterCancel) {
  auto module = testkit::loadModule();
  // OK stores what the panel shows, deactivateFlagged included.
  openPanel(*module, testkit::scriptFor({{"deactivateFlagged", false}, {"noGoalFlag", false}}));
  std::vector<std::int32_t> expected(11, 1);
  expected[4] = 0;
  expected[6] = 0;
  EXPECT_EQ(values(openPanel(*module, {kCancel})), expected);
  // Changes then Cancel: the next panel shows the values of before.
  openPanel(*module, {toggle(1), toggle(5), kCancel});
  EXPECT_EQ(values(openPanel(*module, {kCancel})), expected);
  // OK without a change stores the same values again.
  openPanel(*module, {kOk});
  EXPECT_EQ(values(openPanel(*module, {kCancel})), expected);
  // A fresh load starts from all on again.
  module.reset();
  module = testkit::loadModule();
  EXPECT_EQ(values(openPanel(*module, {kCancel})), std::vector<std::int32_t>(11, 1));
}

TEST(Panel, AnyNonZeroValueCountsAsOn) {
  auto module = testkit::loadModule();
  // The master reported as 5: goals are made, and 5 is what the next panel shows.
  std::vector<PanelStep> script = testkit::scriptFor({});
  script.insert(script.end() - 1, setTo(kMaster, 5));
  standin::Host host(testkit::chainScene({{"Hip", -1}, {"Shin", 0}}));
  standin::RunSetup setup;
  setup.panelScript = script;
  const standin::RunResult run = host.activate(*module, setup);
  EXPECT_TRUE(run.faults.empty()) << testkit::joined(run.faults);
  EXPECT_EQ(testkit::items(host.scene(), "ShinGoal").size(), 1u);
  const standin::PanelRecord next = openPanel(*module, {kCancel});
  EXPECT_EQ(next.controls[kMaster - 1].value, 5);
  // While shown as 5 the master draws nothing ghosted.
  EXPECT_TRUE(next.controls[kGoalDependent[0] - 1].draws.empty());
}

} // namespace
