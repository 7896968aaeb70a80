#include "host/inspector/colour_map.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace host::inspector {
namespace {

// Viridis at ten even steps, as its authors publish it; between them the map is interpolated.
constexpr std::array<Rgb, 10> kViridisStops{{
    {0x44, 0x01, 0x54},
    {0x48, 0x28, 0x78},
    {0x3E, 0x4A, 0x89},
    {0x31, 0x68, 0x8E},
    {0x26, 0x82, 0x8E},
    {0x1F, 0x9E, 0x89},
    {0x35, 0xB7, 0x79},
    {0x6D, 0xCD, 0x59},
    {0xB4, 0xDE, 0x2C},
    {0xFD, 0xE7, 0x25},
}};

}  // namespace

Rgb Viridis(double t) {
  const double at = std::clamp(t, 0.0, 1.0) * (kViridisStops.size() - 1);
  const auto stop = std::min(static_cast<std::size_t>(at), kViridisStops.size() - 2);
  return Mix(kViridisStops[stop], kViridisStops[stop + 1], at - static_cast<double>(stop));
}

}  // namespace host::inspector
