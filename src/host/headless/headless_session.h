// A headless run: the emulated PC at full speed (on the wall clock when a real chip plays it),
// keys from a script, outputs to files, the final text screen to standard output (when no
// recording streams there). With no stop moment and no exit key in its script, a run stops
// after kDefaultRunNs of virtual time (scripted_keyboard.h).
#pragma once

#include "host/run/run_plan.h"

namespace host {

// Runs the program to its end and gives the process's exit status.
int RunHeadless(const RunPlan& plan);

}  // namespace host
