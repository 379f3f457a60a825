/*
 * Builds rotation matrices from angles, reads angles back, and carries positions and rotations
 * across one parent link at a time. composeFrame goes from local values to a world frame;
 * frameInParent and then decomposeRotation go back. The inverse steps transpose instead of
 * inverting, so they hold only for pure rotations, without scale.
 */
#include "host/model/transform.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "portable_math/portable_math.h"

namespace standin {

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

void multiply(const double a[3][3], const double b[3][3], double out[3][3]) {
  // The product is built apart from out, so a caller may pass one of the factors as out.
  double r[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  std::copy(&r[0][0], &r[0][0] + 9, &out[0][0]);
}

Vec3 apply(const double m[3][3], const Vec3 &v) {
  return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
          m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
          m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
}

Vec3 applyTransposed(const double m[3][3], const Vec3 &v) {
  return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z,
          m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
          m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
}

} // namespace

void rotationMatrix(const Vec3 &hpb, double out[3][3]) {
  const double h = hpb.x * kDegree, p = hpb.y * kDegree, b = hpb.z * kDegree;
  const double ch = pmath::cos(h), sh = pmath::sin(h), cp = pmath::cos(p), sp = pmath::sin(p),
               cb = pmath::cos(b), sb = pmath::sin(b);
  const double ry[3][3] = {{ch, 0, sh}, {0, 1, 0}, {-sh, 0, ch}};
  const double rx[3][3] = {{1, 0, 0}, {0, cp, -sp}, {0, sp, cp}};
  const double rz[3][3] = {{cb, -sb, 0}, {sb, cb, 0}, {0, 0, 1}};
  double yx[3][3];
  multiply(ry, rx, yx);
  multiply(yx, rz, out);
}

Vec3 decomposeRotation(const double m[3][3]) {
  // Entry [1][2] of the matrix is -sin(pitch), and column 2 holds sin(h)cos(p) and cos(h)cos(p)
  // above and below it. The root taken below is never negative, so pitch comes back within -90 to
  // 90: heading 0, pitch 120, bank 0 returns as pitch 60 with heading and bank turned by 180.
  const double s = std::clamp(-m[1][2], -1.0, 1.0);
  // cos(pitch) from the matrix itself: near a pitch of 90 degrees, asin of a sine that
  // rounding left just below 1 is 1e-8 short of it, and heading and bank read from
  // entries that are only rounding noise would turn the item.
  const double c = std::sqrt(m[0][2] * m[0][2] + m[2][2] * m[2][2]);
  const double p = pmath::atan2(s, c);
  double h, b;
  if (c > 1e-9) {
    h = pmath::atan2(m[0][2], m[2][2]);
    b = pmath::atan2(m[1][0], m[1][1]);
  } else {
    // With pitch at 90 degrees, heading and bank turn about the same axis and only their
    // difference is left in the matrix (their sum at -90). Bank is set to 0 and heading takes it
    // all: 30, 90, 10 comes back as 20, 90, 0.
    b = 0.0;
    h = s > 0 ? pmath::atan2(m[0][1], m[0][0]) : pmath::atan2(-m[0][1], m[0][0]);
  }
  return {h / kDegree, p / kDegree, b / kDegree};
}

Frame composeFrame(const Frame &parent, const Vec3 &position, const Vec3 &rotation) {
  double r[3][3];
  rotationMatrix(rotation, r);
  Frame f;
  multiply(parent.rot, r, f.rot);
  f.pos = transformPoint(parent, position);
  return f;
}

Frame frameInParent(const Frame &parentWorld, const Frame &itemWorld) {
  Frame f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      f.rot[i][j] = parentWorld.rot[0][i] * itemWorld.rot[0][j] +
                    parentWorld.rot[1][i] * itemWorld.rot[1][j] +
                    parentWorld.rot[2][i] * itemWorld.rot[2][j];
  // The offset is taken in world axes first and then turned into the parent's. With the parent at
  // (1, 0, 0) and heading 90, an item at (1, 0, 2) is offset by (0, 0, 2), which becomes (-2, 0,
  // 0) locally.
  f.pos = applyTransposed(parentWorld.rot, Vec3{itemWorld.pos.x - parentWorld.pos.x,
                                                itemWorld.pos.y - parentWorld.pos.y,
                                                itemWorld.pos.z - parentWorld.pos.z});
  return f;
}

Vec3 rotate(const Frame &frame, const Vec3 &v) {
  return apply(frame.rot, v);
}

Vec3 transformPoint(const Frame &frame, const Vec3 &p) {
  const Vec3 t = apply(frame.rot, p);
  return {frame.pos.x + t.x, frame.pos.y + t.y, frame.pos.z + t.z};
}

} // namespace standin
