// The end of a picture sequence (a video, a frames folder): a run that ends by itself shows
// its help page only from the start of the final key wait to its end, which a headless run
// answers at once, so no frame would show it. The screen of the final key wait is held for
// kHeldEndFrames more frames after the run, so that the sequence ends on the help page.
#pragma once

#include <cstdint>
#include <optional>

#include "machine/frame.h"
#include "machine/raster_timing.h"

namespace host {

inline constexpr std::uint64_t kHeldEndFrames = 210;  // 3 s of the VGA's 70.086 frames a second

class HeldEnd {
 public:
  void FrameShown(const machine::Frame& frame) { next_number_ = frame.number + 1; }
  void KeyWaitBegan(const machine::Frame& screen) { final_screen_.emplace(screen); }

  // The virtual time the held frames add; 0 when the run never came to its final key wait.
  std::uint64_t duration_ns() const {
    return final_screen_ ? machine::FrameStartNs(next_number_ + kHeldEndFrames) -
                               machine::FrameStartNs(next_number_)
                         : 0;
  }
  // Hands each held frame to `show`, numbered on from the run's last (the cursor blinks on).
  template <typename Show>
  void Play(Show show) const {
    if (!final_screen_) {
      return;
    }
    machine::FrameSnapshot frame = *final_screen_;
    for (std::uint64_t k = 0; k < kHeldEndFrames; ++k) {
      frame.number = next_number_ + k;
      frame.time_ns = machine::FrameStartNs(frame.number);
      show(frame.view());
    }
  }

 private:
  std::uint64_t next_number_ = 0;
  std::optional<machine::FrameSnapshot> final_screen_;
};

}  // namespace host
