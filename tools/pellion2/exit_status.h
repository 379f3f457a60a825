// The tool's exit statuses, one row each with its meaning and how bad it is. A call on several
// scenes exits with the status of its worst scene, by this order.
#ifndef PELLION2_TOOLS_PELLION2_EXIT_STATUS_H
#define PELLION2_TOOLS_PELLION2_EXIT_STATUS_H

#include <string>

namespace tool {

constexpr int kStatusDone = 0;
constexpr int kStatusFailed = 1; // plan: warnings to mend
constexpr int kStatusRefused = 2;
constexpr int kStatusObjectsLeftOut = 3;

struct ExitStatus {
  int code;
  int severity; // 0 for all well; higher is worse
  const char *meaning;
};
inline constexpr ExitStatus kExitStatuses[] = {
    {kStatusDone, 0, "done: every scene rigged or had nothing to rig (plan: nothing to warn of)"},
    {kStatusObjectsLeftOut, 1,
     "rigged, but an object file the scene loads was left out (not found or not readable)"},
    {kStatusFailed, 2,
     "run: a failure once the input was read (an output not written, the tool ended by a "
     "signal); plan: warnings to mend"},
    {kStatusRefused, 3,
     "refused: input the tool cannot take (a scene or object file it cannot read, a module "
     "that is not a plug-in, an unknown option, a result that would write over an input)"},
};

// The severity of a status; a status of no row counts as a failure.
int severityOf(int code);
// Of two statuses, the worse.
int worseStatus(int a, int b);
// The table as lines for --help.
std::string exitStatusHelp();

} // namespace tool

#endif
