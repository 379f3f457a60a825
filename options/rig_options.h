// The eleven on/off options of a run: zero is off, anything else on.
#ifndef PELLION2_OPTIONS_RIG_OPTIONS_H
#define PELLION2_OPTIONS_RIG_OPTIONS_H

#include <cstdint>

struct RigOptions {
  std::int32_t processSkelegons;         // convert skelegons into bones before rigging
  std::int32_t convertSkelegonsInPlugin; // our own conversion, else the host's SkelegonsToBones
  std::int32_t stripNameFlags;           // rename flagged bones to their base names
  std::int32_t goalAtEachTip;            // goals at chain ends and "_G" bones; master of five
  std::int32_t noGoalFlag;               // shown and kept; "_N" bones never get goals anyway
  std::int32_t floatingDummies;          // "_F" bones below a bone are dummies
  std::int32_t deactivateFlagged;        // "_I" bones are made inactive
  std::int32_t insertGoalBones;          // a zero-length goal bone carries each goal
  std::int32_t goalFlag;                 // shown and kept; "_G" follows goalAtEachTip alone
  std::int32_t fullTimeIK;               // full-time IK on every goal holder
  std::int32_t optimizeGoalParents; // goal nulls hang on the nearest differently named ancestor
};

// The module's one instance, all on at load, kept across activations.
extern RigOptions rigOptions;

#endif
