/*
 * Works out from an object's mesh which bones its skelegons should become, and compares converted
 * bones and transcripts with that. skelegonsOf reads the polygons and moves their end points into
 * world space, skelegonNamed picks one, and expectBoneFromSkelegon holds a bone against it.
 * skelegonStage and addBoneCommands do the same job for the command text: one cuts the actual
 * commands out of a transcript, the other spells out the wanted ones. The skelegons should be read
 * from a scene that still has the mesh.
 */
#include "tests/support/skelegon_checks.h"

#include <cmath>

#include <gtest/gtest.h>

#include "tests/support/rig_run.h"

namespace testkit {

namespace {

// Shared bound for base, tip and rest length.
constexpr double kTolerance = 1e-6;

} // namespace

// Every option is named, even those that are off, because scriptFor switches on whatever the map
// leaves out.
std::map<std::string, bool> conversionOnly(bool inPlugin) {
  std::map<std::string, bool> options;
  for (const std::string &name : optionNames()) {
    options[name] = false;
  }
  options["processSkelegons"] = true;
  options["convertSkelegonsInPlugin"] = inPlugin;
  return options;
}

std::vector<std::string> skelegonStage(const std::vector<std::string> &transcript,
                                       standin::ItemId object) {
  const std::string select = "SelectItem " + hex(object);
  std::vector<std::string> stage;
  std::size_t i = 0;
  while (i < transcript.size() && transcript[i] != select) {
    ++i;
  }
  if (i == transcript.size()) {
    ADD_FAILURE() << "no " << select;
    return stage;
  }
  // The leading ++i steps over the first select line, which would otherwise end the loop at once.
  // Neither select line is part of the result.
  for (++i; i < transcript.size() && transcript[i] != select; ++i) {
    stage.push_back(transcript[i]);
  }
  // The commands gathered so far are still returned, so a comparison in the test can show where
  // the transcript stopped.
  if (i == transcript.size()) {
    ADD_FAILURE() << "no second " << select;
  }
  return stage;
}

std::vector<std::string> addBoneCommands(const std::string &name, const std::string &position,
                                         const std::string &restLength, const std::string &rotation,
                                         const std::optional<std::string> &weightMap) {
  std::vector<std::string> commands = {"AddBone " + name,      "BoneActive",
                                       "Position " + position, "BoneRestLength " + restLength,
                                       "Rotation " + rotation, "RecordRestPosition",
                                       "CreateKey 0"};
  // Tests whether a value is present, not whether it is empty; without one, the list ends at the
  // key.
  if (weightMap) {
    commands.push_back("BoneWeightMapName " + *weightMap);
  }
  return commands;
}

std::vector<Skelegon> skelegonsOf(const standin::Scene &scene, standin::Handle object) {
  const standin::Item &o = scene.items[static_cast<std::size_t>(object)];
  std::vector<Skelegon> found;
  // An object without a mesh, such as a null, has no skelegons; this is not a failure.
  if (!o.mesh) {
    return found;
  }
  const standin::Frame frame = scene.world(object);
  const std::uint32_t bone = standin::fourCC("BONE");
  for (const standin::Polygon &p : o.mesh->polygons) {
    if (p.type != bone || p.points.size() != 2) {
      continue;
    }
    Skelegon s;
    // The plug-in's names: "PART", else the "BONE" tag, else "Bone"; an empty tag is none.
    auto tag = [&p](const char *code) {
      const auto text = p.tags.find(standin::fourCC(code));
      // Going through c_str() ends the text at its first null byte, so a tag that starts with one
      // counts as empty.
      return text == p.tags.end() ? std::string() : std::string(text->second.c_str());
    };
    s.name = !tag("PART").empty() ? tag("PART") : !tag("BONE").empty() ? tag("BONE") : "Bone";
    // An empty tag leaves weightMap unset, which is what a bone without a weight map is compared
    // with.
    if (!tag("BNWT").empty()) {
      s.weightMap = tag("BNWT");
    }
    // Point order gives the direction: the first point is the base, the second the tip.
    s.base = inFrame(frame, o.mesh->points[p.points[0]]);
    s.tip = inFrame(frame, o.mesh->points[p.points[1]]);
    found.push_back(s);
  }
  return found;
}

Skelegon skelegonNamed(const std::vector<Skelegon> &skelegons, const std::string &name) {
  const Skelegon *match = nullptr;
  int count = 0;
  for (const Skelegon &s : skelegons) {
    if (s.name == name) {
      match = &s;
      ++count;
    }
  }
  EXPECT_EQ(count, 1) << "skelegons named \"" << name << "\"";
  // After a failed count this returns the last match, or a blank Skelegon when there was none.
  return match != nullptr ? *match : Skelegon{};
}

void expectBoneFromSkelegon(const standin::Scene &scene, standin::Handle bone, const Skelegon &s) {
  // Fatal, because the handle is used as an index on the next line.
  ASSERT_NE(bone, standin::kNoItem) << s.name;
  const standin::Item &b = scene.items[static_cast<std::size_t>(bone)];
  EXPECT_EQ(b.type, standin::ItemType::Bone) << s.name;
  EXPECT_EQ(b.name, s.name);
  const standin::Vec3 base = scene.worldPosition(bone);
  const standin::Vec3 tip = scene.tipWorldPosition(bone);
  EXPECT_LT(distance(base, s.base), kTolerance)
      << s.name << ": base " << text(base) << ", skelegon " << text(s.base);
  EXPECT_LT(distance(tip, s.tip), kTolerance)
      << s.name << ": tip " << text(tip) << ", skelegon " << text(s.tip);
  EXPECT_NEAR(b.restLength, distance(s.base, s.tip), kTolerance) << s.name;
  EXPECT_EQ(b.weightMap, s.weightMap) << s.name;
  EXPECT_TRUE(b.active) << s.name;
}

// Bones are listed whether alive or not, so a name's place in the result is the bone's index in
// the object.
std::vector<std::string> boneNames(const standin::Scene &scene, standin::Handle object) {
  std::vector<std::string> names;
  for (standin::Handle b : scene.items[static_cast<std::size_t>(object)].bones) {
    names.push_back(scene.items[static_cast<std::size_t>(b)].name);
  }
  return names;
}

} // namespace testkit
