// The run over the selected objects, after the animator confirmed the panel.
#ifndef PELLION2_RIG_RUN_RIG_H
#define PELLION2_RIG_RUN_RIG_H

void runRig();

#endif
