// A perceptual colour map for levels: viridis, dark blue-violet through teal and green to
// yellow, even in lightness and readable by the colour-blind.
#pragma once

#include "host/inspector/drawing.h"

namespace host::inspector {

// The colour of t, 0 (lowest) to 1 (highest); outside that the ends.
Rgb Viridis(double t);

}  // namespace host::inspector
