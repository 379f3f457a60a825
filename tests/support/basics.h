// Small helpers that tests of every kind share: item IDs and points as text, checks of
// points and frames, four-character codes, panel script steps, names of table cases.
#ifndef PELLION2_TESTS_SUPPORT_BASICS_H
#define PELLION2_TESTS_SUPPORT_BASICS_H

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "host/standin.h"

namespace testkit {

// Four-character codes written out, so that no test leans on the stand-in's own conversion.
constexpr std::uint32_t kBone = 0x424F4E45, kFace = 0x46414345, kPart = 0x50415254,
                        kBnwt = 0x424E5754, kSurf = 0x53555246, kColr = 0x434F4C52;

// Item IDs written as in commands.
std::string hex(standin::ItemId id);
// A point as "(x, y, z)", for failure messages.
std::string text(const standin::Vec3 &v);
double distance(const standin::Vec3 &a, const standin::Vec3 &b);
// A point given in a frame (a mesh point in its object's world frame), in the world.
standin::Vec3 inFrame(const standin::Frame &frame, const std::array<float, 3> &point);

// Each coordinate within eps.
void expectNear(const standin::Vec3 &a, const standin::Vec3 &b, double eps = 1e-9,
                const std::string &what = "");
// Every entry of the rotation and every coordinate of the position within eps.
void expectSameFrame(const standin::Frame &a, const standin::Frame &b, double eps = 1e-9);

// Lines as one text, a line each, for readable comparisons; and a text split into its lines.
std::string joined(const std::vector<std::string> &lines);
std::vector<std::string> lines(const std::string &text);
// Lines as a list for a failure message, each indented by two blanks; "" for none.
std::string listed(const std::vector<std::string> &lines);

// Steps of the animator's panel script (controls by position, from 1).
standin::PanelStep toggle(int control);
standin::PanelStep setTo(int control, std::int32_t value);
inline const standin::PanelStep kOk{standin::PanelStep::Kind::Ok, 0, 0};
inline const standin::PanelStep kCancel{standin::PanelStep::Kind::Cancel, 0, 0};

// Numbers from a fixed seed, so that a walk of many random steps is the same in every run.
struct SeededNumbers {
  std::uint32_t seed;
  std::uint32_t next() { return seed = seed * 1664525u + 1013904223u; }
  std::size_t below(std::size_t n) { return (next() >> 8) % n; }
};

// A case description as a test name: letters and digits kept, the rest '_'.
std::string testName(std::string_view what);
// Names each case of a parameterised test after its parameter's what.
struct NamedByWhat {
  template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
    return testName(info.param.what);
  }
};
// Names each case after its parameter's name, written as a test name already.
struct NamedByName {
  template <class Case> std::string operator()(const ::testing::TestParamInfo<Case> &info) const {
    return info.param.name;
  }
};

} // namespace testkit

#endif
