#include "host/terminal/terminal_colours.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <span>

namespace host {
namespace {

// The 16 colours in ANSI's order (black, red, green, yellow, blue, magenta, cyan, white, then
// the bright ones), at the levels of the PC's own text palette, which the Linux console shows.
constexpr std::array<machine::Rgb, 16> kSixteen = {{
    {0, 0, 0},
    {170, 0, 0},
    {0, 170, 0},
    {170, 85, 0},
    {0, 0, 170},
    {170, 0, 170},
    {0, 170, 170},
    {170, 170, 170},
    {85, 85, 85},
    {255, 85, 85},
    {85, 255, 85},
    {255, 255, 85},
    {85, 85, 255},
    {255, 85, 255},
    {85, 255, 255},
    {255, 255, 255},
}};

// xterm's 256 colours past the first 16 (which each terminal sets as it likes): a cube of six
// levels a component from 16, then 24 greys, 8, 18, ... 238, from 232.
constexpr int kXtermFirst = 16;
constexpr std::array<std::uint8_t, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};
constexpr int kGreys = 24;
constexpr std::array<machine::Rgb, 6 * 6 * 6 + kGreys> kXterm = [] {
  std::array<machine::Rgb, 6 * 6 * 6 + kGreys> colours{};
  std::size_t i = 0;
  for (const std::uint8_t red : kCubeLevels) {
    for (const std::uint8_t green : kCubeLevels) {
      for (const std::uint8_t blue : kCubeLevels) {
        colours[i++] = {red, green, blue};
      }
    }
  }
  for (int grey = 0; grey < kGreys; ++grey) {
    const auto level = static_cast<std::uint8_t>(8 + 10 * grey);
    colours[i++] = {level, level, level};
  }
  return colours;
}();

// A colour whose strongest component is this far above its weakest is seen as a colour: a
// fainter tint (a blend of black with a fraction of a colour) is drawn as the nearest of all.
constexpr int kHueChroma = 32;

constexpr int Strongest(const machine::Rgb& c) {
  return std::max({c.red, c.green, c.blue});
}
constexpr int Weakest(const machine::Rgb& c) {
  return std::min({c.red, c.green, c.blue});
}
constexpr bool HasHue(const machine::Rgb& c) {
  return Strongest(c) - Weakest(c) >= kHueChroma;
}
constexpr bool IsGrey(const machine::Rgb& c) {
  return c.red == c.green && c.green == c.blue;
}

// The strongest component of the palette's dimmest colour that is not a grey: 170 for the 16,
// 95 for xterm's cube.
constexpr int DimmestColourLevel(std::span<const machine::Rgb> palette) {
  int dimmest = 255;
  for (const machine::Rgb& c : palette) {
    if (!IsGrey(c)) {
      dimmest = std::min(dimmest, Strongest(c));
    }
  }
  return dimmest;
}

int SquaredDistance(const machine::Rgb& a, const machine::Rgb& b) {
  const auto d = [](int x, int y) { return (x - y) * (x - y); };
  return d(a.red, b.red) + d(a.green, b.green) + d(a.blue, b.blue);
}

// The colour scaled up until its strongest component is `level`, if it is dimmer than that.
machine::Rgb AtLeastAsBright(const machine::Rgb& c, int level) {
  const int strongest = Strongest(c);
  if (strongest >= level) {
    return c;
  }
  const auto scaled = [&](int component) {
    return static_cast<std::uint8_t>((component * level + strongest / 2) / strongest);
  };
  return {scaled(c.red), scaled(c.green), scaled(c.blue)};
}

// The index in `palette` of the colour that draws `rgb`; the first of equally near ones.
int NearestIndex(std::span<const machine::Rgb> palette, int dimmest_level,
                 const machine::Rgb& rgb) {
  const bool hue = HasHue(rgb);
  const machine::Rgb wanted = hue ? AtLeastAsBright(rgb, dimmest_level) : rgb;
  int best = -1;
  int best_distance = 0;
  for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
    if (hue && IsGrey(palette[i])) {
      continue;
    }
    if (const int distance = SquaredDistance(wanted, palette[i]);
        best < 0 || distance < best_distance) {
      best = i;
      best_distance = distance;
    }
  }
  return best;
}

int XtermIndex(const machine::Rgb& rgb) {
  static constexpr int kDimmest = DimmestColourLevel(kXterm);
  return NearestIndex(kXterm, kDimmest, rgb);
}
int SixteenIndex(const machine::Rgb& rgb) {
  static constexpr int kDimmest = DimmestColourLevel(kSixteen);
  return NearestIndex(kSixteen, kDimmest, rgb);
}

// The parameters that set a colour; `base` 30 for the foreground, 40 for the background.
std::string ColourCode(TerminalColours colours, const machine::Rgb& rgb, int base) {
  switch (colours) {
    case TerminalColours::kTrueColour:
      return fmt::format("{};2;{};{};{}", base + 8, rgb.red, rgb.green, rgb.blue);
    case TerminalColours::kXterm256:
      return fmt::format("{};5;{}", base + 8, kXtermFirst + XtermIndex(rgb));
    case TerminalColours::kSixteen: {
      const int index = SixteenIndex(rgb);
      return fmt::format("{}", (index < 8 ? base : base + 60) + index % 8);  // 90-97, 100-107
    }
  }
  return {};
}

}  // namespace

TerminalColours TerminalColoursOf(std::string_view colorterm, std::string_view term) {
  if (colorterm == "truecolor" || colorterm == "24bit") {
    return TerminalColours::kTrueColour;
  }
  if (term == "linux" || term == "ansi" || term.starts_with("vt") || term.starts_with("cons")) {
    return TerminalColours::kSixteen;
  }
  return TerminalColours::kXterm256;
}

machine::Rgb ShownColour(TerminalColours colours, const machine::Rgb& rgb) {
  switch (colours) {
    case TerminalColours::kTrueColour:
      return rgb;
    case TerminalColours::kXterm256:
      return kXterm[XtermIndex(rgb)];
    case TerminalColours::kSixteen:
      return kSixteen[SixteenIndex(rgb)];
  }
  return rgb;
}

std::string ForegroundCode(TerminalColours colours, const machine::Rgb& rgb) {
  return ColourCode(colours, rgb, 30);
}

std::string BackgroundCode(TerminalColours colours, const machine::Rgb& rgb) {
  return ColourCode(colours, rgb, 40);
}

}  // namespace host
