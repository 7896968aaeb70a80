// The picture that a live front end shows of the VGA's frames: composed only when a frame shows
// something new, and kept twice, as the program drew it (which a screenshot records) and as the
// person sees it, through the flash guard.
#pragma once

#include <optional>

#include "host/interactive/flash_guard.h"
#include "host/picture/picture.h"
#include "machine/frame.h"

namespace host {

class ShownPicture {
 public:
  explicit ShownPicture(bool reduced_motion) : guard_(reduced_motion) {}

  // Takes the frame that starts, to be shown at now_s (seconds on the clock of the front end's
  // screen); gives whether what is to be shown changed.
  bool Take(const machine::Frame& frame, double now_s);

  // Nothing before the first frame.
  const Picture& drawn() const { return drawn_; }
  const Picture& shown() const { return shown_; }
  const machine::FrameSnapshot& screen() const { return screen_; }
  // How the guard shows it (the text modes' colours take the same).
  Softening softening() const { return softening_; }
  void set_reduced_motion(bool reduced_motion) { guard_.set_reduced_motion(reduced_motion); }
  void set_screen_colours(ScreenColours screen) { guard_.set_screen_colours(std::move(screen)); }

 private:
  FlashGuard guard_;
  bool any_ = false;
  machine::FrameSnapshot screen_;
  Picture drawn_;
  Picture shown_;
  Softening softening_;
};

}  // namespace host
