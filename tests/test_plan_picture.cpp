// The pictures of a rig judged by a real browser: headless Chromium renders the SVG of an
// example, and the colours at the projected places of known bones and nulls are those of
// their fates. Names of every kind of byte come out well-formed and decoded.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"
#include "run_checks/random_scene.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/paths.h"
#include "tests/support/png_image.h"
#include "tests/support/rig_run.h"
#include "tests/support/tool_run.h"
#include "tools/chains/run_names.h"
#include "tools/plan/rig_picture.h"

namespace {

using plan::BoneLook;
using plan::PixelPoint;

// PELLION2_CHROMIUM, else chromium on PATH (Debian's package).
std::string chromiumPath() {
  // An empty variable counts as unset, so the search of PATH still runs. A set value is returned
  // without the access check the PATH candidates get; a wrong one shows up later as a failed
  // status of the command.
  if (const char *set = std::getenv("PELLION2_CHROMIUM"); set != nullptr && *set != '\0')
    return set;
  const char *path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin";
  // With no further colon, find returns npos and min turns it into the length, so the last entry
  // is taken too. For "/a:/b" (length 5) start goes 0, 3, 6: the entries are "/a" and "/b", and 6
  // > 5 ends the loop.
  for (std::size_t start = 0; start <= dirs.size();) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    for (const char *name : {"chromium", "chromium-browser"}) {
      const std::filesystem::path candidate =
          std::filesystem::path(dirs.substr(start, end - start)) / name;
      // An empty entry of PATH leaves the bare name, with no parent path. It is skipped, so the
      // current directory is never searched by way of an empty entry.
      if (!candidate.parent_path().empty() && access(candidate.c_str(), X_OK) == 0)
        return candidate.string();
    }
    start = end + 1;
  }
  // The empty string means that nothing was found; chromium() turns it into a test failure that
  // tells how to install one.
  return "";
}

// Chromium headless, quiet, offline, with a profile of its own in the directory.
testkit::Result chromium(const testkit::TempDir &dir, const std::string &arguments) {
  const std::string browser = chromiumPath();
  // EXPECT and not ASSERT, because gtest's fatal checks can only stand in functions that return
  // void. The command is therefore still built and run after this failure.
  EXPECT_FALSE(browser.empty())
      << "no chromium: scripts/setup.sh all installs it, or set PELLION2_CHROMIUM";
  std::filesystem::create_directories(dir.file("profile"));
  // The scale factor of 1 keeps one unit of the SVG to one pixel of the screenshot, which
  // expectColours relies on when it uses layout coordinates as pixel indices. Scrollbars would
  // cover part of the picture, and timeout ends a browser that hangs after 120 seconds.
  std::string command = "timeout 120 " + testkit::quoted(browser) +
                        " --headless --disable-gpu --disable-quic --no-first-run"
                        " --disable-background-networking --disable-component-update --disable-sync"
                        " --hide-scrollbars --force-device-scale-factor=1 --user-data-dir=" +
                        testkit::quoted(dir.file("profile"));
  if (geteuid() == 0)
    command += " --no-sandbox"; // Chromium's sandbox refuses to run as root
  return testkit::shell(command + " " + arguments);
}

// Writes the SVG into the directory, takes a screenshot in a window of the layout's size and
// decodes it. Sizes are rounded up, so a layout 640.2 wide gets a window of 641 and its last
// partial column is kept. A second call with the same directory overwrites picture.svg and
// picture.png, so the image has to be read before the next call.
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

// Takes exactly "#" and six hex digits: part(k) skips the "#" and reads the two digits at 1 + 2k.
// "#f7f7f7" gives 247, 247, 247. A colour word or the three-digit form does not fit this reading.
std::array<int, 3> rgbOf(const char *hex) {
  auto part = [hex](int k) { return std::stoi(std::string(hex + 1 + 2 * k, 2), nullptr, 16); };
  return {part(0), part(1), part(2)};
}

