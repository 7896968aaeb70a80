// How often the picture of a run flashes, as a live front end would show it before its flash
// guard: the swings up of the picture's level (flash_guard.h) at the run's speed and on its core,
// in the first two virtual seconds, without a key. The program's first pass raises an impact,
// whose flash lights up three times, so the rate is that of its flash.
#pragma once

#include "host/run/run_plan.h"

namespace host {

// Flashes a second, from the first of the swings up to the last; 0 for fewer than two.
double FlashesPerSecond(const RunPlan& plan);

}  // namespace host
