// The flash guard against the demonstration's own frames: what a live front end shows flashes at
// most three times in any second whatever the speed, and not at all where reduced motion is
// asked, while the picture the program drew is kept as it was.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "flash_count.h"
#include "host/interactive/flash_guard.h"
#include "host/interactive/flash_rate.h"
#include "host/interactive/shown_picture.h"
#include "host/plan/key_script_syntax.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"

namespace {

using host::Picture;
using host::Softening;
using testing_support::LevelSample;
using testing_support::MostSwingsInASecond;
using testing_support::SwingTimes;

Picture Grey(std::uint8_t level, int width = 32, int height = 20) {
  return {width, height,
          std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3, level)};
}

// A run of the demonstration with the picture of each frame that shows something new as drawn
// and as shown, the frame's virtual time standing in for the screen's clock.
struct ShownRun {
  std::vector<LevelSample> drawn;
  std::vector<LevelSample> shown;
  bool drawn_kept = true;  // ShownPicture's picture as drawn was the frame's own every time
};

// A screen of eight colours, each component off or at two thirds, on from 60 of 255: the
// flash's grey shows brighter than drawn, and a dimmed colour as bright until it falls below.
machine::Rgb EightColours(const machine::Rgb& c) {
  const auto shown = [](std::uint8_t v) { return static_cast<std::uint8_t>(v >= 60 ? 170 : 0); };
  return {shown(c.red), shown(c.green), shown(c.blue)};
}

class Watcher final : public machine::FrameObserver {
 public:
  Watcher(ShownRun& run, bool reduced_motion, host::ScreenColours screen)
      : run_(run), pictures_(reduced_motion), screen_(screen) {
    pictures_.set_screen_colours(screen);
  }
  void FrameStarted(const machine::Frame& frame) override {
    const double now_s = frame.time_ns / 1e9;
    if (!pictures_.Take(frame, now_s)) {
      return;
    }
    run_.drawn.push_back({now_s, host::PictureLevel(pictures_.drawn(), screen_)});
    run_.shown.push_back({now_s, host::PictureLevel(pictures_.shown(), screen_)});
    run_.drawn_kept = run_.drawn_kept && pictures_.drawn() == host::ComposePicture(frame);
  }

 private:
  ShownRun& run_;
  host::ShownPicture pictures_;
  host::ScreenColours screen_;
};

ShownRun Watch(double speed, bool reduced_motion, const std::string& keys, double seconds,
               host::ScreenColours screen) {
  host::RunPlan plan;
  plan.speed = speed;
  plan.keys = host::ParseKeyScript(keys);
  plan.stops = {host::Moment::Time(static_cast<std::uint64_t>(seconds * 1e9))};
  host::ScriptedKeyboard typist(plan.keys, plan.stops);
  host::Session session(plan, typist, nullptr, [](const std::filesystem::path&) {
    return std::unique_ptr<host::ByteSink>();
  });
  ShownRun run;
  Watcher watcher(run, reduced_motion, screen);
  session.Listen(watcher);
  session.Finish(session.Run());
  return run;
}

// K four times a second, from the first second on.
std::string KFourTimesASecond(double seconds) {
  std::string keys;
  for (int i = 4; i < seconds * 4; ++i) {
    keys += fmt::format("{}{}ms:K", keys.empty() ? "" : ",", i * 250);
  }
  return keys;
}

TEST(FlashGuard, ShowsAtMostThreeFlashesASecondAndNoneWhereReducedMotionIsAsked) {
  constexpr double kSeconds = 5;
  const std::string keys = KFourTimesASecond(kSeconds);
  const struct {
    double speed;
    bool reduced_motion;
    host::ScreenColours screen;
    std::size_t most_drawn_swings;  // in a second, at least (more than six: too many flashes)
    std::size_t most_shown_swings;  // at most
  } cases[] = {
      {1, false, {}, 4, 6},  // 2.2 flashes a second: shown as drawn (checked below)
      {2, false, {}, 7, 6},           {4, false, {}, 7, 6}, {16, false, {}, 7, 6},
      {4, false, EightColours, 7, 6}, {1, true, {}, 4, 0},  {4, true, {}, 7, 0},
      {4, true, EightColours, 7, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "speed " << c.speed << (c.reduced_motion ? ", reduced motion" : "")
                 << (c.screen ? ", eight colours" : ""));
    const ShownRun run = Watch(c.speed, c.reduced_motion, keys, kSeconds, c.screen);
    EXPECT_TRUE(run.drawn_kept);
    const auto drawn = SwingTimes(run.drawn);
    const auto shown = SwingTimes(run.shown);
    EXPECT_GE(MostSwingsInASecond(drawn), c.most_drawn_swings);
    EXPECT_LE(MostSwingsInASecond(shown), c.most_shown_swings);
    if (c.speed == 1 && !c.reduced_motion && !c.screen) {
      for (std::size_t i = 0; i < run.shown.size(); ++i) {
        ASSERT_EQ(run.shown[i].level, run.drawn[i].level) << "softened below three a second";
      }
    } else if (!c.reduced_motion) {
      // The flashes the second allows are still shown in full.
      EXPECT_GE(shown.size(), 2 * kSeconds) << "a guard that shows no flash at all";
    }
  }
}

