/*
 * Holds the option values that the panel edits and goal building reads.
 */
#include "options/rig_options.h"

RigOptions rigOptions = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