// Projects p on the line through a and b and clamps the foot to the segment. For a (0, 0), b (10,
// 0) and p (13, 4), t is 1.3, clamped to 1, and the distance is that to b, 5. A segment of no
// length takes t = 0, which makes it the distance to a and avoids dividing by zero.
double distanceToSegment(PixelPoint p, PixelPoint a, PixelPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// One point to compare with the screenshot: the text for a failure message, the place in layout
// coordinates, and the "#rrggbb" expected there. The colour is a pointer the sample does not own,
// so its text must outlive the list.
struct Sample {
  std::string what;
  PixelPoint at;
  const char *colour;
};

// For each look, a bone whose point 40% from base to tip lies clear of everything else, and
// every null clear of the other nulls, in each of the three views; each in the colour the
// picture fills it with.
std::vector<Sample> samples(const plan::Picture &picture, const plan::PictureLayout &layout,
                            std::vector<BoneLook> &seen) {
  // Looks that got a sample are added to the caller's list, which is not emptied here; a caller
  // that reuses it for another picture clears it first.
  std::vector<Sample> out;
  for (std::size_t o = 0; o < picture.objects.size(); ++o) {
    const plan::PictureObject &object = picture.objects[o];
    for (std::size_t v = 0; v < plan::kViews; ++v) {
      const auto view = static_cast<plan::View>(v);
      // These run parallel to object.bones and object.nulls, so index k means the same bone in
      // base, tip and the object. Nothing may be left out while filling them.
      std::vector<PixelPoint> base, tip, nulls;
      for (const plan::PictureBone &bone : object.bones) {
        base.push_back(layout.project(o, view, bone.base));
        tip.push_back(layout.project(o, view, bone.tip));
      }
      for (const plan::PictureNull &null : object.nulls)
        nulls.push_back(layout.project(o, view, null.position));
      // The bone the point lies on is passed as self and skipped, since its own distance is zero.
      // Ten pixels is also the largest reach expectPlacedWell allows a bone, so a neighbour of
      // full width does not cover the sample.
      auto clear = [&](PixelPoint p, std::size_t self) {
        for (std::size_t k = 0; k < base.size(); ++k)
          if (k != self && distanceToSegment(p, base[k], tip[k]) < 10)
            return false;
        for (const PixelPoint &n : nulls)
          if (std::hypot(p.x - n.x, p.y - n.y) < 10)
            return false;
        return true;
      };
      // A look enters the seen list only along with a sample of it, once however many bones share
      // it. That lets the tests tell a look that was checked from one that merely occurs in the
      // picture.
      auto add = [&](const std::string &what, PixelPoint p, const plan::PictureBone &bone) {
        out.push_back({what, p, plan::boneColour(picture, bone)});
        if (std::find(seen.begin(), seen.end(), bone.look) == seen.end())
          seen.push_back(bone.look);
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
          // The offset of 2.6 each way lands about 3.7 pixels from the centre, within the reach of
          // 5 that expectPlacedWell gives a bone drawn as a dot. Only other goal bones nearer than
          // 14 pixels drop the sample.
          if (alone)
            add(what, {base[k].x + 2.6, base[k].y + 2.6}, bone);
        } else if (std::hypot(tip[k].x - base[k].x, tip[k].y - base[k].y) >= 20) {
          // Bones drawn shorter than 20 pixels get no sample. For a base at (100, 100) and a tip
          // at (150, 100) the point is (120, 100).
          const PixelPoint p{base[k].x + 0.4 * (tip[k].x - base[k].x),
                             base[k].y + 0.4 * (tip[k].y - base[k].y)};
          if (clear(p, k))
            add(what, p, bone);
        }
      }
      // Nulls are sampled at their centre and tested against other nulls alone, so a bone beneath
      // one does not drop it. Of two nulls nearer than 14 pixels neither is sampled, as the test
      // works both ways.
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
  // Without a least count, a picture whose samples were all dropped as unclear would pass with
  // nothing compared.
  EXPECT_GE(list.size(), 20u);
  for (const Sample &s : list) {
    // A coordinate is rounded down to the pixel that contains it: 12.7 lies in column 12.
    const auto x = static_cast<std::uint32_t>(std::floor(s.at.x));
    const auto y = static_cast<std::uint32_t>(std::floor(s.at.y));
    // A point beyond the image ends the whole check here, before the image is asked for that
    // pixel.
    ASSERT_LT(x, image.width);
    ASSERT_LT(y, image.height);
    const std::array<int, 3> got = image.at(x, y), want = rgbOf(s.colour);
    // Each channel may be off by 24 of 255 either way, so a wanted 100 accepts 76 to 124.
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
  const plan::Picture picture =
      plan::pictureOfPlan(plan::makePlan(testkit::sharedModule(), scene, plan::Options{}));
  const plan::PictureLayout layout(picture);
  const std::string svg = plan::pictureSvg(picture);

  // The tool writes the same picture.
  testkit::TempDir dir;
  // The tool runs as a separate process and must write the very bytes made here. What the browser
  // then shows of this SVG holds for the tool's file as well.
  const testkit::Result run =
      testkit::tool("plan " + testkit::quoted(testkit::sourceDir() + "/examples/character.json") +
                    " --svg " + testkit::quoted(dir.file("tool.svg")));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(testkit::readFile(dir.file("tool.svg")), svg);

  std::vector<BoneLook> seen;
  const std::vector<Sample> list = samples(picture, layout, seen);
  // Each look needs at least one sample. Otherwise a change to the example or the layout that
  // crowds out, say, every deactivated bone would leave that colour unchecked without a failure.
  for (const BoneLook look : {BoneLook::Plain, BoneLook::GoalHolder, BoneLook::Dummy,
                              BoneLook::Inactive, BoneLook::GoalBone})
    EXPECT_NE(std::find(seen.begin(), seen.end(), look), seen.end())
        << "no clear sample of " << plan::lookColour(look);
  std::size_t nullSamples = 0;
  // One side is made a std::string so that the texts are compared; two char pointers would be
  // compared by address.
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
  // Fatal, because the file this run writes is read and compared below.
  ASSERT_EQ(run.status, 0) << run.err;

  standin::Host host(standin::loadSceneFile(input));
  // The same run once more, in this process: its result and the changed scene are what the picture
  // is made from, and that picture must equal the tool's byte for byte.
  const standin::RunResult &result = testkit::runRig(host, testkit::sharedModule());
  const std::vector<standin::Handle> objects = {host.scene().objects.front()};
  const plan::Picture picture = plan::pictureOfScene(host.scene(), objects, result);
  const std::string svg = plan::pictureSvg(picture);
  EXPECT_EQ(testkit::readFile(dir.file("run.svg")), svg);
  // at(0) throws when the picture has no object, so the plain index after this loop is in range.
  for (const plan::PictureBone &bone : picture.objects.at(0).bones)
    EXPECT_NE(bone.look, BoneLook::Dummy) << bone.name;
  EXPECT_EQ(picture.objects[0].nulls.size(), 7u);

  const plan::PictureLayout layout(picture);
  std::vector<BoneLook> seen;
  const std::vector<Sample> list = samples(picture, layout, seen);
  // Dummy is missing from these looks because the loop above requires that none is left after the
  // run.
  for (const BoneLook look :
       {BoneLook::Plain, BoneLook::GoalHolder, BoneLook::Inactive, BoneLook::GoalBone})
    EXPECT_NE(std::find(seen.begin(), seen.end(), look), seen.end())
        << "no clear sample of " << plan::lookColour(look);
  expectColours(render(dir, svg, layout), list);
}

// The colours of the chains by shape stay apart from one another and from the neutral grey,
// the nulls' red and the views' ground: CIE76 distances in CIELAB (D65).
TEST(PlanPicture, ChainColoursStayApart) {
  // Turns "#rrggbb" into lightness and two colour axes: the channels are made linear, mixed into
  // X, Y and Z, divided by the white point and passed through f. White, "#ffffff", has every
  // channel 1, so x, y and z are about 1, which gives a lightness of 100 and both axes near 0.
  const auto lab = [](const char *hex) {
    const std::array<int, 3> rgb = rgbOf(hex);
    double c[3];
    for (int k = 0; k < 3; ++k) {
      const double v = rgb[k] / 255.0;
      // Dark channels take the straight piece: 10 of 255 is 0.039 and is divided by 12.92, while
      // 11 of 255 is 0.043 and takes the power.
      c[k] = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
    // The two pieces meet at the threshold: at t = 0.008856 both come to about 0.207, so nearly
    // equal dark colours do not jump apart.
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116; };
    return std::array<double, 3>{116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
  };
  const auto apart = [&](const char *a, const char *b) {
    const auto p = lab(a), q = lab(b);
    return std::hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]);
  };
  const auto palette = plan::chainPalette();
  // The figure drawn by shape below has eight chains and wants a colour of its own for each, so a
  // shorter palette could not serve it.
  ASSERT_GE(palette.size(), 8u);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    // Starting at i + 1 takes each pair once and never a colour with itself, whose distance of 0
    // would fail. Eight colours make 28 pairs.
    for (std::size_t j = i + 1; j < palette.size(); ++j)
      EXPECT_GE(apart(palette[i], palette[j]), 25.0) << palette[i] << " " << palette[j];
    // The ground is written out here as a literal, so it has to follow the picture's own ground if
    // that changes. These three must be at least 30 away, more than the 25 asked between chains.
    for (const char *other : {plan::namedColour(), plan::nullColour(), "#f7f7f7"})
      EXPECT_GE(apart(palette[i], other), 30.0) << palette[i] << " " << other;
  }
}

// By shape: each chain in its own colour, a bone its flag keeps as named in the neutral one,
// in the plan's picture and in the run's, as the browser draws them.
TEST(PlanPicture, ChromiumShowsEachChainByShapeInItsOwnColour) {
  standin::Scene scene = standin::loadSceneFile(testkit::sceneFixturePath("figure_skelegons.json"));
  standin::Item &figure = scene.items[static_cast<std::size_t>(scene.objects.front())];
  // The flag is put on in the scene itself, before anything is planned. The plan, the run in this
  // process and the file saved for the tool thus all start from the same flagged name.
  for (standin::Polygon &polygon : figure.mesh->polygons)
    if (polygon.tags[standin::kPartTag] == "lHand")
      polygon.tags[standin::kPartTag] = "lHand_N";
  const plan::Picture planned =
      plan::pictureOfPlan(plan::makePlanByShape(testkit::sharedModule(), scene, plan::Options{}));
  ASSERT_TRUE(planned.byChain);
  std::map<std::string, std::set<std::string>> colours; // of each chain's bones
  // Bones are grouped by the name of their chain, those with a negative chain index under "left as
  // named". Goal bones are passed over, so their colour does not count towards a chain's.
  for (const plan::PictureBone &bone : planned.objects.at(0).bones)
    if (bone.look != BoneLook::GoalBone)
      colours[bone.chain >= 0 ? planned.objects[0].chains.at(static_cast<std::size_t>(bone.chain))
                              : "left as named"]
          .insert(plan::boneColour(planned, bone));
  EXPECT_EQ(colours.at("left as named"), std::set<std::string>{plan::namedColour()});
  std::set<std::string> used;
  // Two faults are told apart: a chain in two colours has a set of size 2 and fails here, while
  // two chains that share a colour make the set of used colours smaller than the number of groups,
  // 8 against 9, and fail below.
  for (const auto &[chain, set] : colours) {
    EXPECT_EQ(set.size(), 1u) << chain;
    used.insert(set.begin(), set.end());
  }
  EXPECT_EQ(colours.size(), 9u); // eight chains and the one bone left as named
  EXPECT_EQ(used.size(), colours.size());

  testkit::TempDir dir;
  const std::string svg = plan::pictureSvg(planned);
  EXPECT_NE(svg.find("each chain by shape in its own colour"), std::string::npos);
  EXPECT_NE(svg.find("left as named"), std::string::npos);
  std::vector<BoneLook> seen;
  expectColours(render(dir, svg, plan::PictureLayout(planned)),
                samples(planned, plan::PictureLayout(planned), seen));

  // The run on the chains' names, every bone's own name given back, drawn so too.
  standin::Scene named = scene;
  // The names for the run go on the copy. The scene keeps its own names, which the file for the
  // tool needs later.
  const chains::RunNames names =
      chains::nameChainsForRun(named, {named.objects.front()}, true, true);
  // The copy is moved into the host, so from here on it is read through host.scene().
  standin::Host host(std::move(named));
  const standin::RunResult &run = testkit::runRig(host, testkit::sharedModule());
  // This has to come after the run, which works on the chains' names, and before the picture,
  // which is to show each bone's own.
  chains::giveNamesBack(host.scene(), names, run);
  const plan::Picture after =
      plan::pictureOfScene(host.scene(), {host.scene().objects.front()}, run, &names);
  const std::string input = dir.file("figure.json");
  // The scene saved is the one without the chains' names: the tool is told --chains shape and
  // gives them itself.
  standin::saveSceneFile(scene, input);
  const testkit::Result tool =
      testkit::tool("run " + testkit::quoted(input) + " --chains shape --svg " +
                    testkit::quoted(dir.file("run.svg")));
  ASSERT_EQ(tool.status, 0) << tool.err;
  const std::string drawn = plan::pictureSvg(after);
  EXPECT_EQ(testkit::readFile(dir.file("run.svg")), drawn);
  // The checks inside the loop say nothing if neither bone is there. The count of two makes sure
  // that both were met under their own names.
  std::size_t ownNames = 0;
  for (const plan::PictureBone &bone : after.objects.at(0).bones) {
    ownNames += bone.name == "lShldr" || bone.name == "lHand" ? 1 : 0;
    if (bone.name == "lHand") { // its flag taken off by the run
      EXPECT_EQ(bone.chain, -1);
    } else if (bone.name == "lShldr") {
      EXPECT_EQ(after.objects[0].chains.at(static_cast<std::size_t>(bone.chain)), "lCollar");
    }
  }
  EXPECT_EQ(ownNames, 2u);
  // Emptied so that looks noted for the planned picture do not carry over to this one.
  seen.clear();
  expectColours(render(dir, drawn, plan::PictureLayout(after)),
                samples(after, plan::PictureLayout(after), seen));
}

// Strict comparisons, so boxes that only touch do not overlap: 0 to 10 and 10 to 20 may stand side
// by side.
bool overlaps(const plan::PixelBox &a, const plan::PixelBox &b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A point on the edge counts as inside. A coordinate that is not a number fails every comparison
// and so counts as outside.
bool inside(const plan::PixelBox &outer, PixelPoint p) {
  return p.x >= outer.left && p.x <= outer.right && p.y >= outer.top && p.y <= outer.bottom;
}

// The shortest distance from a segment to a box, 0 where they meet. With a equal to b it is the
// distance from a point, which is how nulls are measured.
double segmentToBox(PixelPoint a, PixelPoint b, const plan::PixelBox &box) {
  // Sampled finely: a fault here is a pixel or more, the samples lie a tenth apart.
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  // Ten steps to a pixel: a segment 3.25 long gets 32. At least one step keeps k / steps from
  // dividing zero by zero when both ends are the same. Bones and nulls without finite places are
  // filtered out by the caller, as their length could not be cast to an int.
  const int steps = std::max(1, static_cast<int>(length * 10));
  double best = INFINITY;
  for (int k = 0; k <= steps; ++k) {
    const double t = static_cast<double>(k) / steps;
    const PixelPoint p{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
    // Zero while the point lies between the two edges. For a box from 10 to 20, a point at 7 gives
    // 3 and a point at 15 gives the largest of -5, 0 and -5, which is 0.
    const double dx = std::max({box.left - p.x, 0.0, p.x - box.right});
    const double dy = std::max({box.top - p.y, 0.0, p.y - box.bottom});
    best = std::min(best, std::hypot(dx, dy));
  }
  return best;
}

// No label over another label, a bone (its drawn width) or a null; no line to a led label
// across a label, a null or another bone; each view holds what it draws and no more than
// that with its padding. Returns how many labels were placed.
std::size_t expectPlacedWell(const plan::Picture &picture, const std::string &what) {
  const plan::PictureLayout layout(picture);
  std::size_t placed = 0;
  for (std::size_t o = 0; o < picture.objects.size(); ++o) {
    const plan::PictureObject &object = picture.objects[o];
    for (std::size_t v = 0; v < plan::kViews; ++v) {
      const auto view = static_cast<plan::View>(v);
      const std::string where = what + ", " + plan::viewName(view);
      const plan::PixelBox &frame = layout.viewBox(o, view);
      std::vector<PixelPoint> base, tip;
      std::vector<double> reach;
      // Starts inside out, so the first thing held sets all four sides. If it is still inside out
      // at the end, the view drew nothing and the check of its size is skipped.
      plan::PixelBox held{INFINITY, INFINITY, -INFINITY, -INFINITY};
      auto hold = [&held](PixelPoint p, double r) {
        held = {std::min(held.left, p.x - r), std::min(held.top, p.y - r),
                std::max(held.right, p.x + r), std::max(held.bottom, p.y + r)};
      };
      for (const plan::PictureBone &bone : object.bones) {
        base.push_back(layout.project(o, view, bone.base));
        tip.push_back(layout.project(o, view, bone.tip));
        const double length =
            std::hypot(tip.back().x - base.back().x, tip.back().y - base.back().y);
        // Half the width a bone is taken to be drawn with: 5 for one under 2 pixels long, else 12%
        // of the length kept between 3 and 10. A length of 50 gives 6, 20 gives 3 and 200 gives
        // 10. It has to agree with the drawing, since every clearance from a bone below is
        // measured by it.
        reach.push_back(length < 2.0 ? 5.0 : std::clamp(0.12 * length, 3.0, 10.0));
        // One test for four coordinates: an infinity or a NaN in any of them leaves the sum not
        // finite. Such a bone keeps its entry in the vectors, so the indices still match, but
        // takes no part in the checks.
        if (std::isfinite(base.back().x + base.back().y + tip.back().x + tip.back().y)) {
          EXPECT_TRUE(inside(frame, base.back()) && inside(frame, tip.back()))
              << where << ": " << bone.name << " outside its view";
          hold(base.back(), reach.back());
          hold(tip.back(), reach.back());
        }
      }
      std::vector<PixelPoint> nulls;
      for (const plan::PictureNull &null : object.nulls) {
        nulls.push_back(layout.project(o, view, null.position));
        if (std::isfinite(nulls.back().x + nulls.back().y)) {
          EXPECT_TRUE(inside(frame, nulls.back())) << where << ": " << null.name;
          hold(nulls.back(), 7.0);
        }
      }
      const std::vector<plan::PlacedLabel> &labels = layout.labels(o, view);
      placed += labels.size();
      for (std::size_t i = 0; i < labels.size(); ++i) {
        const plan::PlacedLabel &label = labels[i];
        const std::string name = object.bones.at(label.bone).name;
        // The small allowance takes up the rounding in right minus left; a label exactly as wide
        // as its name must pass.
        EXPECT_GE(label.box.right - label.box.left + 1e-6, plan::labelWidth(name));
        EXPECT_TRUE(inside(frame, {label.box.left, label.box.top}) &&
                    inside(frame, {label.box.right, label.box.bottom}))
            << where << ": label " << name << " outside its view";
        // Labels count as held as well, so the frame may be as large as they need and no larger.
        held = {std::min(held.left, label.box.left), std::min(held.top, label.box.top),
                std::max(held.right, label.box.right), std::max(held.bottom, label.box.bottom)};
        for (std::size_t j = i + 1; j < labels.size(); ++j)
          EXPECT_FALSE(overlaps(label.box, labels[j].box))
              << where << ": labels " << name << " and " << object.bones[labels[j].bone].name;
        for (std::size_t k = 0; k < base.size(); ++k)
          if (std::isfinite(base[k].x + base[k].y + tip[k].x + tip[k].y)) {
            EXPECT_GT(segmentToBox(base[k], tip[k], label.box), reach[k])
                << where << ": label " << name << " over bone " << object.bones[k].name;
          }
        for (std::size_t n = 0; n < nulls.size(); ++n)
          if (std::isfinite(nulls[n].x + nulls[n].y)) {
            // The null is passed as a segment of no length.
            EXPECT_GT(segmentToBox(nulls[n], nulls[n], label.box), 6.0)
                << where << ": label " << name << " over null " << object.nulls[n].name;
          }
        // What follows is about the line from a bone to its label, which a label that is not led
        // does not have.
        if (!label.led)
          continue;
        // Runs over all the other labels, not just the later ones: that the line to i keeps off
        // label j says nothing of the line to j.
        for (std::size_t j = 0; j < labels.size(); ++j)
          if (j != i) {
            EXPECT_GT(segmentToBox(label.from, label.to, labels[j].box), 0.0)
                << where << ": the line to " << name << " crosses a label";
          }
        for (std::size_t k = 0; k < base.size(); ++k) {
          // It may start under a bone (a short bone's middle under another), never cross one.
          if (k == label.bone || !std::isfinite(base[k].x + base[k].y + tip[k].x + tip[k].y) ||
              distanceToSegment(label.from, base[k], tip[k]) <= reach[k])
            continue;
          // The line is tested at 21 points, one every 5% of its length, so on a line of 100
          // pixels they lie 5 apart. The 0.01 allows for rounding where a line passes exactly at
          // the bone's reach.
          for (int step = 0; step <= 20; ++step) {
            const double t = step / 20.0;
            const PixelPoint p{label.from.x + t * (label.to.x - label.from.x),
                               label.from.y + t * (label.to.y - label.from.y)};
            EXPECT_GE(distanceToSegment(p, base[k], tip[k]), reach[k] - 0.01)
                << where << ": the line to " << name << " crosses bone " << object.bones[k].name;
          }
        }
        // As with bones, a null within 7 pixels of the line's start is excused. For the others a
        // null is a point, so the distance to the whole line is exact and needs no steps.
        for (std::size_t n = 0; n < nulls.size(); ++n) {
          if (!std::isfinite(nulls[n].x + nulls[n].y) ||
              std::hypot(label.from.x - nulls[n].x, label.from.y - nulls[n].y) <= 7.0)
            continue;
          EXPECT_GE(distanceToSegment(nulls[n], label.from, label.to), 7.0 - 0.01)
              << where << ": the line to " << name << " crosses null " << object.nulls[n].name;
        }
      }
      // Sized to what it holds: its padding round it, or the least a view takes (the header).
      if (held.left <= held.right) {
        // Allows 24 pixels of padding on each side and half a pixel for rounding. Contents 200
        // wide allow a frame of 248.5; contents 40 wide would allow 88.5, so the least size of 120
        // applies.
        EXPECT_LE(frame.right - frame.left, std::max(held.right - held.left + 48.0 + 0.5, 120.0))
            << where;
        EXPECT_LE(frame.bottom - frame.top, std::max(held.bottom - held.top + 48.0 + 0.5, 120.0))
            << where;
      }
    }
  }
  // The caller needs the count, because a layout that placed no labels at all would pass every
  // check above.
  return placed;
}

// A rig of many bones close together: random chains in a small room, names of all lengths.
standin::Scene crowdedScene(std::uint64_t seed, int count) {
  // All choices come from the seed, so the same arguments give the same scene. The label test
  // relies on this when it builds the crowd a second time.
  standin::Choices choose = standin::seededChoices(seed);
  std::vector<testkit::BoneSpec> specs;
  // A bone's parent is -1 or an earlier bone, since the range stops at b - 1. No bone can become
  // its own ancestor.
  for (int b = 0; b < count; ++b)
    specs.push_back({standin::randomName(choose), b == 0 ? -1 : choose.between(-1, b - 1)});
  standin::Scene scene = testkit::chainScene(specs, "Crowd");
  for (const standin::Handle h : scene.items[static_cast<std::size_t>(scene.objects[0])].bones) {
    standin::Item &bone = scene.items[static_cast<std::size_t>(h)];
    // Offsets stay within half a unit of the parent and turns are multiples of 45 degrees, which
    // packs the bones together. Rest lengths start at 0, so bones drawn as dots occur too.
    bone.position = {choose.between(-10, 10) / 20.0, choose.between(-10, 10) / 20.0,
                     choose.between(-10, 10) / 20.0};
    bone.rotation = {choose.between(-4, 4) * 45.0, choose.between(-4, 4) * 45.0, 0.0};
    bone.restLength = choose.between(0, 6) / 10.0;
  }
  return scene;
}

// The examples, the fixtures, random scenes and a crowded rig, planned and run.
TEST(PlanPicture, LabelsKeepOffBonesNullsAndOneAnother) {
  std::vector<std::pair<std::string, standin::Scene>> scenes;
  // Files with other endings, such as runs.txt among the fixtures, are passed over. The iterator
  // gives no fixed order, which does no harm: each scene is judged alone and the counts are added
  // up.
  for (const char *dir : {"examples", "tests/fixtures/scenes"})
    for (const auto &entry :
         std::filesystem::directory_iterator(testkit::sourceDir() + "/" + dir)) {
      const std::string path = entry.path().string();
      if (path.ends_with(".json"))
        scenes.emplace_back(path, standin::loadSceneFile(path));
      else if (path.ends_with(".lwo"))
        scenes.emplace_back(path, standin::sceneFromObjectFile(path));
    }
  for (std::uint64_t seed = 1; seed <= 40; ++seed) {
    standin::Choices choose = standin::seededChoices(seed);
    scenes.emplace_back("random scene " + std::to_string(seed), standin::randomScene(choose));
  }
  scenes.emplace_back("a crowded rig", crowdedScene(7, 160));
  std::size_t labels = 0;
  for (const auto &[what, scene] : scenes) {
    const plan::Plan p = plan::makePlan(testkit::sharedModule(), scene, plan::Options{});
    labels += expectPlacedWell(plan::pictureOfPlan(p), what + ", plan");
    // The run changes its scene, so the host gets a copy and the one in the list stays as planned.
    standin::Host host{standin::Scene(scene)};
    const standin::RunResult &run = testkit::runRig(host, testkit::sharedModule());
    // Takes the objects from the plan, so the picture after the run covers the same ones in the
    // same order.
    std::vector<standin::Handle> objects;
    for (const plan::ObjectPlan &object : p.objects)
      objects.push_back(object.object);
    labels += expectPlacedWell(plan::pictureOfScene(host.scene(), objects, run), what + ", run");
  }
  EXPECT_GT(labels, 500u); // most bones keep their labels

  const plan::Picture crowd = plan::pictureOfPlan(
      plan::makePlan(testkit::sharedModule(), crowdedScene(7, 160), plan::Options{}));
  const plan::PictureLayout layout(crowd);
  // Counts the led labels of the crowd over its views. If none were led, the checks on lines in
  // expectPlacedWell would have had nothing to judge here.
  std::size_t led = 0;
  for (std::size_t v = 0; v < plan::kViews; ++v)
    for (const plan::PlacedLabel &label : layout.labels(0, static_cast<plan::View>(v)))
      led += label.led ? 1 : 0;
  EXPECT_GT(led, 20u); // the crowd's labels are led out of it
}

// Names of bytes that XML must escape, Shift-JIS names and Latin-1 names: the browser reads
// the file without a parse error and shows the decoded names.
TEST(PlanPicture, NamesComeOutEscapedAndDecoded) {
  // The four names form one chain, each bone the child of the one before, and stand in the order
  // of the texts expected at the end.
  standin::Scene scene = testkit::chainScene(
      {{"<Arm & \"Hand\">", -1}, {"\x94\x77\x8d\x9c", 0}, {"Caf\xe9", 1}, {"Tab\x01", 2}});
  const plan::Picture picture =
      plan::pictureOfPlan(plan::makePlan(testkit::sharedModule(), scene, plan::Options{}));
  testkit::TempDir dir;
  const std::string file = dir.write("names.svg", plan::pictureSvg(picture));
  // --dump-dom prints the document as the browser holds it after parsing, so the names searched
  // for have been through its XML parser and are not just the bytes of the file.
  const testkit::Result dom = chromium(dir, "--dump-dom " + testkit::quoted("file://" + file));
  ASSERT_EQ(dom.status, 0) << dom.err;
  // Chromium reports broken XML by putting a parsererror element into the page, so a status of 0
  // alone would not show it.
  EXPECT_EQ(dom.out.find("parsererror"), std::string::npos) << dom.out.substr(0, 2000);
  // Printing the document escapes the angle brackets and the ampersand again but leaves quotes in
  // text bare, hence the mixed form of the first. XML 1.0 cannot carry the control byte 1 even as
  // a reference, so the last name is expected with a visible backslash, x01.
  for (const char *shown : {"&lt;Arm &amp; \"Hand\"&gt;", "背骨", "Café", "Tab\\x01"})
    EXPECT_NE(dom.out.find(shown), std::string::npos) << shown;
}

} // namespace
