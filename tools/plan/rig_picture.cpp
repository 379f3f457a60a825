#include "tools/plan/rig_picture.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>
#include <unordered_map>

#include "tools/plan/name_text.h"

namespace plan {

namespace {

using standin::Vec3;

constexpr double kPanel = 300.0;     // the largest extent of an object's rig, with its padding
constexpr double kMargin = 16.0;     // between and around views
constexpr double kPadding = 24.0;    // inside a view, around what it holds
constexpr double kTitle = 40.0;      // the picture's title
constexpr double kHeader = 44.0;     // an object's name, and under it the views' names
constexpr double kLegend = 44.0;     // the legend under the rows
constexpr double kLeastView = 120.0; // a view's least width and height
constexpr double kLabelSize = 10.0;
constexpr double kAscent = 9.5, kDescent = 2.5; // a label's box above and below its base line
constexpr double kClearance = 1.5;              // between a label and anything else
constexpr double kGridCell = 32.0;              // the grid that finds what lies near a box
constexpr double kNullReach = 7.0;              // a null's cross, from its centre
constexpr double kDotRadius = 5.0;              // a bone too short to draw as a shape
// Past this many labels led out in one view the rest go beside their bones or not at all:
// each led label tries many places, and a view that full has no room left anyway. A view
// where this many labels in a row found no place is full: the rest are not tried.
constexpr std::size_t kLedLabels = 120;
constexpr std::size_t kFullView = 200;
// A bone whose middle shares its grid cell with this many things is in a crowd where no label
// finds room: it is not tried (its name is in its tooltip).
constexpr std::size_t kCrowd = 48;

// One infinite or NaN coordinate rules a point out. The layout and the drawing both ask this about
// base and tip, so a bone that got no room in a view is not drawn there either.
bool finite(const Vec3 &v) {
  return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Numbers in the file, one decimal, a full stop whatever the locale.
std::string num(double v) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

// Decoding comes before escaping, since it is the characters that go into the file which must be
// escaped.
std::string text(std::string_view bytes) {
  return xmlEscaped(decodeName(bytes));
}

const char *lookName(BoneLook look) {
  // Indexed by the enum's value, so the order here must follow the enumerators of BoneLook, as
  // must the colours in lookColour. The lengths of these names also set the legend's width.
  static const char *const names[] = {"plain bone", "gets a goal", "floating dummy (deleted)",
                                      "deactivated", "goal bone"};
  return names[static_cast<int>(look)];
}

// The two coordinates a view shows, across and up.
std::pair<double, double> inView(View view, const Vec3 &p) {
  // The side view puts z across, not x, and the top view puts z upwards. Both values still grow in
  // the rig's own sense; turning "up" into the picture's downward y is left to the callers.
  switch (view) {
  case View::Front:
    return {p.x, p.y};
  case View::Side:
    return {p.z, p.y};
  case View::Top:
    return {p.x, p.z};
  }
  // Reached only by a value that is none of the enumerators, which is then shown as a front view.
  return {p.x, p.y};
}

// A bone's drawn half width: the shape's widest point from its axis.
double halfWidth(double length) {
  // In pixels, not rig units: a bone of 50 gets 6, one under 25 stays at 3 and one over about 83
  // stays at 10. The layout reserves room by this number and drawBone draws by it, so a change
  // here moves both together.
  return std::clamp(0.12 * length, 3.0, 10.0);
}

// Plain square roots: the layout asks for millions of these, and hypot's care is not needed.
double norm(double dx, double dy) {
  return std::sqrt(dx * dx + dy * dy);
}

double distance(PixelPoint a, PixelPoint b) {
  return norm(a.x - b.x, a.y - b.y);
}

double distanceToSegment(PixelPoint p, PixelPoint a, PixelPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y, length2 = dx * dx + dy * dy;
  // The nearest point is a + t(b - a), with t held to 0..1 so that it cannot leave the segment. A
  // segment of no length takes t = 0 and the result is the plain distance to a; nulls are stored
  // in that form.
  const double t =
      length2 > 0 ? std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / length2, 0.0, 1.0) : 0.0;
  return norm(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

double distanceToBox(PixelPoint p, const PixelBox &box) {
  // On each axis at most one of the two differences is positive, and neither is when the point
  // lies between the sides, so a point inside the box or on its edge gives exactly 0.
  const double dx = std::max({box.left - p.x, 0.0, p.x - box.right});
  const double dy = std::max({box.top - p.y, 0.0, p.y - box.bottom});
  return norm(dx, dy);
}

bool crosses(PixelPoint a, PixelPoint b, PixelPoint c, PixelPoint d) {
  // The cross product of pq and pr: its sign tells which side of the line through p and q the
  // point r lies on, and zero means it is on that line.
  auto side = [](PixelPoint p, PixelPoint q, PixelPoint r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  const double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
  // Each segment's ends must lie strictly on opposite sides of the other. Segments that only
  // touch, or lie along one line, do not count as crossing; callers find those by distance
  // instead.
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 &&
         d4 != 0;
}

// How far a segment keeps from a box: zero when it touches or crosses it. Apart, the nearest
// points are an end of the segment or a corner of the box.
double segmentToBox(PixelPoint a, PixelPoint b, const PixelBox &box) {
  const PixelPoint corners[] = {
      {box.left, box.top}, {box.right, box.top}, {box.right, box.bottom}, {box.left, box.bottom}};
  double best = std::min(distanceToBox(a, box), distanceToBox(b, box));
  // An end inside the box already settles it. Otherwise the segment may still pass right through
  // with both ends outside, which the four side tests below find.
  if (best == 0.0)
    return 0.0;
  for (int k = 0; k < 4; ++k)
    if (crosses(a, b, corners[k], corners[(k + 1) % 4]))
      return 0.0;
  // Also covers a segment that runs exactly through a corner, which crosses() does not report: the
  // corner's distance then comes out as nothing or next to it.
  for (const PixelPoint &c : corners)
    best = std::min(best, distanceToSegment(c, a, b));
  return best;
}

bool overlap(const PixelBox &a, const PixelBox &b, double gap) {
  // Strict comparisons: boxes exactly `gap` apart are clear of each other. With a gap of 1.5, a
  // box ending at x = 10 and one starting at 11.5 do not overlap, while one starting at 11.4 does.
  return a.left < b.right + gap && b.left < a.right + gap && a.top < b.bottom + gap &&
         b.top < a.bottom + gap;
}

// Starting from a box of left and top +infinity, right and bottom -infinity, the first call gives
// just `more`; the constructor of PictureLayout relies on that for its content box.
void grow(PixelBox &box, const PixelBox &more) {
  box = {std::min(box.left, more.left), std::min(box.top, more.top),
         std::max(box.right, more.right), std::max(box.bottom, more.bottom)};
}

// What a label must keep off: bones (a segment with its half width), nulls and goal bones
// (a point with a reach), the lines to goals and to led labels (thin segments), labels.
class Room {
public:
  // The index is taken before the push, as cells hold positions in segments_ and not pointers,
  // which growth of the vector would spoil. The marked box is widened by the reach, so that a
  // thick bone is found from any cell its shape may touch and not just from those under its axis.
  void addSegment(PixelPoint a, PixelPoint b, double reach, int owner) {
    const std::size_t k = segments_.size();
    segments_.push_back({a, b, reach, owner});
    mark({std::min(a.x, b.x) - reach, std::min(a.y, b.y) - reach, std::max(a.x, b.x) + reach,
          std::max(a.y, b.y) + reach},
         k, false);
  }
  void addBox(const PixelBox &box) {
    const std::size_t k = boxes_.size();
    boxes_.push_back(box);
    mark(box, k, true);
  }
  // The box keeps off everything.
  bool clear(const PixelBox &box) const {
    // The search goes 11.5 pixels beyond the box, more than the 1.5 the tests ask for, since
    // stored segments are already marked with their reach. `hit` answers true for something in the
    // way, hence the negation. A thing lying in several cells may be tested more than once, which
    // changes nothing in the answer.
    return !visit(box, kClearance + 10.0, [&](std::size_t k, bool isBox) {
      if (isBox)
        return overlap(box, boxes_[k], kClearance);
      const Segment &s = segments_[k];
      const double r = s.reach + kClearance;
      // A cheap test by bounding boxes first: most of what the cells bring up is near but not
      // touching, and the distances below take square roots.
      if (std::min(s.a.x, s.b.x) - r > box.right || std::max(s.a.x, s.b.x) + r < box.left ||
          std::min(s.a.y, s.b.y) - r > box.bottom || std::max(s.a.y, s.b.y) + r < box.top)
        return false;
      return segmentToBox(s.a, s.b, box) <= r;
    });
  }
  // A line keeps off every label, every null and every bone but `self`, but for those it
  // starts under (a short bone's middle may lie under a null); it may cross the other lines.
  bool lineClear(PixelPoint a, PixelPoint b, int self) const {
    const PixelBox span{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x),
                        std::max(a.y, b.y)};
    return !visit(span, kClearance + 10.0, [&](std::size_t k, bool isBox) {
      // Led lines may cross one another and goal lines, but not a name already placed: that would
      // strike through it.
      if (isBox)
        return segmentToBox(a, b, boxes_[k]) <= kClearance;
      const Segment &s = segments_[k];
      if (s.owner == self || s.owner == kLine)
        return false;
      if (std::min(s.a.x, s.b.x) - s.reach > span.right ||
          std::max(s.a.x, s.b.x) + s.reach < span.left ||
          std::min(s.a.y, s.b.y) - s.reach > span.bottom ||
          std::max(s.a.y, s.b.y) + s.reach < span.top)
        return false;
      // Whatever covers the starting point is excused altogether. Without this a short bone whose
      // middle lies under a null could never have a line led out, as the null would refuse each
      // direction.
      if (distanceToSegment(a, s.a, s.b) <= s.reach)
        return false;
      return crosses(a, b, s.a, s.b) || distanceToSegment(s.a, a, b) <= s.reach ||
             distanceToSegment(s.b, a, b) <= s.reach || distanceToSegment(a, s.a, s.b) <= s.reach ||
             distanceToSegment(b, s.a, s.b) <= s.reach;
    });
  }
  // How many things lie in the grid cell of a point: a crowd's bones get no label.
  std::size_t crowd(PixelPoint p) const {
    // Counts entries in one 32 pixel cell, the bone's own among them. Things kept in the wide
    // lists are not in any cell and so are not counted.
    const auto it = cells_.find(key(cell(p.x), cell(p.y)));
    return it == cells_.end() ? 0 : it->second.size();
  }
  // Negative, so that neither can equal a bone's index, which is what lineClear compares owners
  // with.
  static constexpr int kNull = -1, kLine = -2;

private:
  struct Segment {
    PixelPoint a, b;
    double reach;
    int owner; // the bone it draws, kNull or kLine
  };
  // floor and not a plain cast, which rounds towards zero: coordinates here lie about the row's
  // centre and are often negative. -10 and 10 give cells -1 and 0, where a cast would put both in
  // cell 0 and make that one double width.
  static long cell(double v) { return static_cast<long>(std::floor(v / kGridCell)); }
  // y goes in the upper 32 bits and x in the lower. The mask matters for a negative x, whose sign
  // bits would otherwise run into y's half: x = -1, y = 0 gives 0x00000000FFFFFFFF, and x = 0, y =
  // 1 gives 0x0000000100000000.
  static long long key(long x, long y) {
    return (static_cast<long long>(y) << 32) ^ (static_cast<long long>(x) & 0xFFFFFFFF);
  }
  void mark(const PixelBox &box, std::size_t k, bool isBox) {
    const long x0 = cell(box.left), x1 = cell(box.right);
    const long y0 = cell(box.top), y1 = cell(box.bottom);
    // A segment across a huge view would mark a great many cells: such ones go in a list of
    // their own, looked at for every box.
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
      (isBox ? wideBoxes_ : wideSegments_).push_back(k);
      return;
    }
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x)
        cells_[key(x, y)].push_back({k, isBox});
  }
  // Calls `hit` on what lies near the box until it says true; whether it did.
  template <class F> bool visit(const PixelBox &box, double reach, F &&hit) const {
    // The cells come first and the wide lists last, so that a crowded place is usually refused
    // before the lists are walked from end to end.
    const long x0 = cell(box.left - reach), x1 = cell(box.right + reach);
    const long y0 = cell(box.top - reach), y1 = cell(box.bottom + reach);
    for (long y = y0; y <= y1; ++y)
      for (long x = x0; x <= x1; ++x)
        if (const auto it = cells_.find(key(x, y)); it != cells_.end())
          for (const auto &[k, isBox] : it->second)
            if (hit(k, isBox))
              return true;
    for (const std::size_t k : wideSegments_)
      if (hit(k, false))
        return true;
    for (const std::size_t k : wideBoxes_)
      if (hit(k, true))
        return true;
    return false;
  }
  std::vector<Segment> segments_;
  std::vector<PixelBox> boxes_;
  std::unordered_map<long long, std::vector<std::pair<std::size_t, bool>>> cells_;
  std::vector<std::size_t> wideSegments_, wideBoxes_;
};

// Cosine and sine of k eighths of a half turn: written out, so that every system turns the
// same way to the last bit (the libraries' cos and sin need not agree).
constexpr double kEighths[9][2] = {{1.0, 0.0},
                                   {0.92387953251128674, 0.38268343236508978},
                                   {0.70710678118654757, 0.70710678118654757},
                                   {0.38268343236508978, 0.92387953251128674},
                                   {0.0, 1.0},
                                   {-0.38268343236508978, 0.92387953251128674},
                                   {-0.70710678118654757, 0.70710678118654757},
                                   {-0.92387953251128674, 0.38268343236508978},
                                   {-1.0, 0.0}};

// A label's box with `anchor` on its side facing back along `dir`.
PixelBox boxFrom(PixelPoint anchor, PixelPoint dir, double width) {
  const double height = kAscent + kDescent;
  // A side is lined up with the anchor when `dir` leans clearly that way, else the box is centred
  // on it. With dir (1, 0) and anchor (50, 50) the box starts at x = 50 and runs from y = 44 to
  // 56. One step of 22.5 degrees off, (0.92, 0.38), both parts pass 0.35 and the anchor becomes
  // the upper left corner.
  const double left = dir.x > 0.35    ? anchor.x
                      : dir.x < -0.35 ? anchor.x - width
                                      : anchor.x - width / 2;
  const double top = dir.y > 0.35    ? anchor.y
                     : dir.y < -0.35 ? anchor.y - height
                                     : anchor.y - height / 2;
  return {left, top, left + width, top + height};
}

PlacedLabel labelAt(std::size_t bone, const PixelBox &box) {
  PlacedLabel label;
  label.bone = bone;
  label.box = box;
  label.x = box.left;
  // SVG places text by its base line, so y is the box's top plus the ascent and not the top
  // itself.
  label.y = box.top + kAscent;
  return label;
}

// The nearest point of a box to a point outside it.
PixelPoint nearestOf(const PixelBox &box, PixelPoint p) {
  return {std::clamp(p.x, box.left, box.right), std::clamp(p.y, box.top, box.bottom)};
}

struct Writer {
  std::string out;
  void line(const std::string &s) {
    out += s;
    out += '\n';
  }
};

// For a page: what an element draws, by object and bone. Goal bones and nulls name the bone
// whose goal they are, so that choosing a bone marks them too.
std::string marks(const char *kind, std::size_t object, std::size_t bone, bool marked) {
  // The text begins with a space so that it can follow a tag's name directly. Unmarked pictures
  // get nothing, and the elements are otherwise the same in both forms.
  if (!marked)
    return "";
  return std::string(" class=\"") + kind + "\" data-o=\"" + std::to_string(object) +
         "\" data-b=\"" + std::to_string(bone) + "\"";
}

// Takes one step, from a goal bone to the bone it was made for. A null held by goal bone 7, which
// in turn has holder 2, is so marked with bone 2; a bone without a holder stands for itself.
std::size_t servedBone(const PictureObject &object, std::size_t k) {
  const int holder = object.bones[k].holder;
  return holder >= 0 ? static_cast<std::size_t>(holder) : k;
}

// What a bone's tooltip says after its name: its fate, and by chain its chain.
std::string boneNote(const PictureObject &object, const PictureBone &bone, bool byChain) {
  std::string note = lookName(bone.look);
  if (byChain)
    note +=
        bone.chain >= 0
            ? "; chain \"" + decodeName(object.chains[static_cast<std::size_t>(bone.chain)]) + "\""
            : "; left as named";
  return note;
}

void drawBone(Writer &w, const Picture &picture, const PictureObject &object,
              const PictureBone &bone, PixelPoint b, PixelPoint t, const std::string &attributes) {
  const double dx = t.x - b.x, dy = t.y - b.y;
  const double length = std::sqrt(dx * dx + dy * dy);
  const std::string title = "<title>" + text(bone.name) + " (" +
                            xmlEscaped(boneNote(object, bone, picture.byChain)) + ")</title>";
  const std::string fill = boneColour(picture, bone);
  if (length < 2.0) {
    w.line("<g" + attributes + ">" + title + "<circle cx=\"" + num(b.x) + "\" cy=\"" + num(b.y) +
           "\" r=\"5\" fill=\"" + fill + "\" stroke=\"#202020\" stroke-width=\"0.6\"/></g>");
    return;
  }
  const double half = halfWidth(length);
  const double nx = -dy / length * half, ny = dx / length * half;
  const double mx = b.x + 0.25 * dx, my = b.y + 0.25 * dy;
  w.line("<g" + attributes + ">" + title + "<polygon points=\"" + num(b.x) + "," + num(b.y) + " " +
         num(mx + nx) + "," + num(my + ny) + " " + num(t.x) + "," + num(t.y) + " " + num(mx - nx) +
         "," + num(my - ny) + "\" fill=\"" + fill + "\" stroke=\"#202020\" stroke-width=\"0.6\"" +
         (bone.look == BoneLook::Dummy ? " stroke-dasharray=\"2,1.5\"" : "") + "/></g>");
}

void drawNull(Writer &w, const PictureNull &null, PixelPoint p, const std::string &attributes) {
  const std::string colour = nullColour();
  // The arms reach 6 pixels, and with the stroke's width their corners stay within the 7 of
  // kNullReach. Longer arms or a thicker stroke need that constant raised too.
  w.line("<g" + attributes + "><title>" + text(null.name) + " (goal null)</title><path d=\"M" +
         num(p.x - 6) + "," + num(p.y) + "H" + num(p.x + 6) + "M" + num(p.x) + "," + num(p.y - 6) +
         "V" + num(p.y + 6) + "\" stroke=\"" + colour +
         "\" stroke-width=\"2.5\" fill=\"none\"/></g>");
}

// By chain, the legend's entries after the palette's: what each stands for.
constexpr const char *kChainLegend = "each chain by shape in its own colour";
constexpr const char *kNamedLegend = "left as named";
constexpr const char *kDummyLegend = "dashed: floating dummy (deleted)";
constexpr const char *kGoalBoneLegend = "goal bone";
constexpr std::size_t kPaletteShown = 5; // swatches of the palette in the legend

double textRoom(const char *words) {
  return 7.0 * static_cast<double>(std::string_view(words).size());
}

double legendWidth(bool byChain) {
  double x = kMargin;
  if (byChain)
    return x + 12.0 * kPaletteShown + 6 + textRoom(kChainLegend) + 18 + 34 +
           textRoom(kNamedLegend) + 18 + 34 + textRoom(kDummyLegend) + 18 + 16 +
           textRoom(kGoalBoneLegend) + 18 + 18 + 7.0 * 9 + kMargin;
  for (std::size_t k = 0; k < kBoneLooks; ++k)
    x += 34 + textRoom(lookName(static_cast<BoneLook>(k))) + 18;
  return x + 18 + 7.0 * 9 + kMargin;
}

void drawSwatch(Writer &w, double x, double y, const char *fill, bool dashed) {
  w.line("<polygon points=\"" + num(x) + "," + num(y) + " " + num(x + 7) + "," + num(y - 6) + " " +
         num(x + 28) + "," + num(y) + " " + num(x + 7) + "," + num(y + 6) + "\" fill=\"" + fill +
         "\" stroke=\"#202020\" stroke-width=\"0.6\"" +
         (dashed ? " stroke-dasharray=\"2,1.5\"" : "") + "/>");
}

void drawLegendText(Writer &w, double x, double y, const char *words) {
  w.line("<text x=\"" + num(x) + "\" y=\"" + num(y + 4) + "\">" + words + "</text>");
}

void drawLegend(Writer &w, double top, bool byChain) {
  double x = kMargin;
  const double y = top + kLegend / 2;
  if (byChain) {
    for (std::size_t k = 0; k < kPaletteShown; ++k)
      w.line("<rect x=\"" + num(x + 12.0 * static_cast<double>(k)) + "\" y=\"" + num(y - 6) +
             "\" width=\"10\" height=\"12\" fill=\"" + chainColour(static_cast<int>(k)) +
             "\" stroke=\"#202020\" stroke-width=\"0.6\"/>");
    x += 12.0 * kPaletteShown + 6;
    drawLegendText(w, x, y, kChainLegend);
    x += textRoom(kChainLegend) + 18;
    drawSwatch(w, x, y, namedColour(), false);
    drawLegendText(w, x + 34, y, kNamedLegend);
    x += 34 + textRoom(kNamedLegend) + 18;
    drawSwatch(w, x, y, namedColour(), true);
    drawLegendText(w, x + 34, y, kDummyLegend);
    x += 34 + textRoom(kDummyLegend) + 18;
    w.line("<circle cx=\"" + num(x + 5) + "\" cy=\"" + num(y) + "\" r=\"5\" fill=\"" +
           namedColour() + "\" stroke=\"#202020\" stroke-width=\"0.6\"/>");
    drawLegendText(w, x + 16, y, kGoalBoneLegend);
    x += 16 + textRoom(kGoalBoneLegend) + 18;
  }
  for (std::size_t k = 0; k < (byChain ? 0 : kBoneLooks); ++k) {
    const auto look = static_cast<BoneLook>(k);
    drawSwatch(w, x, y, lookColour(look), false);
    drawLegendText(w, x + 34, y, lookName(look));
    x += 34 + textRoom(lookName(look)) + 18;
  }
  w.line("<path d=\"M" + num(x) + "," + num(y) + "H" + num(x + 12) + "M" + num(x + 6) + "," +
         num(y - 6) + "V" + num(y + 6) + "\" stroke=\"" + nullColour() +
         "\" stroke-width=\"2.5\" fill=\"none\"/>");
  w.line("<text x=\"" + num(x + 18) + "\" y=\"" + num(y + 4) + "\">goal null</text>");
}

// A header's width at the picture's 12 pixels: generous, so that views never crowd it.
double headerWidth(const std::string &utf8) {
  // Counts bytes, so a name in characters of several bytes is given more width than it needs,
  // never less than its character count would give. The view name "front (x, y)" has 12 and comes
  // to 94.4.
  return 7.2 * static_cast<double>(utf8.size()) + 8.0;
}

} // namespace

const char *lookColour(BoneLook look) {
  static const char *const colours[] = {"#8a8a8a", "#2b6fd6", "#f08c1e", "#9b59b6", "#1fa855"};
  return colours[static_cast<int>(look)];
}

const char *nullColour() {
  return "#e0282e";
}

std::span<const char *const> chainPalette() {
  // Apart from one another, from the neutral grey, the nulls' red and the views' ground, in
  // the eyes of most who see colours otherwise too; a dark outline keeps the light ones clear.
  static constexpr const char *kPalette[] = {"#0072b2", "#e69f00", "#009e73", "#cc79a7", "#56b4e9",
                                             "#d55e00", "#f0e442", "#882255", "#999933", "#332288"};
  return kPalette;
}

const char *chainColour(int chain) {
  const std::span<const char *const> palette = chainPalette();
  return palette[static_cast<std::size_t>(chain) % palette.size()];
}

const char *namedColour() {
  return "#c4c4c4";
}

const char *boneColour(const Picture &picture, const PictureBone &bone) {
  if (!picture.byChain)
    return lookColour(bone.look);
  return bone.chain >= 0 ? chainColour(bone.chain) : namedColour();
}

const char *viewName(View view) {
  static const char *const names[] = {"front (x, y)", "side (z, y)", "top (x, z)"};
  return names[static_cast<int>(view)];
}

// The room a label's text takes at 10 pixels, a little more than a sans-serif face needs:
// wide capitals, narrow punctuation, full-width characters of Japanese names.
double labelWidth(const std::string &bytes) {
  // Measured after decoding, as the picture shows the decoded name too.
  const std::string utf8 = decodeName(bytes);
  double width = 0.0;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // A continuation byte of UTF-8: the character's width was added at its first byte. "Arm.L"
    // comes to 7.6 + 6.6 + 10.0 + 3.6 + 7.6 = 35.4.
    if ((c & 0xC0) == 0x80)
      continue;
    if (c >= 0xE0)
      width += 10.5; // three bytes and more: kana, kanji
    else if (c >= 0x80)
      width += 7.5;
    else if (c == 'M' || c == 'W' || c == 'm' || c == 'w' || c == '@' || c == '%')
      width += 10.0;
    else if (c >= 'A' && c <= 'Z')
      width += 7.6;
    else if (c == ' ' || c == 'i' || c == 'l' || c == 'j' || c == '.' || c == ',' || c == '\'' ||
             c == '!' || c == '|' || c == ':' || c == ';')
      width += 3.6;
    else
      width += 6.6;
  }
  return width;
}

