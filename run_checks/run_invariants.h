// What must hold after any run of the plug-in, whatever scene it was given: the checks the
// fuzz targets make after every activation, and that tests can make after theirs. They need
// the run's command effects, so the run must keep its call log.
#ifndef PELLION2_RUN_CHECKS_RUN_INVARIANTS_H
#define PELLION2_RUN_CHECKS_RUN_INVARIANTS_H

#include <string>
#include <vector>

#include "host/runtime/host.h"

namespace standin {

// The options the run was given, as far as the checks depend on them.
struct RunOptionsSeen {
  bool floatingDummies = true;
  bool deactivateFlagged = true;
  bool fullTimeIK = true;
  bool convertSkelegonsInPlugin = false; // processSkelegons and the plug-in's conversion on
  // How the host was set up: whether it gave "LW Bone Info 3" (then the plug-in reads the
  // state before each toggle), and whether its AddBone makes active bones.
  bool boneStateKnown = true;
  bool addedBonesActive = false;
};

// The name flag a bone's name carries once a trailing " (n)" is cut: 'F', 'G', 'N', 'I' or 0.
// The name ends at a zero byte, as the host hands it over.
char nameFlagOf(const std::string &name);

// Checks that hold after every run, whatever was injected: no misuse of the host interface;
// no command that takes a name sent without one (the host would stop for a requester);
// every command whose argument is an item ID named an item that existed (or 0 where the
// command takes 0 for none); no command acted on the current item after the select or add that was
// to give that item was rejected, until the next select or add was carried out.
std::vector<std::string> commandViolations(const RunResult &run);

// The rig checks of a run that ran to its end with nothing injected: no rejection; no
// floating dummy left; every goal is a null made by the run, sits at the world position of
// its holder whatever Parent In Place was, and every null made for a goal is some bone's
// goal; every goal holder ends in full-time IK (with that option); no item is gone but the
// floating dummies (and the old bones of an object the plug-in's conversion cleared), and
// every item kept stands where it stood in the world, whether the host's "ClearSelected"
// deletes a dummy's descendants or not; Parent In Place ends as it began; with the plug-in's
// conversion, one bone added per skelegon the channel can name. Where the host tells the
// bones' state, every "_I" bone ends inactive, every converted bone active (but "_I" ones);
// where it does not, the toggles go out blind, so only an "_I" bone that was active must end
// inactive, and converted bones active unless the host made them so.
std::vector<std::string> rigViolations(const Scene &before, const RunResult &run,
                                       const Scene &after, const RunOptionsSeen &options);

} // namespace standin

#endif
