// What a live front end shows of a flashing picture: never more than three general flashes in
// any second, as WCAG 2.2's success criterion 2.3.1 (Three Flashes or Below Threshold) allows,
// and none at all where the person asked for reduced motion. Only what is shown changes: the
// emulated PC and every recording keep what the program drew.
//
// A picture's level is the mean relative luminance of its pixels (WCAG 2.2's relative luminance
// of an sRGB colour, 0 black to 1 white). A general flash is a pair of opposing changes of that
// level by a tenth or more, the darker picture below 0.8; each change is a swing, counted from the
// lowest level since the last swing up, or the highest since the last swing down, so that a fade
// in small steps counts as one swing. The demonstration's impact flash is such a flash: the sky
// (three quarters of the picture) from black to grey 30 of 63 and back, a level of 0.17 at its
// brightest, three times per impact, at 2.2 flashes a second at speed 1 and faster at higher
// speeds.
//
// The guard lets the picture swing up only while at most four swings were shown in the last
// second and a tenth: with the swing back down no second holds more than six, three flashes
// (the tenth is for a frame that its front end shows a little late). Above that, and at every
// swing up where reduced motion is asked, it softens the picture: scales its light so that its
// level stays half a swing above the low it rose from, as the front end's screen shows it (the
// nearest of a terminal's 16 colours may be brighter than the dimmed colour). For as long as it
// softens, that ceiling creeps up by a twentieth a second (to three quarters of a swing while no
// swing up is allowed), so that a picture that turns bright and stays so comes in slowly instead of
// being held dim.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "host/picture/picture.h"
#include "machine/dac.h"

namespace host {

// The change of level that makes half a general flash, and the level that the darker of its
// two pictures must be below (WCAG 2.2, "general flash and red flash thresholds").
inline constexpr double kFlashSwing = 0.1;
inline constexpr double kFlashDarkerBelow = 0.8;
// The flashes that any one second may hold.
inline constexpr int kMostFlashesASecond = 3;

// The colour that a front end's screen shows for a colour of the picture (a terminal of 16
// colours shows the nearest of them); none: the colour itself.
using ScreenColours = std::function<machine::Rgb(const machine::Rgb&)>;

// The mean relative luminance of a picture's pixels as a screen of those colours shows them, 0
// to 1.
double PictureLevel(const Picture& picture, const ScreenColours& screen = {});

// How a picture is shown: its linear light scaled by `light` (1: as drawn), every colour
// keeping its hue.
struct Softening {
  double light = 1;
  bool softens() const { return light < 1; }
  bool operator==(const Softening&) const = default;
  void Apply(Picture& picture) const;
  machine::Rgb Apply(const machine::Rgb& colour) const;
};

// The swings of a sequence of levels, each level shown after the last.
class LevelSwings {
 public:
  // The swing that showing `level` next would make: +1 up, -1 down, 0 none.
  int SwingOf(double level) const;
  // Shows `level`; gives its swing.
  int Show(double level);
  // The lowest level since the last swing up (before any, since the first level), while the
  // last swing was down.
  double low() const { return extreme_; }

 private:
  bool started_ = false;
  bool rising_ = false;  // the last swing was up
  double extreme_ = 0;   // the highest level since it while rising, else the lowest
};

class FlashGuard {
 public:
  explicit FlashGuard(bool reduced_motion) : reduced_motion_(reduced_motion) {}

  void set_reduced_motion(bool reduced_motion) { reduced_motion_ = reduced_motion; }
  // The levels are those of the screen's colours: a softened picture is dimmed until its
  // nearest colours there are as dim as its ceiling.
  void set_screen_colours(ScreenColours screen) { screen_ = std::move(screen); }
  // Shows `picture` at `now_s`, seconds on the clock of the front end's screen: softens it in
  // place where it would flash too often; gives how it is shown.
  Softening Show(Picture& picture, double now_s);
  // Whether the last picture was softened: the same picture may be shown otherwise later, as
  // the ceiling creeps up or the second's flashes pass.
  bool softening() const { return softened_from_.has_value(); }

 private:
  // Whether a swing up may be shown now: few enough swings in the last second.
  bool MaySwingUp() const;

  // The softening of `picture` that a screen of its colours shows at `ceiling` or below.
  Softening SoftenedTo(const Picture& picture, double level, double ceiling) const;

  bool reduced_motion_;
  ScreenColours screen_;
  LevelSwings swings_;
  std::vector<double> swing_times_;  // of the swings shown in the last second, oldest first
  struct Ceiling {
    double low;    // the level the picture rose from
    double since;  // when the softening began
  };
  std::optional<Ceiling> softened_from_;
};

}  // namespace host
