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
  const std::size_t pixels = picture.rgb.size() / 3;
  if (pixels == 0) {
    return 0;
  }
  // The relative luminance's weights of the three primaries.
  const auto luminance = [&linear](std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return 0.2126 * linear[red] + 0.7152 * linear[green] + 0.0722 * linear[blue];
  };
  double sum = 0;
  if (!screen) {
    for (std::size_t i = 0; i < pixels * 3; i += 3) {
      sum += luminance(picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]);
    }
    return sum / static_cast<double>(pixels);
  }
  // A picture holds few colours (mode 13h at most 256): each is looked up on the screen once.
  std::unordered_map<std::uint32_t, double> shown;
  for (std::size_t i = 0; i < pixels * 3; i += 3) {
    const machine::Rgb colour{picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]};
    const std::uint32_t key = colour.red << 16 | colour.green << 8 | colour.blue;
    auto [at, fresh] = shown.try_emplace(key, 0.0);
    if (fresh) {
      const machine::Rgb on_screen = screen(colour);
      at->second = luminance(on_screen.red, on_screen.green, on_screen.blue);
    }
    sum += at->second;
  }
  return sum / static_cast<double>(pixels);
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
