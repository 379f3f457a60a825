#include "tools/plan/rig_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>
#include <unordered_set>

#include "tools/plan/name_text.h"

namespace plan {

namespace {

using standin::Vec3;

constexpr double kPanel = 300.0;  // a view's side
constexpr double kMargin = 16.0;  // between and around views
constexpr double kPadding = 24.0; // inside a view, around the rig
constexpr double kTitle = 40.0;   // the picture's title
constexpr double kHeader = 26.0;  // an object's name and the views' names
constexpr double kLegend = 44.0;  // the legend under the rows
constexpr double kLabelSize = 10.0;
constexpr double kCell = 8.0; // the grid that keeps labels apart

bool finite(const Vec3 &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Numbers in the file, one decimal, a full stop whatever the locale.
std::string num(double v) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

std::string text(std::string_view bytes) {
  return xmlEscaped(decodeName(bytes));
}

std::size_t codePoints(std::string_view utf8) {
  std::size_t n = 0;
  for (const char c : utf8)
    n += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return n;
}

const char *lookName(BoneLook look) {
  static const char *const names[] = {"plain bone", "gets a goal", "floating dummy (deleted)",
                                      "deactivated", "goal bone"};
  return names[static_cast<int>(look)];
}

// The two coordinates a view shows, across and up.
std::pair<double, double> inView(View view, const Vec3 &p) {
  switch (view) {
  case View::Front:
    return {p.x, p.y};
  case View::Side:
    return {p.z, p.y};
  case View::Top:
    return {p.x, p.z};
  }
  return {p.x, p.y};
}

// Labels go where no other label is; each one marks the cells it covers.
class LabelGrid {
public:
  bool take(double x0, double y0, double x1, double y1) {
    const long cx0 = static_cast<long>(std::floor(x0 / kCell)),
               cx1 = static_cast<long>(std::floor(x1 / kCell));
    const long cy0 = static_cast<long>(std::floor(y0 / kCell)),
               cy1 = static_cast<long>(std::floor(y1 / kCell));
    for (long y = cy0; y <= cy1; ++y)
      for (long x = cx0; x <= cx1; ++x)
        if (cells_.count(key(x, y)) != 0)
          return false;
    for (long y = cy0; y <= cy1; ++y)
      for (long x = cx0; x <= cx1; ++x)
        cells_.insert(key(x, y));
    return true;
  }

private:
  static long long key(long x, long y) {
    return (static_cast<long long>(y) << 32) ^ (x & 0xFFFFFFFF);
  }
  std::unordered_set<long long> cells_;
};

struct Writer {
  std::string out;
  void line(const std::string &s) {
    out += s;
    out += '\n';
  }
};

void drawBone(Writer &w, const PictureBone &bone, PixelPoint b, PixelPoint t) {
  const double dx = t.x - b.x, dy = t.y - b.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  const std::string title = "<title>" + text(bone.name) + " (" + lookName(bone.look) + ")</title>";
  const std::string fill = lookColour(bone.look);
  if (length < 2.0) {
    w.line("<g>" + title + "<circle cx=\"" + num(b.x) + "\" cy=\"" + num(b.y) +
           "\" r=\"5\" fill=\"" + fill + "\" stroke=\"#202020\" stroke-width=\"0.6\"/></g>");
    return;
  }
  const double half = std::clamp(0.12 * length, 3.0, 10.0);
  const double nx = -dy / length * half, ny = dx / length * half;
  const double mx = b.x + 0.25 * dx, my = b.y + 0.25 * dy;
  w.line("<g>" + title + "<polygon points=\"" + num(b.x) + "," + num(b.y) + " " + num(mx + nx) +
         "," + num(my + ny) + " " + num(t.x) + "," + num(t.y) + " " + num(mx - nx) + "," +
         num(my - ny) + "\" fill=\"" + fill + "\" stroke=\"#202020\" stroke-width=\"0.6\"" +
         (bone.look == BoneLook::Dummy ? " stroke-dasharray=\"2,1.5\"" : "") + "/></g>");
}

void drawNull(Writer &w, const PictureNull &null, PixelPoint p) {
  const std::string colour = nullColour();
  w.line("<g><title>" + text(null.name) + " (goal null)</title><path d=\"M" + num(p.x - 6) + "," +
         num(p.y) + "H" + num(p.x + 6) + "M" + num(p.x) + "," + num(p.y - 6) + "V" + num(p.y + 6) +
         "\" stroke=\"" + colour + "\" stroke-width=\"2.5\" fill=\"none\"/></g>");
}

void drawLegend(Writer &w, double top) {
  double x = kMargin;
  const double y = top + kLegend / 2;
  for (std::size_t k = 0; k < kBoneLooks; ++k) {
    const auto look = static_cast<BoneLook>(k);
    w.line("<polygon points=\"" + num(x) + "," + num(y) + " " + num(x + 7) + "," + num(y - 6) +
           " " + num(x + 28) + "," + num(y) + " " + num(x + 7) + "," + num(y + 6) + "\" fill=\"" +
           lookColour(look) + "\" stroke=\"#202020\" stroke-width=\"0.6\"/>");
    w.line("<text x=\"" + num(x + 34) + "\" y=\"" + num(y + 4) + "\">" + lookName(look) +
           "</text>");
    x += 34 + 7.0 * static_cast<double>(std::string_view(lookName(look)).size()) + 18;
  }
  w.line("<path d=\"M" + num(x) + "," + num(y) + "H" + num(x + 12) + "M" + num(x + 6) + "," +
         num(y - 6) + "V" + num(y + 6) + "\" stroke=\"" + nullColour() +
         "\" stroke-width=\"2.5\" fill=\"none\"/>");
  w.line("<text x=\"" + num(x + 18) + "\" y=\"" + num(y + 4) + "\">goal null</text>");
}

} // namespace

const char *lookColour(BoneLook look) {
  static const char *const colours[] = {"#8a8a8a", "#2b6fd6", "#f08c1e", "#9b59b6", "#1fa855"};
  return colours[static_cast<int>(look)];
}

const char *nullColour() {
  return "#e0282e";
}

const char *viewName(View view) {
  static const char *const names[] = {"front (x, y)", "side (z, y)", "top (x, z)"};
  return names[static_cast<int>(view)];
}

PictureLayout::PictureLayout(const Picture &picture) {
  width_ = 3 * kPanel + 4 * kMargin;
  double top = kTitle;
  for (const PictureObject &object : picture.objects) {
    Row row;
    row.top = top;
    Vec3 low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
    auto grow = [&](const Vec3 &p) {
      if (!finite(p))
        return;
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    };
    for (const PictureBone &bone : object.bones) {
      grow(bone.base);
      grow(bone.tip);
    }
    for (const PictureNull &null : object.nulls)
      grow(null.position);
    if (low.x <= high.x) {
      row.centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
      const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
      row.scale = (kPanel - 2 * kPadding) / (extent > 1e-9 ? extent : 1.0);
      if (!std::isfinite(row.scale) || row.scale <= 0.0)
        row.scale = 1.0;
    }
    rows_.push_back(row);
    top += kHeader + kPanel + kMargin;
  }
  height_ = top + kLegend;
}

PixelPoint PictureLayout::project(std::size_t object, View view, const Vec3 &point) const {
  const Row &row = rows_[object];
  const double left = kMargin + static_cast<double>(static_cast<int>(view)) * (kPanel + kMargin);
  const double cx = left + kPanel / 2, cy = row.top + kHeader + kPanel / 2;
  const auto [a, u] = inView(view, point);
  const auto [ca, cu] = inView(view, row.centre);
  return {cx + (a - ca) * row.scale, cy - (u - cu) * row.scale};
}

std::string pictureSvg(const Picture &picture) {
  const PictureLayout layout(picture);
  Writer w;
  w.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
  w.line("<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" +
         num(layout.width()) + "\" height=\"" + num(layout.height()) + "\" viewBox=\"0 0 " +
         num(layout.width()) + " " + num(layout.height()) +
         "\" font-family=\"sans-serif\" font-size=\"12\">");
  w.line("<title>" + text(picture.title) + "</title>");
  w.line("<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>");
  w.line("<text x=\"" + num(kMargin) + "\" y=\"26\" font-size=\"16\">" + text(picture.title) +
         "</text>");
  for (std::size_t o = 0; o < picture.objects.size(); ++o) {
    const PictureObject &object = picture.objects[o];
    LabelGrid labels;
    for (std::size_t v = 0; v < kViews; ++v) {
      const auto view = static_cast<View>(v);
      const double left = kMargin + static_cast<double>(v) * (kPanel + kMargin);
      const double panelTop =
          kTitle + static_cast<double>(o) * (kHeader + kPanel + kMargin) + kHeader;
      w.line("<g>");
      w.line("<text x=\"" + num(left) + "\" y=\"" + num(panelTop - 8) + "\">" +
             (v == 0 ? text(object.name) + ": " : std::string()) + viewName(view) + "</text>");
      w.line("<rect x=\"" + num(left) + "\" y=\"" + num(panelTop) + "\" width=\"" + num(kPanel) +
             "\" height=\"" + num(kPanel) + "\" fill=\"#f7f7f7\" stroke=\"#c8c8c8\"/>");
      // Labels first, so that no label hides a bone or a null.
      w.line("<g font-size=\"" + num(kLabelSize) + "\" fill=\"#404040\">");
      for (const PictureBone &bone : object.bones) {
        if (!finite(bone.base) || !finite(bone.tip) || bone.look == BoneLook::GoalBone)
          continue;
        const PixelPoint b = layout.project(o, view, bone.base);
        const PixelPoint t = layout.project(o, view, bone.tip);
        const std::string label = text(bone.name);
        const double width = 6.0 * static_cast<double>(codePoints(decodeName(bone.name)));
        // Beside the bone's middle, off its widest side: right of an upright bone, below a
        // level one.
        const double dx = t.x - b.x, dy = t.y - b.y;
        const double length = std::sqrt(dx * dx + dy * dy);
        double nx = length > 0 ? -dy / length : 1.0, ny = length > 0 ? dx / length : 0.0;
        if (nx < -1e-9 || (std::abs(nx) <= 1e-9 && ny < 0)) {
          nx = -nx;
          ny = -ny;
        }
        const double away = std::clamp(0.12 * length, 3.0, 10.0) + 4.0;
        const double x = (b.x + t.x) / 2 + nx * away;
        const double y = (b.y + t.y) / 2 + ny * away + (ny > 0.5 ? kLabelSize : 3.0);
        if (x + width > left + kPanel || y - kLabelSize < panelTop || y > panelTop + kPanel)
          continue;
        if (labels.take(x, y - kLabelSize, x + width, y + 2))
          w.line("<text x=\"" + num(x) + "\" y=\"" + num(y) + "\">" + label + "</text>");
      }
      w.line("</g>");
      for (int pass = 0; pass < 2; ++pass) {
        for (const PictureBone &bone : object.bones) {
          // Goal bones, of no length, go over the bones they sit on.
          if ((bone.look == BoneLook::GoalBone) != (pass == 1))
            continue;
          if (finite(bone.base) && finite(bone.tip))
            drawBone(w, bone, layout.project(o, view, bone.base),
                     layout.project(o, view, bone.tip));
        }
      }
      for (const PictureNull &null : object.nulls) {
        if (!finite(null.position))
          continue;
        const PixelPoint p = layout.project(o, view, null.position);
        if (null.holder >= 0) {
          const PictureBone &holder = object.bones[static_cast<std::size_t>(null.holder)];
          const Vec3 middle{(holder.base.x + holder.tip.x) / 2, (holder.base.y + holder.tip.y) / 2,
                            (holder.base.z + holder.tip.z) / 2};
          if (finite(middle)) {
            const PixelPoint h = layout.project(o, view, middle);
            w.line("<line x1=\"" + num(p.x) + "\" y1=\"" + num(p.y) + "\" x2=\"" + num(h.x) +
                   "\" y2=\"" + num(h.y) + "\" stroke=\"" + nullColour() +
                   "\" stroke-width=\"1\" stroke-dasharray=\"3,2\"/>");
          }
        }
        drawNull(w, null, p);
      }
      w.line("</g>");
    }
  }
  drawLegend(w, layout.height() - kLegend);
  w.line("</svg>");
  return w.out;
}

Picture pictureOfPlan(const Plan &plan) {
  Picture picture;
  picture.title = "Rig plan";
  for (const ObjectPlan &object : plan.objects) {
    PictureObject out;
    out.name = object.name;
    for (const Bone &bone : object.bones) {
      PictureBone b;
      b.name = bone.name;
      b.base = bone.world.pos;
      b.tip = std::isfinite(bone.restLength)
                  ? standin::transformPoint(bone.world, Vec3{0, 0, bone.restLength})
                  : bone.world.pos;
      b.look = bone.dummy          ? BoneLook::Dummy
               : bone.needsGoal    ? BoneLook::GoalHolder
               : !bone.activeAfter ? BoneLook::Inactive
                                   : BoneLook::Plain;
      out.bones.push_back(std::move(b));
    }
    for (const Goal &goal : object.goals) {
      int holder = goal.bone;
      if (goal.goalBoneMade) {
        holder = static_cast<int>(out.bones.size());
        out.bones.push_back({goal.goalBoneName, goal.position, goal.position, BoneLook::GoalBone});
      }
      if (goal.nullMade)
        out.nulls.push_back({goal.nullName, goal.position, holder});
    }
    picture.objects.push_back(std::move(out));
  }
  return picture;
}

Picture pictureOfScene(const standin::Scene &scene, const std::vector<standin::Handle> &objects,
                       const standin::RunResult &run) {
  Picture picture;
  picture.title = "Rig after the run";
  std::set<standin::Handle> goalBones, nulls;
  for (std::size_t i = 0; i < run.effects.size() && i < run.transcript.size(); ++i) {
    const std::string &command = run.transcript[i];
    for (const standin::CommandEffect::Made &made : run.effects[i].made) {
      if (command.starts_with("AddChildBone "))
        goalBones.insert(made.item);
      else if (command.starts_with("AddNull "))
        nulls.insert(made.item);
    }
  }
  for (const standin::Handle o : objects) {
    const standin::Item &object = scene.items[static_cast<std::size_t>(o)];
    PictureObject out;
    out.name = object.name;
    // World frames parents first, each built once.
    std::vector<standin::Handle> bones;
    for (const standin::Handle h : object.bones)
      if (scene.items[static_cast<std::size_t>(h)].alive)
        bones.push_back(h);
    std::vector<int> indexOf(scene.items.size(), -1);
    for (std::size_t k = 0; k < bones.size(); ++k)
      indexOf[static_cast<std::size_t>(bones[k])] = static_cast<int>(k);
    std::vector<standin::Frame> frames(bones.size());
    std::vector<char> done(bones.size(), 0);
    const standin::Frame objectWorld = scene.world(o);
    std::vector<int> chain;
    for (std::size_t k = 0; k < bones.size(); ++k) {
      for (int at = static_cast<int>(k); at >= 0 && !done[static_cast<std::size_t>(at)];) {
        chain.push_back(at);
        const standin::Handle parent =
            scene.items[static_cast<std::size_t>(bones[static_cast<std::size_t>(at)])].parent;
        at = parent == standin::kNoItem ? -1 : indexOf[static_cast<std::size_t>(parent)];
      }
      while (!chain.empty()) {
        const int at = chain.back();
        chain.pop_back();
        const standin::Item &bone =
            scene.items[static_cast<std::size_t>(bones[static_cast<std::size_t>(at)])];
        const int parent =
            bone.parent == standin::kNoItem ? -1 : indexOf[static_cast<std::size_t>(bone.parent)];
        const standin::Frame &above =
            parent >= 0 ? frames[static_cast<std::size_t>(parent)] : objectWorld;
        frames[static_cast<std::size_t>(at)] =
            standin::composeFrame(above, bone.position, bone.rotation);
        done[static_cast<std::size_t>(at)] = 1;
      }
    }
    std::vector<char> holdsGoal(bones.size(), 0);
    for (std::size_t k = 0; k < bones.size(); ++k) {
      const standin::Item &bone = scene.items[static_cast<std::size_t>(bones[k])];
      if (bone.goal == standin::kNoItem || nulls.count(bone.goal) == 0)
        continue;
      holdsGoal[k] = 1;
      const bool goalBone = goalBones.count(bones[k]) != 0;
      if (goalBone && bone.parent != standin::kNoItem &&
          indexOf[static_cast<std::size_t>(bone.parent)] >= 0)
        holdsGoal[static_cast<std::size_t>(indexOf[static_cast<std::size_t>(bone.parent)])] = 1;
      const standin::Item &null = scene.items[static_cast<std::size_t>(bone.goal)];
      out.nulls.push_back({null.name, scene.worldPosition(bone.goal), static_cast<int>(k)});
    }
    for (std::size_t k = 0; k < bones.size(); ++k) {
      const standin::Item &bone = scene.items[static_cast<std::size_t>(bones[k])];
      PictureBone b;
      b.name = bone.name;
      b.base = frames[k].pos;
      b.tip = standin::transformPoint(frames[k], Vec3{0, 0, bone.restLength});
      b.look = goalBones.count(bones[k]) != 0 ? BoneLook::GoalBone
               : holdsGoal[k]                 ? BoneLook::GoalHolder
               : !bone.active                 ? BoneLook::Inactive
                                              : BoneLook::Plain;
      out.bones.push_back(std::move(b));
    }
    picture.objects.push_back(std::move(out));
  }
  return picture;
}

} // namespace plan