PictureLayout::PictureLayout(const Picture &picture) {
  double top = kTitle;
  double widest = legendWidth(picture.byChain);
  for (std::size_t o = 0; o < picture.objects.size(); ++o) {
    const PictureObject &object = picture.objects[o];
    Row row;
    row.top = top;
    Vec3 low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
    auto extend = [&](const Vec3 &p) {
      if (!finite(p))
        return;
      low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
      high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    };
    for (const PictureBone &bone : object.bones) {
      extend(bone.base);
      extend(bone.tip);
    }
    for (const PictureNull &null : object.nulls)
      extend(null.position);
    if (low.x <= high.x) {
      row.centre = {(low.x + high.x) / 2, (low.y + high.y) / 2, (low.z + high.z) / 2};
      const double extent = std::max({high.x - low.x, high.y - low.y, high.z - low.z});
      row.scale = (kPanel - 2 * kPadding) / (extent > 1e-9 ? extent : 1.0);
      if (!std::isfinite(row.scale) || row.scale <= 0.0)
        row.scale = 1.0;
    }

    double left = kMargin, rowHeight = 0.0;
    for (std::size_t v = 0; v < kViews; ++v) {
      const auto view = static_cast<View>(v);
      ViewPlace &place = row.views[v];
      // Everything in pixels about the row's centre first; the view goes round it after.
      auto local = [&](const Vec3 &p) {
        const auto [a, u] = inView(view, p);
        const auto [ca, cu] = inView(view, row.centre);
        return PixelPoint{(a - ca) * row.scale, -(u - cu) * row.scale};
      };
      Room room;
      PixelBox content{INFINITY, INFINITY, -INFINITY, -INFINITY};
      auto hold = [&content](PixelPoint p, double reach) {
        grow(content, {p.x - reach, p.y - reach, p.x + reach, p.y + reach});
      };
      std::vector<PixelPoint> base(object.bones.size()), tip(object.bones.size());
      std::vector<char> drawn(object.bones.size(), 0);
      for (std::size_t k = 0; k < object.bones.size(); ++k) {
        const PictureBone &bone = object.bones[k];
        if (!finite(bone.base) || !finite(bone.tip))
          continue;
        drawn[k] = 1;
        base[k] = local(bone.base);
        tip[k] = local(bone.tip);
        const double length = distance(base[k], tip[k]);
        const double reach = length < 2.0 ? kDotRadius : halfWidth(length);
        room.addSegment(base[k], tip[k], reach, static_cast<int>(k));
        hold(base[k], reach);
        hold(tip[k], reach);
      }
      for (const PictureNull &null : object.nulls) {
        if (!finite(null.position))
          continue;
        const PixelPoint p = local(null.position);
        room.addSegment(p, p, kNullReach, Room::kNull);
        hold(p, kNullReach);
        if (null.holder >= 0) {
          const PictureBone &holder = object.bones[static_cast<std::size_t>(null.holder)];
          const Vec3 middle{(holder.base.x + holder.tip.x) / 2, (holder.base.y + holder.tip.y) / 2,
                            (holder.base.z + holder.tip.z) / 2};
          if (finite(middle))
            room.addSegment(p, local(middle), 0.5, Room::kLine);
        }
      }

      std::size_t led = 0, missed = 0;
      for (std::size_t k = 0; k < object.bones.size() && missed < kFullView; ++k) {
        const PictureBone &bone = object.bones[k];
        if (!drawn[k] || bone.look == BoneLook::GoalBone)
          continue;
        const double width = labelWidth(bone.name);
        const PixelPoint b = base[k], t = tip[k];
        const double dx = t.x - b.x, dy = t.y - b.y;
        const double length = norm(dx, dy);
        // Off its widest side first: right of an upright bone, below a level one.
        PixelPoint n = length > 0 ? PixelPoint{-dy / length, dx / length} : PixelPoint{1.0, 0.0};
        if (n.x < -1e-9 || (std::abs(n.x) <= 1e-9 && n.y < 0))
          n = {-n.x, -n.y};
        const double reach = (length < 2.0 ? kDotRadius : halfWidth(length)) + 3.0;
        if (room.crowd({b.x + dx / 2, b.y + dy / 2}) >= kCrowd)
          continue;
        std::optional<PlacedLabel> found;
        for (const double along : {0.5, 0.35, 0.65, 0.2, 0.8}) {
          for (const double side : {1.0, -1.0}) {
            const PixelPoint dir{n.x * side, n.y * side};
            const PixelPoint at{b.x + along * dx + dir.x * reach, b.y + along * dy + dir.y * reach};
            const PixelBox box = boxFrom(at, dir, width);
            if (room.clear(box)) {
              found = labelAt(k, box);
              break;
            }
          }
          if (found)
            break;
        }
        // Else away from the bone, with a line back to its middle that crosses nothing drawn.
        if (!found && led < kLedLabels) {
          const PixelPoint middle{b.x + dx / 2, b.y + dy / 2};
          for (const double radius : {22.0, 36.0, 54.0, 80.0, 115.0}) {
            for (int turn = 0; turn < 16 && !found; ++turn) {
              // Off the normal by 0, -1, 1, -2, ... eighths of a half turn.
              const int step = (turn + 1) / 2;
              const double cosine = kEighths[step][0];
              const double sine = (turn % 2 == 0 ? 1 : -1) * kEighths[step][1];
              const PixelPoint dir{n.x * cosine - n.y * sine, n.x * sine + n.y * cosine};
              const PixelPoint at{middle.x + dir.x * radius, middle.y + dir.y * radius};
              const PixelBox box = boxFrom(at, dir, width);
              const PixelPoint from{middle.x + dir.x * (reach - 3.0),
                                    middle.y + dir.y * (reach - 3.0)};
              const PixelPoint to = nearestOf(box, from);
              if (!room.clear(box) || !room.lineClear(from, to, static_cast<int>(k)))
                continue;
              PlacedLabel label = labelAt(k, box);
              label.led = true;
              label.from = from;
              label.to = to;
              found = label;
            }
            if (found)
              break;
          }
          if (found)
            ++led;
        }
        missed = found ? 0 : missed + 1;
        if (!found)
          continue; // the name is in the bone's tooltip
        room.addBox(found->box);
        grow(content, found->box);
        if (found->led) {
          room.addSegment(found->from, found->to, 0.5, Room::kLine);
          hold(found->from, 0.5);
        }
        place.labels.push_back(*found);
      }

      if (!(content.left <= content.right))
        content = {-kPanel / 2 + kPadding, -kPanel / 2 + kPadding, kPanel / 2 - kPadding,
                   kPanel / 2 - kPadding};
      double width = content.right - content.left + 2 * kPadding;
      double height = content.bottom - content.top + 2 * kPadding;
      const double minWidth = std::max(kLeastView, headerWidth(viewName(view)));
      const double extraX = std::max(0.0, minWidth - width) / 2;
      const double extraY = std::max(0.0, kLeastView - height) / 2;
      width += 2 * extraX;
      height += 2 * extraY;
      const double viewTop = row.top + kHeader;
      place.box = {left, viewTop, left + width, viewTop + height};
      place.origin = {left + kPadding + extraX - content.left,
                      viewTop + kPadding + extraY - content.top};
      for (PlacedLabel &label : place.labels) {
        auto shift = [&place](PixelPoint &p) {
          p.x += place.origin.x;
          p.y += place.origin.y;
        };
        label.x += place.origin.x;
        label.y += place.origin.y;
        label.box = {label.box.left + place.origin.x, label.box.top + place.origin.y,
                     label.box.right + place.origin.x, label.box.bottom + place.origin.y};
        shift(label.from);
        shift(label.to);
      }
      left += width + kMargin;
      rowHeight = std::max(rowHeight, height);
    }
    widest = std::max({widest, left, kMargin + headerWidth(decodeName(object.name)) + kMargin});
    rows_.push_back(std::move(row));
    top += kHeader + rowHeight + kMargin;
  }
  width_ = std::max(widest, 3 * kPanel + 4 * kMargin);
  legendTop_ = top;
  height_ = top + kLegend;
}

