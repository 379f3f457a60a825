// Checks of a finished rig against the scene it was built from: names, parents, poses,
// goals and their nulls, as the stand-in holds them after a run.
#ifndef PELLION2_TESTS_SUPPORT_RIG_CHECK_H
#define PELLION2_TESTS_SUPPORT_RIG_CHECK_H

#include <map>
#include <string>
#include <vector>

#include "host/standin.h"

namespace testkit {

// One bone that is left after the run. Written with designators, a field left out takes
// its default: the name kept, active, no goal.
struct BoneAfter {
  std::string before;         // its name in the scene the run started from
  std::string after = before; // its name after the run
  std::string parent{};       // its parent's name after the run (the object's for a root bone)
  bool active = true;
  std::string goal{};       // the name of its goal null, "" when it has none
  std::string goalParent{}; // the goal null's parent after the run
  bool goalBone = true;     // false: its goal bone could not be made, the bone holds the goal
};

struct RigExpectation {
  std::string object;             // the rigged object's name
  std::vector<BoneAfter> bones{}; // every original bone left, in host order
  // Goal nulls in the order they were added to the scene (depth first from the roots).
  std::vector<std::string> nulls{};
  bool goalBones = true;  // each goal is held by a zero-length child named after the null
  bool fullTimeIK = true; // every goal holder has full-time IK
};

// The rig of one object in after, built from before: bones in host order (the listed ones,
// then the goal bones in the same order), names, parents, active flags, controllers 3/3/3,
// world poses kept, goal holders, goal nulls at the holder's world position (the bone's tip
// with goal bones, else its base) with their parents and keys, full-time IK.
void expectRig(const standin::Scene &before, const standin::Scene &after,
               const RigExpectation &expected);

// The rig of the object named in got is the one of the object named in want, exactly: its
// live bones in host order (names, parents' names, active flags, controllers, weight maps,
// world positions of base and tip, full-time IK) and the goal each holds (its name, its
// parent's name, its world position), whatever else either scene holds. For the same
// character read from two files, or named otherwise: names maps a name in got to the name
// it stands for in want (a name it does not hold stands for itself).
void expectSameRig(const standin::Scene &got, const standin::Scene &want, const std::string &object,
                   const std::map<std::string, std::string> &names = {});

// No command rejected, no misuse of the host interface, no text over 255 characters.
void expectCleanRun(const standin::RunResult &run);

// A scene file of the project's fixtures (tests/fixtures/scenes/NAME).
standin::Scene fixtureScene(const std::string &name);

// The options of a run that differ from all on; processSkelegons is off in every rig run
// (the objects hold bones, not skelegons).
std::map<std::string, bool> optionsWith(std::map<std::string, bool> changes = {});

// The lines of a transcript between the first line equal to first and the first later line
// equal to last, both included.
std::vector<std::string> between(const std::vector<std::string> &lines, const std::string &first,
                                 const std::string &last);

} // namespace testkit

#endif
