// The terminal's colours at each setting, against the scene's own: every colour the scene shows
// in the first four seconds of a run (its first flash and the ground between the flashes) and on
// its help page keeps its hue, and the dark-green ground is drawn green.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <tuple>

#include "host/picture/picture.h"
#include "host/run/run_plan.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"
#include "host/terminal/terminal_colours.h"
#include "host/terminal/terminal_screen.h"
#include "machine/dac.h"

namespace {

using host::TerminalColours;
using machine::Rgb;

constexpr std::uint64_t kSceneNs = 4'000'000'000;
constexpr std::uint64_t kGroundShownNs = 2'500'000'000;  // after the first flash, before a landing

// Every colour the run shows, and its frame at kGroundShownNs.
class SceneColours : public machine::FrameObserver {
 public:
  void FrameStarted(const machine::Frame& frame) override {
    const host::Picture picture = host::ComposePicture(frame);
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
      colours.insert({picture.rgb[i], picture.rgb[i + 1], picture.rgb[i + 2]});
    }
    if (!ground_shown && frame.time_ns >= kGroundShownNs) {
      ground_shown = host::LiveFrame{picture, machine::FrameSnapshot(frame), {}};
    }
  }

  std::set<std::tuple<int, int, int>> colours;
  std::optional<host::LiveFrame> ground_shown;
};

const SceneColours& Scene() {
  static const SceneColours scene = [] {
    SceneColours observed;
    host::RunPlan plan;
    plan.stops = {host::Moment::Time(kSceneNs)};
    host::ScriptedKeyboard keys(plan.keys, plan.stops);
    host::Session session(plan, keys, nullptr, [](const std::filesystem::path&) {
      return std::unique_ptr<host::ByteSink>();
    });
    session.Listen(observed);
    session.Finish(session.Run());
    return observed;
  }();
  return scene;
}

// The 16 in ANSI's order (red is bit 0, blue bit 2) from the PC's text colours (blue bit 0,
// red bit 2), as the Linux console shows them.
Rgb AnsiColour(int index) {
  const int text_colour = (index & 0b1010) | ((index & 1) << 2) | ((index >> 2) & 1);
  const Rgb dac = machine::DefaultEgaPalette()[machine::kTextColourEntry[static_cast<std::size_t>(
      text_colour)]];
  return {host::EightBitLevel(dac.red), host::EightBitLevel(dac.green),
          host::EightBitLevel(dac.blue)};
}

// The colour a foreground code sets, by xterm's documented palette.
Rgb ColourOfCode(const std::string& code) {
  int a = 0;
  int b = 0;
  int c = 0;
  int d = 0;
  if (std::sscanf(code.c_str(), "38;2;%d;%d;%d", &a, &b, &c) == 3) {
    return {std::uint8_t(a), std::uint8_t(b), std::uint8_t(c)};
  }
  if (std::sscanf(code.c_str(), "38;5;%d", &d) == 1) {
    constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (d >= 232) {
      const auto grey = std::uint8_t(8 + 10 * (d - 232));
      return {grey, grey, grey};
    }
    d -= 16;
    return {std::uint8_t(kLevels[d / 36]), std::uint8_t(kLevels[d / 6 % 6]),
            std::uint8_t(kLevels[d % 6])};
  }
  const int sgr = std::stoi(code);
  return AnsiColour(sgr >= 90 ? sgr - 90 + 8 : sgr - 30);
}

// How the components stand to one another: which is stronger than which, or equal.
std::tuple<int, int, int> Ranking(const Rgb& c) {
  const auto order = [](int x, int y) { return (x > y) - (x < y); };
  return {order(c.red, c.green), order(c.green, c.blue), order(c.red, c.blue)};
}

const TerminalColours kSettings[] = {TerminalColours::kTrueColour, TerminalColours::kXterm256,
                                     TerminalColours::kSixteen};

TEST(TerminalColours, EveryColourOfTheSceneKeepsItsHueAtEverySetting) {
  const auto& colours = Scene().colours;
  ASSERT_TRUE(colours.contains({0, 57, 0})) << "the dark ground";
  ASSERT_TRUE(colours.contains({0, 113, 0})) << "the lit ground";
  for (const TerminalColours setting : kSettings) {
    for (const auto& [r, g, b] : colours) {
      const Rgb colour{std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
      const std::string code = host::ForegroundCode(setting, colour);
      const Rgb drawn = ColourOfCode(code);
      const std::string what = fmt::format("({},{},{}) as {}", r, g, b, code);
      EXPECT_EQ(Ranking(drawn), Ranking(colour)) << what;
      if (colour == Rgb{0, 0, 0}) {
        EXPECT_EQ(drawn, colour) << what;
      }
    }
  }
}

TEST(TerminalColours, TheDarkGroundIsDrawnGreenAtEverySetting) {
  const struct {
    TerminalColours setting;
    const char* ground_cell;  // a cell wholly in the ground: its foreground and background
  } cases[] = {
      {TerminalColours::kTrueColour, "\x1b[38;2;0;57;0;48;2;0;57;0m"},
      {TerminalColours::kXterm256, "\x1b[38;5;22;48;5;22m"},
      {TerminalColours::kSixteen, "\x1b[32;42m"},
  };
  ASSERT_TRUE(Scene().ground_shown);
  for (const auto& c : cases) {
    host::TerminalScreen screen(c.setting);
    screen.Resize(80, 30);
    const std::string drawn = screen.Draw(*Scene().ground_shown);
    EXPECT_NE(drawn.find(c.ground_cell), std::string::npos) << c.ground_cell;
  }
}

}  // namespace
