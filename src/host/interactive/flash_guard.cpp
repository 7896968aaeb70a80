#include "host/interactive/flash_guard.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace host {
namespace {

// The second that holds at most three flashes, and a tenth for a frame shown late.
constexpr double kSwingWindowS = 1.1;
// The swings that may stand in it before a swing up: that one and the swing back down make six.
constexpr std::size_t kMostSwingsBeforeAnUp = 2 * kMostFlashesASecond - 2;
// How far above its low a softened picture is shown, how fast that creeps up, and how high it
// may creep while no swing up is allowed.
constexpr double kSoftenedRise = kFlashSwing / 2;
constexpr double kCeilingCreepPerS = kFlashSwing / 2;
constexpr double kHighestHeldRise = kFlashSwing * 3 / 4;

// sRGB's transfer function (IEC 61966-2-1, as WCAG 2.2 quotes it), each way.
double Linear(std::uint8_t value) {
  const double c = value / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
std::uint8_t Encoded(double linear) {
  const double c = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
  return static_cast<std::uint8_t>(std::lround(std::clamp(c, 0.0, 1.0) * 255));
}

const std::array<double, 256>& LinearLevels() {
  static const std::array<double, 256> levels = [] {
    std::array<double, 256> table{};
    for (int i = 0; i < 256; ++i) {
      table[i] = Linear(static_cast<std::uint8_t>(i));
    }
    return table;
  }();
  return levels;
}

std::array<std::uint8_t, 256> SoftenedValues(double light) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    table[i] = Encoded(light * LinearLevels()[i]);
  }
  return table;
}

}  // namespace

double PictureLevel(const Picture& picture, const ScreenColours& screen) {
  const std::array<double, 256>& linear = LinearLevels();
  if (picture.rgb.empty()) {
    return 0;
  }
  // A picture holds few colours (mode 13h at most 256), in runs along its rows, and most of
  // its rows are the row above again: a row's sum is found only where it differs from the one
  // above, run by run, and each colour's luminance once (on a screen of its own colours,
  // through a lookup).
  std::unordered_map<std::uint32_t, double> seen;
  const auto luminance_of = [&](const std::uint8_t* pixel) {
    const std::uint32_t key = pixel[0] << 16 | pixel[1] << 8 | pixel[2];
    auto [at, fresh] = seen.try_emplace(key, 0.0);
    if (fresh) {
      const machine::Rgb colour{pixel[0], pixel[1], pixel[2]};
      const machine::Rgb shown = screen ? screen(colour) : colour;
      // The relative luminance's weights of the three primaries.
      at->second =
          0.2126 * linear[shown.red] + 0.7152 * linear[shown.green] + 0.0722 * linear[shown.blue];
    }
    return at->second;
  };
  const auto row_sum = [&](const std::uint8_t* row) {
    double sum = 0;
    for (int x = 0; x < picture.width;) {
      const std::uint8_t* run = row + x * 3;
      int length = 1;
      while (x + length < picture.width && std::equal(run, run + 3, run + length * 3)) {
        ++length;
      }
      sum += luminance_of(run) * length;
      x += length;
    }
    return sum;
  };
  const std::size_t row_bytes = static_cast<std::size_t>(picture.width) * 3;
  double sum = 0;
  double last_row = 0;
  for (int y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.rgb.data() + y * row_bytes;
    if (y == 0 || !std::equal(row, row + row_bytes, row - row_bytes)) {
      last_row = row_sum(row);
    }
    sum += last_row;
  }
  return sum / (static_cast<double>(picture.width) * picture.height);
}

void Softening::Apply(Picture& picture) const {
  if (!softens()) {
    return;
  }
  const std::array<std::uint8_t, 256> values = SoftenedValues(light);
  for (std::uint8_t& value : picture.rgb) {
    value = values[value];
  }
}

machine::Rgb Softening::Apply(const machine::Rgb& colour) const {
  if (!softens()) {
    return colour;
  }
  const std::array<double, 256>& linear = LinearLevels();
  return {Encoded(light * linear[colour.red]), Encoded(light * linear[colour.green]),
          Encoded(light * linear[colour.blue])};
}

int LevelSwings::SwingOf(double level) const {
  if (!started_) {
    return 0;
  }
  if (rising_) {
    return extreme_ - level >= kFlashSwing && level < kFlashDarkerBelow ? -1 : 0;
  }
  return level - extreme_ >= kFlashSwing && extreme_ < kFlashDarkerBelow ? 1 : 0;
}

int LevelSwings::Show(double level) {
  const int swing = SwingOf(level);
  if (!started_ || swing != 0) {
    extreme_ = level;
    rising_ = swing > 0;
    started_ = true;
  } else {
    extreme_ = rising_ ? std::max(extreme_, level) : std::min(extreme_, level);
  }
  return swing;
}

bool FlashGuard::MaySwingUp() const {
  return swing_times_.size() <= kMostSwingsBeforeAnUp;
}

Softening FlashGuard::SoftenedTo(const Picture& picture, double level, double ceiling) const {
  // The light that brings the level to the ceiling; on a screen of few colours, less until its
  // nearest colours come down too (a few steps, each by what was left over and a tenth).
  constexpr int kMostSteps = 8;
  Softening softening{ceiling / level};
  for (int step = 0; step < kMostSteps && screen_; ++step) {
    Picture softened = picture;
    softening.Apply(softened);
    const double shown = PictureLevel(softened, screen_);
    if (shown <= ceiling) {
      break;
    }
    softening.light *= std::min(0.9, ceiling / shown);
  }
  return softening;
}

Softening FlashGuard::Show(Picture& picture, double now_s) {
  // (A few at most: a second holds six.)
  std::erase_if(swing_times_, [now_s](double at) { return at <= now_s - kSwingWindowS; });
  const double level = PictureLevel(picture, screen_);
  // A swing up that is not allowed now is held below a swing; a softening goes on until the
  // picture is no brighter than its ceiling, or, where no motion was asked to be reduced, until
  // the swing up is allowed.
  const bool held = reduced_motion_ || !MaySwingUp();
  double shown = level;
  if (held && (softened_from_ || swings_.SwingOf(level) > 0)) {
    const Ceiling from = softened_from_.value_or(Ceiling{swings_.low(), now_s});
    double ceiling = from.low + kSoftenedRise + kCeilingCreepPerS * (now_s - from.since);
    if (!MaySwingUp()) {
      ceiling = std::min(ceiling, from.low + kHighestHeldRise);
    }
    if (level > ceiling) {
      shown = ceiling;
      softened_from_ = from;
    } else {
      softened_from_.reset();
    }
  } else {
    softened_from_.reset();
  }
  const Softening softening = shown < level ? SoftenedTo(picture, level, shown) : Softening{};
  softening.Apply(picture);
  if (swings_.Show(screen_ && softening.softens() ? PictureLevel(picture, screen_) : shown) != 0) {
    swing_times_.push_back(now_s);
  }
  return softening;
}

}  // namespace host
