#include "host/run/wall_schedule.h"

#include <thread>

namespace host {

WallSchedule::Clock::time_point WallSchedule::DueAt(std::uint64_t virtual_ns) const {
  return Clock::time_point(Clock::duration(origin_.load(std::memory_order_relaxed))) +
         std::chrono::nanoseconds(virtual_ns);
}

void WallSchedule::Delay(Clock::duration by) {
  origin_.fetch_add(by.count(), std::memory_order_relaxed);
}

void WallSchedule::Pace(std::uint64_t frame_start_ns) {
  if (!started_) {
    started_ = true;
    const Clock::time_point origin = Clock::now() - std::chrono::nanoseconds(frame_start_ns);
    origin_.store(origin.time_since_epoch().count(), std::memory_order_relaxed);
  }
  std::this_thread::sleep_until(DueAt(frame_start_ns) - std::chrono::milliseconds(kLeadMs));
}

}  // namespace host