// Takes a point in world space and gives picture pixels. `object` must be an index into the
// picture this layout was made from; it is not checked.
PixelPoint PictureLayout::project(std::size_t object, View view, const Vec3 &point) const {
  const Row &row = rows_[object];
  const ViewPlace &place = row.views[static_cast<std::size_t>(view)];
  const auto [a, u] = inView(view, point);
  const auto [ca, cu] = inView(view, row.centre);
  return {place.origin.x + (a - ca) * row.scale, place.origin.y - (u - cu) * row.scale};
}

std::string pictureSvg(const Picture &picture, bool marked) {
  const PictureLayout layout(picture);
  Writer w;
  if (!marked)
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
    for (std::size_t v = 0; v < kViews; ++v) {
      const auto view = static_cast<View>(v);
      const PixelBox &box = layout.viewBox(o, view);
      w.line("<g>");
      if (v == 0)
        w.line("<text x=\"" + num(box.left) + "\" y=\"" + num(box.top - kHeader + 14) +
               "\" font-weight=\"bold\">" + text(object.name) + "</text>");
      w.line("<text x=\"" + num(box.left) + "\" y=\"" + num(box.top - 8) + "\">" + viewName(view) +
             "</text>");
      w.line("<rect x=\"" + num(box.left) + "\" y=\"" + num(box.top) + "\" width=\"" +
             num(box.right - box.left) + "\" height=\"" + num(box.bottom - box.top) +
             "\" fill=\"#f7f7f7\" stroke=\"#c8c8c8\"/>");
      w.line("<g font-size=\"" + num(kLabelSize) + "\" fill=\"#404040\">");
      for (const PlacedLabel &label : layout.labels(o, view)) {
        if (label.led)
          w.line("<line x1=\"" + num(label.from.x) + "\" y1=\"" + num(label.from.y) + "\" x2=\"" +
                 num(label.to.x) + "\" y2=\"" + num(label.to.y) +
                 "\" stroke=\"#909090\" stroke-width=\"0.7\"/>");
        w.line("<text" + marks("label", o, label.bone, marked) + " x=\"" + num(label.x) +
               "\" y=\"" + num(label.y) + "\">" + text(object.bones[label.bone].name) + "</text>");
      }
      w.line("</g>");
      for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t k = 0; k < object.bones.size(); ++k) {
          const PictureBone &bone = object.bones[k];
          // Goal bones, of no length, go over the bones they sit on.
          if ((bone.look == BoneLook::GoalBone) != (pass == 1))
            continue;
          if (finite(bone.base) && finite(bone.tip))
            drawBone(w, picture, object, bone, layout.project(o, view, bone.base),
                     layout.project(o, view, bone.tip),
                     marks(bone.look == BoneLook::GoalBone ? "bone goal-bone" : "bone", o,
                           servedBone(object, k), marked));
        }
      }
      for (std::size_t n = 0; n < object.nulls.size(); ++n) {
        const PictureNull &null = object.nulls[n];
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
        drawNull(w, null, p,
                 null.holder >= 0
                     ? marks("null", o, servedBone(object, static_cast<std::size_t>(null.holder)),
                             marked)
                     : std::string());
      }
      w.line("</g>");
    }
  }
  drawLegend(w, layout.legendTop(), picture.byChain);
  w.line("</svg>");
  return w.out;
}

