#include "host/live/live_link.h"

#include <thread>

namespace host {
namespace {

constexpr auto kPausePollInterval = std::chrono::milliseconds(10);

}  // namespace

LiveLink::LiveLink(AudioOutput* output, bool reduced_motion)
    : output_(output), shown_(reduced_motion) {}

// The frame is shown within a frame of its hand-over, so the guard counts its flashes on the
// wall clock of now: what the person sees, however the PC is paced.
void LiveLink::FrameStarted(const machine::Frame& frame) {
  const double now_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (!shown_.Take(frame, now_s)) {
    return;
  }
  LiveFrame live{shown_.shown(), shown_.screen(), shown_.softening()};
  {
    const std::lock_guard lock(mutex_);
    latest_ = std::move(live);
    fresh_ = true;
  }
  if (on_fresh_) {
    on_fresh_();
  }
}

void LiveLink::HostAudio(std::span<const std::int16_t> samples) {
  // Returns at once once Stop has released the device.
  device_paces_ = output_->Play(samples);
}

void LiveLink::Stop() {
  stopping_ = true;
  if (output_ != nullptr) {
    output_->Release();
  }
}

std::optional<LiveFrame> LiveLink::TakeFresh() {
  const std::lock_guard lock(mutex_);
  if (!fresh_) {
    return std::nullopt;
  }
  fresh_ = false;
  return latest_;
}

LiveFrame LiveLink::Latest() {
  const std::lock_guard lock(mutex_);
  return latest_;
}

void LiveLink::Pace(std::uint64_t frame_start_ns) {
  if (paused_) {
    const auto paused_at = WallSchedule::Clock::now();
    while (paused_ && !stopping_) {
      std::this_thread::sleep_for(kPausePollInterval);
    }
    wall_.Delay(WallSchedule::Clock::now() - paused_at);
  }
  if (!device_paces_) {
    if (device_paced_) {
      wall_.Restart();  // the virtual time the device stood still is not made up for
    }
    wall_.Pace(frame_start_ns);
  }
  device_paced_ = device_paces_;
}

}  // namespace host
