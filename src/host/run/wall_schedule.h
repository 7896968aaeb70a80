// Virtual time laid on the wall clock, for a run that plays in real time without an audio
// device to follow: virtual time t falls due at the origin + t, the origin being the moment the
// PC asked to be paced for the first time. The origin moves later when the run stands still (a
// pause) or makes more than a real chip's serial line can carry, so that the run goes on from
// where it stood instead of rushing to catch up.
//
// As the PC's pacer it keeps the PC kLeadMs ahead of the wall clock, so that what plays the
// run's register writes on the wall clock has them in hand before they fall due. Pacing is
// on the PC's thread; the schedule may be read and delayed from any thread.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

#include "machine/host_link.h"

namespace host {

// How far the PC runs ahead of the wall clock: two frames and a little, more than a frame's
// work takes the PC even in a sanitizer build.
inline constexpr std::uint32_t kLeadMs = 30;

class WallSchedule final : public machine::Pacer {
 public:
  using Clock = std::chrono::steady_clock;

  // When virtual time virtual_ns falls due.
  Clock::time_point DueAt(std::uint64_t virtual_ns) const;
  // Everything that has not fallen due yet falls due `by` later.
  void Delay(Clock::duration by);
  // The schedule starts again at the next Pace, from the virtual time it is given: a run that
  // something else paced for a while goes on from where it stands.
  void Restart() { started_ = false; }
  void Pace(std::uint64_t frame_start_ns) override;

 private:
  std::atomic<Clock::rep> origin_ = 0;  // Clock ticks since its epoch
  bool started_ = false;
};

}  // namespace host