Picture pictureOfPlan(const Plan &plan) {
  Picture picture;
  picture.title = "Rig plan";
  picture.byChain = plan.byShape;
  for (const ObjectPlan &object : plan.objects) {
    PictureObject out;
    out.name = object.name;
    if (object.shape)
      for (const chains::Chain &chain : object.shape->chains)
        out.chains.push_back(chain.name);
    for (const Bone &bone : object.bones) {
      PictureBone b;
      b.name = bone.name;
      b.chain = bone.chain;
      b.base = bone.world.pos;
      b.tip = std::isfinite(bone.restLength)
                  ? standin::transformPoint(bone.world, Vec3{0, 0, bone.restLength})
                  : bone.world.pos;
      b.look = bone.is(Fate::FloatingDummy) ? BoneLook::Dummy
               : bone.getsGoal()            ? BoneLook::GoalHolder
               : !bone.activeAfter          ? BoneLook::Inactive
                                            : BoneLook::Plain;
      out.bones.push_back(std::move(b));
    }
    for (const Goal &goal : object.goals) {
      int holder = goal.bone;
      if (goal.goalBoneMade) {
        if (goal.holderIsGoalBone)
          holder = static_cast<int>(out.bones.size());
        // Where the run found the goal bone when it placed the null, if it held the goal.
        const Vec3 at = goal.holderIsGoalBone ? goal.position : goal.goalBonePosition;
        out.bones.push_back({goal.goalBoneName, at, at, BoneLook::GoalBone, goal.bone,
                             object.bones[static_cast<std::size_t>(goal.bone)].chain});
      }
      // A null the goal was not set to is no one's goal.
      if (goal.nullMade)
        out.nulls.push_back({goal.nullName, goal.position, goal.goalSet ? holder : -1});
    }
    picture.objects.push_back(std::move(out));
  }
  return picture;
}

