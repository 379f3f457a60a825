// Positions, rotations and frames in Layout's convention: +y up, +z forward, rotation
// R = Ry(heading) * Rx(pitch) * Rz(bank), angles in degrees, column vectors.
#ifndef PELLION2_HOST_MODEL_TRANSFORM_H
#define PELLION2_HOST_MODEL_TRANSFORM_H

namespace standin {

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

// A rotation and translation: world = rot * local + pos.
struct Frame {
  double rot[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  Vec3 pos;
};

// Rotation of heading, pitch, bank in degrees: R = Ry(h) * Rx(p) * Rz(b).
void rotationMatrix(const Vec3 &hpbDegrees, double out[3][3]);
// The inverse: degrees from a rotation matrix.
Vec3 decomposeRotation(const double m[3][3]);

// parent * T(position) * R(rotation): one link of a world frame.
Frame composeFrame(const Frame &parent, const Vec3 &position, const Vec3 &rotation);
// The local frame that puts an item at itemWorld under a parent at parentWorld:
// inverse(parentWorld) * itemWorld.
Frame frameInParent(const Frame &parentWorld, const Frame &itemWorld);
// The frame's rotation applied to a vector, and the frame applied to a point.
Vec3 rotate(const Frame &frame, const Vec3 &v);
Vec3 transformPoint(const Frame &frame, const Vec3 &p);

} // namespace standin

#endif
