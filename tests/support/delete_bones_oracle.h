// The plain reading of bone deletion, one pass over the whole scene: the reference that
// the stand-in's own deletion (by what links to each bone, renumbering deferred) is
// checked against. Tests only.
#ifndef PELLION2_TESTS_SUPPORT_DELETE_BONES_ORACLE_H
#define PELLION2_TESTS_SUPPORT_DELETE_BONES_ORACLE_H

#include <vector>

#include "host/standin.h"

namespace testkit {

// Deletes the bones as the host does: every item whose parent was a deleted bone takes its
// nearest surviving ancestor as parent, keeping its world transform; goals naming a deleted
// bone become none; the rest of each object's bones are renumbered at once.
void oracleDeleteBones(standin::Scene &scene, const std::vector<standin::Handle> &bones);

} // namespace testkit

#endif