// A picture that turns bright and stays so is a change, not a flash: shown as drawn at once,
// and where reduced motion is asked, after a slow rise.
TEST(FlashGuard, APictureThatStaysBrightComesInWhole) {
  for (const bool reduced_motion : {false, true}) {
    SCOPED_TRACE(reduced_motion ? "reduced motion" : "as drawn");
    host::FlashGuard guard(reduced_motion);
    Picture dark = Grey(0);
    guard.Show(dark, 0);
    std::vector<double> levels;
    double settled_at = -1;
    for (int frame = 1; frame <= 70 * 20; ++frame) {
      Picture bright = Grey(200);
      const double now = frame / 70.0;
      const Softening softening = guard.Show(bright, now);
      levels.push_back(host::PictureLevel(bright));
      if (!softening.softens() && settled_at < 0) {
        settled_at = now;
      }
    }
    ASSERT_GE(settled_at, 0) << "still softened after 20 s";
    if (reduced_motion) {
      EXPECT_GT(settled_at, 3.0);
      for (std::size_t i = 1; i < levels.size(); ++i) {
        EXPECT_LT(levels[i] - levels[i - 1], 0.01) << "no step up at frame " << i;
      }
    } else {
      EXPECT_LT(settled_at, 0.02);
    }
    EXPECT_EQ(levels.back(), host::PictureLevel(Grey(200)));
  }
}

TEST(FlashGuard, SofteningDimsTheLightAndKeepsTheHue) {
  const Softening none;
  EXPECT_EQ(none.Apply(machine::Rgb{0, 113, 0}), (machine::Rgb{0, 113, 0}));
  const Softening half{0.5};
  const machine::Rgb green = half.Apply(machine::Rgb{0, 113, 0});
  EXPECT_EQ(green.red, 0);
  EXPECT_EQ(green.blue, 0);
  EXPECT_LT(green.green, 113);
  Picture grey = Grey(121);  // grey 30 of 63
  const double level = host::PictureLevel(grey);
  half.Apply(grey);
  EXPECT_NEAR(host::PictureLevel(grey), level / 2, 0.002) << "half the light, not half the value";
}

TEST(FlashGuard, LevelsFollowWcagsRelativeLuminance) {
  EXPECT_DOUBLE_EQ(host::PictureLevel(Grey(0)), 0);
  EXPECT_NEAR(host::PictureLevel(Grey(255)), 1, 1e-12);
  EXPECT_NEAR(host::PictureLevel(Grey(121)), 0.1912, 0.0005);
  const Picture green{1, 1, {0, 255, 0}};
  EXPECT_NEAR(host::PictureLevel(green), 0.7152, 1e-12);
}

TEST(FlashGuard, AFadeInSmallStepsIsOneSwingAndALightPairNone) {
  host::LevelSwings swings;
  std::vector<int> made;
  for (const double level :
       {0.0, 0.04, 0.08, 0.12, 0.16, 0.14, 0.12, 0.08, 0.03, 0.85, 0.95, 0.85}) {
    made.push_back(swings.Show(level));
  }
  // Up at 0.12 (a tenth above 0), down at 0.03 (a tenth below 0.16); up to 0.85 from 0.03; the
  // drop from 0.95 to 0.85 ends at a level above 0.8 and is none.
  EXPECT_EQ(made, (std::vector<int>{0, 0, 0, 1, 0, 0, 0, 0, -1, 1, 0, 0}));
}

// The flash's steps wait for the display's retrace, so its rate rises with the speed in steps:
// beyond three a second from a speed of about 1.1, towards one flash in 11 frames.
TEST(FlashRate, TheImpactFlashComesMoreThanThreeTimesASecondAboveSpeedOnePointOne) {
  const struct {
    double speed;
    double least;
    double most;
  } cases[] = {{0.5, 0.5, 2}, {1, 1.8, 2.6}, {1.1, 1.8, 3}, {1.2, 3, 4}, {4, 5, 6.4}};
  for (const auto& c : cases) {
    host::RunPlan plan;
    plan.speed = c.speed;
    const double rate = host::FlashesPerSecond(plan);
    EXPECT_GE(rate, c.least) << "speed " << c.speed;
    EXPECT_LE(rate, c.most) << "speed " << c.speed;
  }
}

}  // namespace
