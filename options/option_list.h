// The eleven options in the order the panel shows them (position 1 first): the field of
// RigOptions that holds each, and its toggle's label in Shift-JIS (code page 932) bytes,
// handed to the host as they stand. The panel is built from this list; whatever else names
// an option (the tool's --set, the plan, the tests) reads its names from here too.
#ifndef PELLION2_OPTIONS_OPTION_LIST_H
#define PELLION2_OPTIONS_OPTION_LIST_H

#include <cstddef>

// X(field, label) for each option, in panel order.
// clang-format off
#define PELLION2_OPTION_LIST(X)                                                                    \
  X(processSkelegons, "Skelegon\x82\xF0\x8F\x88\x97\x9D")                                          \
  X(convertSkelegonsInPlugin, "Skelegon\x82\xF0\x83v\x83\x89\x83O\x83"                             \
                              "C\x83\x93\x82\xAA\x8F\x88\x97\x9D")                                 \
  X(stripNameFlags, "\x96\xBC\x91O\x82\xCC\x83t\x83\x89\x83O\x82\xF0\x8D\xED\x8F\x9C")             \
  X(floatingDummies, "\x22_F\x22\x82\xC5\x8FI\x82\xED\x82\xE9"                                     \
                     "Bone\x96\xBC\x82\xCD\x95\x82\x93\xAE\x83{\x81[\x83\x93\x82\xCC\x83_\x83~\x81[") \
  X(deactivateFlagged, "\x22_I\x22\x82\xC5\x8FI\x82\xED\x82\xE9"                                   \
                       "Bone\x96\xBC\x82\xCD\x96\xB3\x8C\xF8\x89\xBB")                             \
  X(goalAtEachTip, "\x8A"                                                                          \
                   "eBone\x82\xCC\x90\xE6\x92[\x82\xC9\x83S\x81[\x83\x8B\x82\xF0\x92u\x82\xAD")    \
  X(noGoalFlag, "\x22_N\x22\x82\xC5\x8FI\x82\xED\x82\xE9"                                          \
                "Bone\x96\xBC\x82\xCD\x83S\x81[\x83\x8B\x82\xF0\x8D\xEC\x82\xE7\x82\xC8\x82\xA2")  \
  X(goalFlag, "\x22_G\x22\x82\xC5\x8FI\x82\xED\x82\xE9"                                            \
              "Bone\x96\xBC\x82\xC9\x82\xCD\x83S\x81[\x83\x8B\x82\xF0\x8D\xEC\x90\xAC")            \
  X(insertGoalBones, "Goal Bone\x82\xF0\x93\xFC\x82\xEA\x82\xE9")                                  \
  X(optimizeGoalParents, "\x83S\x81[\x83\x8B\x82\xCC\x90"                                          \
                         "e\x82\xF0\x8D\xC5\x93K\x89\xBB\x82\xB7\x82\xE9")                         \
  X(fullTimeIK, "\x83t\x83\x8B\x83^\x83"                                                           \
                "C\x83\x80IK")
// clang-format on

#define PELLION2_OPTION_NAME(field, label) #field,
// The options' names, which are their fields' names, in panel order.
inline constexpr const char *kRigOptionNames[] = {PELLION2_OPTION_LIST(PELLION2_OPTION_NAME)};
#undef PELLION2_OPTION_NAME
inline constexpr std::size_t kRigOptionCount = sizeof kRigOptionNames / sizeof kRigOptionNames[0];

#endif
