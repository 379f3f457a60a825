// A picture of a rig: three orthographic views of each object, bones as tapered shapes from
// base to tip coloured by fate, goal nulls as crosses joined to their holders, as SVG 1.1.
#ifndef PELLION2_TOOLS_PLAN_RIG_PICTURE_H
#define PELLION2_TOOLS_PLAN_RIG_PICTURE_H

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "host/model/scene.h"
#include "host/runtime/run_record.h"
#include "tools/chains/run_names.h"
#include "tools/plan/plan.h"

namespace plan {

enum class BoneLook { Plain, GoalHolder, Dummy, Inactive, GoalBone };
constexpr std::size_t kBoneLooks = 5;

struct PictureBone {
  std::string name; // bytes as stored
  standin::Vec3 base, tip;
  BoneLook look = BoneLook::Plain;
  int holder = -1; // a goal bone: the bone whose goal it carries
  // Chains by shape: the chain whose colour it takes (its holder's, for a goal bone), an index
  // into PictureObject::chains; -1 for a bone left as named.
  int chain = -1;
};

struct PictureNull {
  std::string name;
  standin::Vec3 position;
  int holder = -1; // the bone that holds it as its goal, -1 for none
};

struct PictureObject {
  std::string name;
  std::vector<PictureBone> bones;
  std::vector<PictureNull> nulls;
  std::vector<std::string> chains; // chains by shape: the base name each chain's bones carry
};

struct Picture {
  std::string title;
  std::vector<PictureObject> objects;
  // Chains by shape: each chain drawn in its own colour, the bones left as named in a neutral
  // one, rather than each bone in its fate's.
  bool byChain = false;
};

// The rig the plan predicts: every bone the rig phases find, the dummies still in place,
// the goal bones and goal nulls where the run puts them.
Picture pictureOfPlan(const Plan &plan);
// The rig as a run built it: the objects' bones after the run, the goal bones and goal nulls
// its commands made (read from the run's record of what each command made); with the chain
// names of a run by shape, each chain in its own colour.
Picture pictureOfScene(const standin::Scene &scene, const std::vector<standin::Handle> &objects,
                       const standin::RunResult &run, const chains::RunNames *byShape = nullptr);

enum class View { Front, Side, Top };
constexpr std::size_t kViews = 3;

struct PixelPoint {
  double x = 0.0, y = 0.0;
};

struct PixelBox {
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
};

// A bone's name where it is drawn: beside the bone, or led out to a clear place with a line
// from the bone. Its box keeps off every bone, null and other label of the view.
struct PlacedLabel {
  std::size_t bone = 0;    // index into the object's bones
  double x = 0.0, y = 0.0; // the text's left end on its base line
  PixelBox box;            // the room the text takes
  bool led = false;        // away from the bone, with a line
  PixelPoint from, to;     // the line: on the bone, at the label
};

// Where everything lands on the page: one row of three views per object, the three of an
// object at one scale, each view as large as what it holds (bones, nulls, labels).
class PictureLayout {
public:
  explicit PictureLayout(const Picture &picture);
  // A point's place on the page, in pixels from the top left.
  PixelPoint project(std::size_t object, View view, const standin::Vec3 &point) const;
  double width() const { return width_; }
  double height() const { return height_; }
  double scale(std::size_t object) const { return rows_[object].scale; }
  const PixelBox &viewBox(std::size_t object, View view) const {
    return rows_[object].views[static_cast<std::size_t>(view)].box;
  }
  const std::vector<PlacedLabel> &labels(std::size_t object, View view) const {
    return rows_[object].views[static_cast<std::size_t>(view)].labels;
  }
  double legendTop() const { return legendTop_; }

private:
  struct ViewPlace {
    PixelBox box;      // the view's frame on the page
    PixelPoint origin; // where the row's centre lands
    std::vector<PlacedLabel> labels;
  };
  struct Row {
    double top = 0.0;
    double scale = 1.0;
    standin::Vec3 centre;
    std::array<ViewPlace, kViews> views;
  };
  std::vector<Row> rows_;
  double width_ = 0.0, height_ = 0.0, legendTop_ = 0.0;
};

// The room a label of a bone's name takes, in pixels across.
double labelWidth(const std::string &bytes);

// The colour each look and the nulls are drawn in, "#rrggbb".
const char *lookColour(BoneLook look);
const char *nullColour();
// By chain: the colours the chains take in turn (the k-th chain of an object the k-th, round
// again past the last), and the neutral one of the bones left as named.
std::span<const char *const> chainPalette();
const char *chainColour(int chain);
const char *namedColour();
// The colour a bone is filled with in the picture.
const char *boneColour(const Picture &picture, const PictureBone &bone);
const char *viewName(View view); // "front (x, y)" ...

// Marked: for a page that scripts it, each bone, label and null says its object and index
// (class "bone", "label", "null"; data-o, data-b or data-n), and no XML declaration.
std::string pictureSvg(const Picture &picture, bool marked = false);

} // namespace plan

#endif
