// The levels of what a window shows, read back from its X server as the person would see it.
#pragma once

#include <string>
#include <vector>

#include "flash_count.h"

namespace testing_support {

// The window's mean relative luminance about every interval_ms for seconds, each with the
// steady clock's time of its reading; nothing when the display or the window cannot be read.
std::vector<LevelSample> SampleWindowLevels(const std::string& display, unsigned long window,
                                            double seconds, int interval_ms);

}  // namespace testing_support