Picture pictureOfScene(const standin::Scene &scene, const std::vector<standin::Handle> &objects,
                       const standin::RunResult &run, const chains::RunNames *byShape) {
  Picture picture;
  picture.title = "Rig after the run";
  // By shape: the chain each bone's name came from, as a member of the run's names.
  std::unordered_map<standin::Handle, chains::MemberOf> members;
  if (byShape != nullptr) {
    picture.byChain = true;
    members = chains::membersOfRun(scene, *byShape, run);
  }
  const auto chainOf = [&](standin::Handle bone) {
    const auto of = members.find(bone);
    if (of == members.end())
      return -1;
    const chains::Member &member = byShape->skeletons[of->second.skeleton]
                                       .members[static_cast<std::size_t>(of->second.member)];
    return member.fate == chains::Fate::ChainNamed || member.fate == chains::Fate::LoneBone
               ? member.chain
               : -1;
  };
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
    if (byShape != nullptr)
      for (const chains::Skeleton &skeleton : byShape->skeletons)
        if (skeleton.object == o)
          for (const chains::Chain &chain : skeleton.chains)
            out.chains.push_back(chain.name);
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
      // A goal bone takes the colour of the bone it was added to.
      b.chain = chainOf(b.look == BoneLook::GoalBone ? bone.parent : bones[k]);
      out.bones.push_back(std::move(b));
    }
    picture.objects.push_back(std::move(out));
  }
  return picture;
}

} // namespace plan
