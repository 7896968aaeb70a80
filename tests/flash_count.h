// Flashes counted as WCAG 2.3.1 counts them, from the levels of what a front end showed: a
// swing is a change of the picture's mean relative luminance by a tenth or more from the
// extreme since the last swing, the darker of the two below 0.8, and a general flash is two.
// The tests' own count, apart from the flash guard's.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace testing_support {

struct LevelSample {
  double at_s;   // when it was shown
  double level;  // its mean relative luminance, 0 to 1
};

// WCAG 2.x's relative luminance of an sRGB colour.
inline double RelativeLuminance(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  const auto linear = [](std::uint8_t value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

inline std::vector<double> SwingTimes(const std::vector<LevelSample>& samples) {
  std::vector<double> swings;
  if (samples.empty()) {
    return swings;
  }
  double high = samples[0].level;
  double low = samples[0].level;
  int direction = 0;  // of the last swing
  for (const LevelSample& sample : samples) {
    high = std::max(high, sample.level);
    low = std::min(low, sample.level);
    if (direction <= 0 && sample.level - low >= 0.1 && low < 0.8) {
      swings.push_back(sample.at_s);
      direction = 1;
      high = sample.level;
    } else if (direction >= 0 && high - sample.level >= 0.1 && sample.level < 0.8) {
      swings.push_back(sample.at_s);
      direction = -1;
      low = sample.level;
    }
  }
  return swings;
}

// The most swings that any one second holds.
inline std::size_t MostSwingsInASecond(const std::vector<double>& swings) {
  std::size_t most = 0;
  for (auto from = swings.begin(); from != swings.end(); ++from) {
    const auto end = std::lower_bound(from, swings.end(), *from + 1.0);
    most = std::max(most, static_cast<std::size_t>(end - from));
  }
  return most;
}

}  // namespace testing_support
