// The pictures of a rig judged by a real browser: headless Chromium renders the SVG of an
// example, and the colours at the projected places of known bones and nulls are those of
// their fates. Names of every kind of byte come out well-formed and decoded.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/png_image.h"
#include "tests/support/rig_run.h"
#include "tests/support/tool_run.h"
#include "tools/plan/rig_picture.h"

namespace {

using plan::BoneLook;
using plan::PixelPoint;

// PELLION2_CHROMIUM, else chromium on PATH (Debian's package).
std::string chromiumPath() {
  if (const char *set = std::getenv("PELLION2_CHROMIUM"); set != nullptr && *set != '\0')
    return set;
  const char *path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    for (const char *name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate =
          std::filesystem::path(dirs.substr(start, end - start)) / name;
      if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0)
        return candidate.string();
    }
    start = end + 1;
  }
  return "";
}

// Chromium headless, quiet, offline, with a profile of its own in the directory.
testkit::Result chromium(const testkit::TempDir &dir, const std::string &arguments) {
  const std::string browser = chromiumPath();
  EXPECT_FALSE(browser.empty())
      << "no chromium: scripts/setup.sh all installs it, or set PELLION2_CHROMIUM";
  std::filesystem::create_directories(dir.file("profile"));
  std::string command = "timeout 120 " + testkit::quoted(browser) +
                        " --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update --disable-sync"
                        " --hide-scrollbars --force-device-scale-factor=1 --user-data-dir=" +
                        testkit::quoted(dir.file("profile"));
  if (geteuid() == 0)
    command += " --no-sandbox"; // Chromium's sandbox refuses to run as root
  return testkit::shell(command + " " + arguments);
}

testpng::Image render(const testkit::TempDir &dir, const std::string &svg,
                      const plan::PictureLayout &layout) {
  const std::string file = dir.write("picture.svg", svg);
  const std::string png = dir.file("picture.png");
  const int width = static_cast<int>(std::ceil(layout.width()));
  const int height = static_cast<int>(std::ceil(layout.height()));
  const testkit::Result run = chromium(
      dir, "--window-size=" + std::to_string(width) + "," + std::to_string(height) +
               " --screenshot=" + testkit::quoted(png) + " " + testkit::quoted("file://" + file));
  EXPECT_EQ(run.status, 0) << run.err;
  return testpng::decodePng(testkit::readFile(png));
}

std::array<int, 3> rgbOf(const char *hex) {
  auto part = [hex](int k) { return std::stoi(std::string(hex + 1 + 2 * k, 2), nullptr, 16); };
  return {part(0), part(1), part(2)};
}

double distanceToSegment(PixelPoint p, PixelPoint a, PixelPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

struct Sample {
  std::string what;
  PixelPoint at;
  const char *colour;
};

// For each look, a bone whose point 40% from base to tip lies clear of everything else, and
// every null clear of the other nulls, in each of the three views.
std::vector<Sample> samples(const plan::Picture &picture, const plan::PictureLayout &layout,
                            std::vector<BoneLook> &seen) {
  std::vector<Sample> out;
  for (std::size_t o = 0; o < picture.objects.size(); ++o) {
    const plan::PictureObject &object = picture.objects[o];
    for (std::size_t v = 0; v < plan::kViews; ++v) {
      const auto view = static_cast<plan::View>(v);
      std::vector<PixelPoint> base, tip, nulls;
      for (const plan::PictureBone &bone : object.bones) {
        base.push_back(layout.project(o, view, bone.base));
        tip.push_back(layout.project(o, view, bone.tip));
      }
      for (const plan::PictureNull &null : object.nulls)
        nulls.push_back(layout.project(o, view, null.position));
      auto clear = [&](PixelPoint p, std::size_t self) {
        for (std::size_t k = 0; k < base.size(); ++k)
          if (k != self && distanceToSegment(p, base[k], tip[k]) < 10)
            return false;
        for (const PixelPoint &n : nulls)
          if (std::hypot(p.x - n.x, p.y - n.y) < 10)
            return false;
        return true;
      };
      auto add = [&](const std::string &what, PixelPoint p, BoneLook look) {
        out.push_back({what, p, plan::lookColour(look)});
        if (std::find(seen.begin(), seen.end(), look) == seen.end())
          seen.push_back(look);
      };
      for (std::size_t k = 0; k < object.bones.size(); ++k) {
        const plan::PictureBone &bone = object.bones[k];
        const std::string what = std::string(plan::viewName(view)) + " " + bone.name;
        if (bone.look == BoneLook::GoalBone) {
          // Beside the centre of its dot, clear of the null's cross on top of it.
          bool alone = true;
          for (std::size_t j = 0; j < base.size(); ++j)
            if (j != k && std::hypot(base[j].x - base[k].x, base[j].y - base[k].y) < 14 &&
                object.bones[j].look == BoneLook::GoalBone)
              alone = false;
          if (alone)
            add(what, {base[k].x + 2.6, base[k].y + 2.6}, bone.look);
        } else if (std::hypot(tip[k].x - base[k].x, tip[k].y - base[k].y) >= 20) {
          const PixelPoint p{base[k].x + 0.4 * (tip[k].x - base[k].x),
                             base[k].y + 0.4 * (tip[k].y - base[k].y)};
          if (clear(p, k))
            add(what, p, bone.look);
        }
      }
      for (std::size_t n = 0; n < nulls.size(); ++n) {
        bool alone = true;
        for (std::size_t m = 0; m < nulls.size(); ++m)
          if (m != n && std::hypot(nulls[m].x - nulls[n].x, nulls[m].y - nulls[n].y) < 14)
            alone = false;
        if (alone)
          out.push_back({std::string(plan::viewName(view)) + " " + object.nulls[n].name, nulls[n],
                         plan::nullColour()});
      }
    }
  }
  return out;
}

void expectColours(const testpng::Image &image, const std::vector<Sample> &list) {
  EXPECT_GE(list.size(), 20u);
  for (const Sample &s : list) {
    const auto x = static_cast<std::uint32_t>(std::floor(s.at.x));
    const auto y = static_cast<std::uint32_t>(std::floor(s.at.y));
    ASSERT_LT(x, image.width);
    ASSERT_LT(y, image.height);
    const std::array<int, 3> got = image.at(x, y), want = rgbOf(s.colour);
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(got[k], want[k], 24)
          << s.what << " at (" << x << ", " << y << "): want " << s.colour;
  }
}

// The plan of the example character: plain bones, goal holders, floating dummies, a
// deactivated bone, goal bones and goal nulls, each where the layout puts it.
TEST(PlanPicture, ChromiumShowsEachFateWhereTheLayoutPutsIt) {
  const standin::Scene scene =
      standin::loadSceneFile(testkit::sourceDir() + "/examples/character.json");
  const plan::Picture picture = plan::pictureOfPlan(plan::makePlan(scene, plan::Options{}));
  const plan::PictureLayout layout(picture);
  const std::string svg = plan::pictureSvg(picture);

  // The tool writes the same picture.
  testkit::TempDir dir;
  const testkit::Result run =
      testkit::tool("plan " + testkit::quoted(testkit::sourceDir() + "/examples/character.json") +
                    " --svg " + testkit::quoted(dir.file("tool.svg")));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testkit::readFile(dir.file("tool.svg")), svg);

  std::vector<BoneLook> seen;
  const std::vector<Sample> list = samples(picture, layout, seen);
  for (const BoneLook look : {BoneLook::Plain, BoneLook::GoalHolder, BoneLook::Dummy,
                              BoneLook::Inactive, BoneLook::GoalBone})
    EXPECT_NE(std::find(seen.begin(), seen.end(), look), seen.end())
        << "no clear sample of " << plan::lookColour(look);
  std::size_t nullSamples = 0;
  for (const Sample &s : list)
    nullSamples += s.colour == std::string(plan::nullColour()) ? 1 : 0;
  EXPECT_GE(nullSamples, 7u);
  expectColours(render(dir, svg, layout), list);
}

