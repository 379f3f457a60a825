// The plug-in in the host of each Layout the stand-in can be (host/runtime/profiles.h): 7.5
// with Pellion2.p, whose records it reads as they are, and 9.6 to 2025 with x64/Pellion2.p,
// whose adapter views the 64-bit Layouts' records. Every shipped scene rigs alike under each,
// and each transcript is 7.5's as the profile's host is sent it; the activation takes the
// profile's class version, finds every service under the names the profile gives, labels its
// panel in the profile's encoding, and sends "CreateKey" in a form the host takes.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "options/option_list.h"
#include "rig_rules/commands.h"
#include "run_checks/run_invariants.h"
#include "tests/shipped_inputs.h"
#include "tests/support/rig_run.h"

namespace {

using standin::HostProfile;
using standin::RunResult;
using standin::RunSetup;
using standin::Scene;

// Every profile, and every later one with its newest names alone and with 7.5's alone.
std::vector<std::string> profileNames() {
  std::vector<std::string> names;
  for (const HostProfile &p : standin::hostProfiles())
    for (const char *suffix : {"", "-newest", "-oldest"})
      if (standin::findProfile(std::string(p.name) + suffix))
        names.push_back(std::string(p.name) + suffix);
  return names;
}

RunResult runUnder(const std::string &profile, const Scene &before, Scene *after = nullptr,
                   RunSetup setup = {}) {
  setup.hostProfile = profile;
  return testkit::runWith(before, setup, {}, after, testkit::sharedModuleFor(profile));
}

bool isCreateKey(const std::string &line) {
  return line.rfind("CreateKey ", 0) == 0;
}

// 7.5's transcript as the profile's host is sent it: in UTF-8 from 2023 (text.h: a byte a
// character), and "CreateKey" with the scope and channels where the host refuses the time
// alone, which the first key tells.
std::vector<std::string> asSentTo(const HostProfile &profile, const std::vector<std::string> &t75) {
  std::vector<std::string> sent;
  bool keyed = false;
  for (const std::string &line : t75) {
    std::string text = standin::textsInUtf8(profile) ? standin::bytesToUtf8(line) : line;
    if (line == rowOf(Command::CreateKeyAtZero).text &&
        profile.createKey == standin::KeyForms::WithScope) {
      if (!keyed)
        sent.push_back(text);
      keyed = true;
      text = rowOf(Command::CreateKeyAtZeroWithScope).text;
    }
    sent.push_back(text);
  }
  return sent;
}

TEST(HostProfiles, EveryShippedSceneRigsAlikeUnderEveryProfile) {
  const std::vector<std::string> files = testkit::shippedInputs();
  ASSERT_GT(files.size(), 40u);
  std::size_t rigged = 0;
  for (const std::string &file : files) {
    if (testkit::isRefusedInput(file.substr(testkit::sourceDir().size() + 1)))
      continue; // refused before any run (PlanIsRun.ExamplesAndFixtures holds it to that)
    Scene before;
    ASSERT_NO_THROW(before = testkit::loadInput(file)) << file;
    ++rigged;
    Scene after75;
    const RunResult run75 = runUnder("7.5", before, &after75);
    for (const std::string &name : profileNames()) {
      SCOPED_TRACE(file + " under " + name);
      const HostProfile &profile = *standin::findProfile(name)->profile;
      Scene after;
      const RunResult run = runUnder(name, before, &after);
      EXPECT_EQ(run.result, run75.result);
      EXPECT_EQ(testkit::joined(run.faults), "");
      EXPECT_EQ(testkit::listed(standin::commandViolations(run)), "");
      EXPECT_EQ(testkit::joined(run.transcript),
                testkit::joined(asSentTo(profile, run75.transcript)));
      const bool keyed = std::any_of(run75.transcript.begin(), run75.transcript.end(), isCreateKey);
      const bool probed = keyed && profile.createKey == standin::KeyForms::WithScope;
      EXPECT_EQ(run.rejections.size(), run75.rejections.size() + (probed ? 1 : 0));
      EXPECT_EQ(standin::writeScene(after), standin::writeScene(after75));
    }
  }
  EXPECT_GT(rigged, 40u);
}

// The host calls with its own class version and, while the plug-in does not take it, with
// each lower one: the plug-in takes 2 to 7, so a newer host than any it knows is taken at 7.
TEST(HostProfiles, TheActivationTakesTheHostsClassVersionOrCountsDownTo7) {
  const Scene scene = testkit::chainScene({{"Hip", -1}, {"Foot", 0}});
  for (const std::string &name : profileNames()) {
    SCOPED_TRACE(name);
    const RunResult run = runUnder(name, scene);
    EXPECT_EQ(run.result, AFUNC_OK);
    EXPECT_EQ(run.versions,
              std::vector<std::int32_t>{standin::findProfile(name)->profile->classVersion});
  }
  for (std::int32_t version = 2; version <= 9; ++version) {
    RunSetup setup;
    setup.classVersion = version;
    const RunResult run = runUnder("2025", scene, nullptr, setup);
    std::vector<std::int32_t> expected;
    for (std::int32_t v = version; v >= kLayoutGenericNewest; --v)
      expected.push_back(v);
    if (expected.empty())
      expected.push_back(version);
    EXPECT_EQ(run.versions, expected) << version;
    EXPECT_EQ(run.result, AFUNC_OK) << version;
    EXPECT_FALSE(run.transcript.empty()) << version;
  }
}

// Each service is asked for under its names newest first, down to the first the profile
// gives: the profile's own newest, or 7.5's where it gives only those.
TEST(HostProfiles, EachServiceIsTakenUnderTheNewestNameTheHostGives) {
  const Scene scene = testkit::chainScene({{"Hip", -1}});
  for (const std::string &name : profileNames()) {
    SCOPED_TRACE(name);
    const standin::ProfileChoice choice = *standin::findProfile(name);
    std::vector<std::string> expected;
    for (const LWServiceNames &row : kLWServiceNames)
      for (const char *const *asked = row.names; *asked != nullptr; ++asked) {
        expected.push_back("GlobalFunc(\"" + std::string(*asked) + "\", 0)");
        if (standin::servesName(choice, row.service, *asked))
          break;
      }
    const RunResult run = runUnder(name, scene);
    ASSERT_GE(run.callLog.size(), expected.size());
    EXPECT_EQ(testkit::joined(std::vector<std::string>(run.callLog.begin(),
                                                       run.callLog.begin() + expected.size())),
              testkit::joined(expected));
  }
}

// A service withheld under one of its names is given under none: a host without the bone
// record, whichever its names.
TEST(HostProfiles, AServiceWithheldUnderOneNameIsGivenUnderNone) {
  const Scene scene = testkit::chainScene({{"Hip", -1}});
  for (const std::string &name : {std::string("2025"), std::string("9.6-oldest")}) {
    RunSetup setup;
    setup.withheldServices = {LWBONEINFO_GLOBAL};
    const RunResult run = runUnder(name, scene, nullptr, setup);
    EXPECT_EQ(run.result, AFUNC_OK) << name;
    for (const std::string &line : run.callLog)
      EXPECT_EQ(line.rfind("LWBoneInfo.", 0), std::string::npos) << name << ": " << line;
    setup.withheldServices = {LWITEMINFO_GLOBAL};
    EXPECT_EQ(runUnder(name, scene, nullptr, setup).result, AFUNC_BADGLOBAL) << name;
  }
}

// From 2023 the panel's labels go out in UTF-8; before, in Shift-JIS as the plug-in keeps
// them. Either way the host finds every text well formed and the run goes as always.
TEST(HostProfiles, ThePanelIsLabelledInTheHostsEncoding) {
  const Scene scene = testkit::chainScene({{"Hip", -1}});
  for (const std::string &name : profileNames()) {
    SCOPED_TRACE(name);
    const RunResult run = runUnder(name, scene);
    ASSERT_EQ(run.panels.size(), 1u);
    const auto &controls = run.panels[0].controls;
    ASSERT_EQ(controls.size(), testkit::panelLabels().size());
    const bool utf8 = standin::textsInUtf8(*standin::findProfile(name)->profile);
#define PELLION2_SJIS_LABEL(field, label) label,
    static const char *const kShiftJis[] = {PELLION2_OPTION_LIST(PELLION2_SJIS_LABEL)};
#undef PELLION2_SJIS_LABEL
    for (std::size_t i = 0; i < controls.size(); ++i)
      EXPECT_EQ(controls[i].label, utf8 ? testkit::panelLabels()[i] : kShiftJis[i]) << i;
    EXPECT_EQ(testkit::joined(run.faults), "");
  }
}

// A host that refuses "CreateKey" with the time alone is sent the time, the scope and the
// channels from then on, once its first refusal told; a host of class version 2 is never
// sent the longer form, even when it refuses a key.
TEST(HostProfiles, CreateKeyGoesInTheFormTheHostTakes) {
  const Scene scene = testkit::chainScene({{"Hip", -1}, {"Spine", 0}, {"Head", 1}}, "Body");
  const RunResult run = runUnder("2024", scene);
  std::vector<std::string> keys;
  for (const std::string &line : run.transcript)
    if (isCreateKey(line))
      keys.push_back(line);
  ASSERT_GE(keys.size(), 2u);
  EXPECT_EQ(keys[0], "CreateKey 0");
  for (std::size_t i = 1; i < keys.size(); ++i)
    EXPECT_EQ(keys[i], "CreateKey 0 0 511") << i;
  ASSERT_EQ(run.rejections.size(), 1u);
  EXPECT_EQ(run.rejections[0].command, "CreateKey 0");

  const RunResult plain = runUnder("7.5", scene);
  const auto first = std::find_if(plain.transcript.begin(), plain.transcript.end(), isCreateKey);
  ASSERT_NE(first, plain.transcript.end());
  RunSetup refusing;
  refusing.rejectCommands = {static_cast<std::size_t>(first - plain.transcript.begin()) + 1};
  for (const char *name : {"7.5", "9.6"}) {
    const RunResult refused = runUnder(name, scene, nullptr, refusing);
    EXPECT_EQ(testkit::joined(refused.transcript), testkit::joined(plain.transcript)) << name;
  }
}

} // namespace
