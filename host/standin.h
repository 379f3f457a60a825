// The Layout stand-in as a whole, for its users (the tool, the tests, the fuzz targets and
// the benchmarks): the scene model, the scene and object files, module loading and the host
// that runs an activation. What a run of the plug-in must leave behind is not the host's to
// know: it is in run_checks/run_invariants.h.
#ifndef PELLION2_HOST_STANDIN_H
#define PELLION2_HOST_STANDIN_H

#include "host/formats/lwo2.h"
#include "host/formats/lws.h"
#include "host/formats/scene_json.h"
#include "host/model/fourcc.h"
#include "host/model/input_error.h"
#include "host/model/scene.h"
#include "host/model/text.h"
#include "host/model/transform.h"
#include "host/runtime/host.h"
#include "host/runtime/module.h"
#include "host/runtime/profiles.h"
#include "host/runtime/run_record.h"
#include "host/runtime/skelegons_to_bones.h"

#endif