// After the run: the goal holders, goal bones and nulls the run made, the dummies gone.
TEST(PlanPicture, ChromiumShowsTheRigAfterTheRun) {
  testkit::TempDir dir;
  const std::string input = testkit::sourceDir() + "/examples/character.json";
  const testkit::Result run = testkit::tool("run " + testkit::quoted(input) + " --svg " +
                                            testkit::quoted(dir.file("run.svg")));
  ASSERT_EQ(run.status, 0) << run.err;

  standin::Host host(standin::loadSceneFile(input));
  const standin::RunResult &result = testkit::runRig(host, testkit::sharedModule());
  const std::vector<standin::Handle> objects = {host.scene().objects.front()};
  const plan::Picture picture = plan::pictureOfScene(host.scene(), objects, result);
  const std::string svg = plan::pictureSvg(picture);
  EXPECT_EQ(testkit::readFile(dir.file("run.svg")), svg);
  for (const plan::PictureBone &bone : picture.objects.at(0).bones)
    EXPECT_NE(bone.look, BoneLook::Dummy) << bone.name;
  EXPECT_EQ(picture.objects[0].nulls.size(), 7u);

  const plan::PictureLayout layout(picture);
  std::vector<BoneLook> seen;
  const std::vector<Sample> list = samples(picture, layout, seen);
  for (const BoneLook look :
       {BoneLook::Plain, BoneLook::GoalHolder, BoneLook::Inactive, BoneLook::GoalBone})
    EXPECT_NE(std::find(seen.begin(), seen.end(), look), seen.end())
        << "no clear sample of " << plan::lookColour(look);
  expectColours(render(dir, svg, layout), list);
}

// Names of bytes that XML must escape, Shift-JIS names and Latin-1 names: the browser reads
// the file without a parse error and shows the decoded names.
TEST(PlanPicture, NamesComeOutEscapedAndDecoded) {
  standin::Scene scene = testkit::chainScene(
      {{"<Arm & \"Hand\">", -1}, {"\x94\x77\x8d\x9c", 0}, {"Caf\xe9", 1}, {"Tab\x01", 2}});
  const plan::Picture picture = plan::pictureOfPlan(plan::makePlan(scene, plan::Options{}));
  testkit::TempDir dir;
  const std::string file = dir.write("names.svg", plan::pictureSvg(picture));
  const testkit::Result dom = chromium(dir, "--dump-dom " + testkit::quoted("file://" + file));
  ASSERT_EQ(dom.status, 0) << dom.err;
  EXPECT_EQ(dom.out.find("parsererror"), std::string::npos) << dom.out.substr(0, 2000);
  for (const char *shown : {"&lt;Arm &amp; \"Hand\"&gt;", "背骨", "Café", "Tab\\x01"})
    EXPECT_NE(dom.out.find(shown), std::string::npos) << shown;
}

} // namespace
