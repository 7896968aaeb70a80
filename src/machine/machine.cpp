#include "machine/machine.h"

#include <cmath>
#include <limits>

namespace machine {
namespace {

template <typename Int>
std::optional<Int> RoundTo(double value) {
  // Nearly every number the program converts is already whole: no rounding to do.
  if (value >= std::numeric_limits<Int>::min() && value <= std::numeric_limits<Int>::max()) {
    const auto whole = static_cast<Int>(value);
    if (whole == value) {
      return whole;
    }
  }
  // nearbyint rounds in the current mode, which is round-to-nearest-even unless changed; the
  // program never changes it.
  const double rounded = std::nearbyint(value);
  if (!(rounded >= std::numeric_limits<Int>::min() && rounded <= std::numeric_limits<Int>::max())) {
    return std::nullopt;  // also NaN
  }
  return static_cast<Int>(rounded);
}

}  // namespace

std::optional<std::int16_t> RoundToInt16(double value) {
  return RoundTo<std::int16_t>(value);
}
std::optional<std::int32_t> RoundToInt32(double value) {
  return RoundTo<std::int32_t>(value);
}

std::int16_t Machine::ToInteger16(double value) {
  const auto converted = RoundToInt16(value);
  if (!converted) {
    ErrorStop(kErrorOverflow);
  }
  return *converted;
}

}  // namespace machine
