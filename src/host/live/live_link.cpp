#include "host/live/live_link.h"

#include <thread>

namespace host {
namespace {

constexpr auto kPausePollInterval = std::chrono::milliseconds(10);

}  // namespace

LiveLink::LiveLink(AudioDevice* device, std::uint32_t rate)
    : device_(device), rate_(rate), ahead_samples_(std::uint64_t{rate} * kAheadMs / 1000) {}

void LiveLink::FrameStarted(const machine::Frame& frame) {
  if (shown_ && SamePicture(frame, shown_->view())) {
    return;
  }
  shown_.emplace(frame);
  LiveFrame live{ComposePicture(frame), *shown_};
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
  device_->Queue(samples);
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
  if (device_ != nullptr) {
    if (!playing_) {
      device_->Start();
      playing_ = true;
    }
    // Sleep for as long as the device needs to play what is queued beyond the margin; it plays
    // in blocks, so look again after.
    for (std::uint64_t queued = device_->queued_samples(); queued > ahead_samples_ && !stopping_;
         queued = device_->queued_samples()) {
      std::this_thread::sleep_for(
          std::chrono::microseconds((queued - ahead_samples_) * 1'000'000 / rate_ + 1));
    }
    return;
  }
  wall_.Pace(frame_start_ns);
}

}  // namespace host
