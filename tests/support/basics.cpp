/*
 * Writes item IDs, points and lists of lines as text, compares points and frames number by number,
 * and builds panel steps and test names. The functions share no state and can be called in any
 * order. The comparisons use GoogleTest's non-fatal expectations, so one call can report several
 * differing coordinates before the test goes on.
 */
#include "tests/support/basics.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <sstream>

namespace testkit {

// Padded with zeros to at least eight digits: 0x2A gives 0000002a.
std::string hex(standin::ItemId id) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", id);
  return text;
}

std::string text(const standin::Vec3 &v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

double distance(const standin::Vec3 &a, const standin::Vec3 &b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

// Each row of rot is multiplied with the point before pos is added, so the position itself is not
// rotated.
standin::Vec3 inFrame(const standin::Frame &frame, const std::array<float, 3> &point) {
  const double local[3] = {point[0], point[1], point[2]};
  double out[3];
  for (int row = 0; row < 3; ++row)
    out[row] =
        frame.rot[row][0] * local[0] + frame.rot[row][1] * local[1] + frame.rot[row][2] * local[2];
  return {out[0] + frame.pos.x, out[1] + frame.pos.y, out[2] + frame.pos.z};
}

void expectNear(const standin::Vec3 &a, const standin::Vec3 &b, double eps,
                const std::string &what) {
  EXPECT_NEAR(a.x, b.x, eps) << what;
  EXPECT_NEAR(a.y, b.y, eps) << what;
  EXPECT_NEAR(a.z, b.z, eps) << what;
}

void expectSameFrame(const standin::Frame &a, const standin::Frame &b, double eps) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      EXPECT_NEAR(a.rot[i][j], b.rot[i][j], eps) << "rot[" << i << "][" << j << "]";
  expectNear(a.pos, b.pos, eps);
}

std::string listed(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &l : lines)
    out += "  " + l + "\n";
  return out;
}

std::string joined(const std::vector<std::string> &lines) {
  std::string text;
  for (const std::string &line : lines) {
    text += line;
    text += '\n';
  }
  return text;
}

// A final line break adds no empty line: "a\nb\n" and "a\nb" both give two lines.
std::vector<std::string> lines(const std::string &text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    result.push_back(line);
  return result;
}

standin::PanelStep toggle(int control) {
  return {standin::PanelStep::Kind::Toggle, control, 0};
}

standin::PanelStep setTo(int control, std::int32_t value) {
  return {standin::PanelStep::Kind::Set, control, value};
}

std::string testName(std::string_view what) {
  std::string name;
  // isalnum needs a value in unsigned char's range, hence the cast. "a-b c" gives a_b_c.
  for (const char c : what)
    name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

} // namespace testkit
