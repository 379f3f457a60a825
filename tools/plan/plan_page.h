// The plan as one page to look at: the picture, the bone tree and the warnings side by side.
// Choosing a bone (in the tree or in any view) marks it everywhere and says its fate;
// choosing a warning marks what it names. One file: its style and script are inside, and it
// loads nothing else.
#ifndef PELLION2_TOOLS_PLAN_PLAN_PAGE_H
#define PELLION2_TOOLS_PLAN_PLAN_PAGE_H

#include <string>

#include "tools/plan/plan.h"

namespace plan {

// `source` names the input in the page's title (bytes as given).
std::string planPage(const Plan &plan, const std::string &source);

} // namespace plan

#endif
