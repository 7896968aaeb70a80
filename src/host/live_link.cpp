#include "host/live_link.h"

#include <fmt/format.h>

#include <thread>

namespace host {
namespace {

constexpr int kDeviceBufferSamples = 512;
constexpr auto kPausePollInterval = std::chrono::milliseconds(10);
// The longest sleep of the wall-clock pacing, so that a switch-off is answered promptly.
constexpr auto kLongestSleep = std::chrono::milliseconds(10);

}  // namespace

SDL_AudioDeviceID OpenAudioDevice(std::uint32_t rate) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    fmt::print(stderr, "fmnoise: no audio device ({}): running silent\n", SDL_GetError());
    return 0;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(rate);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceBufferSamples;
  SDL_AudioSpec have{};
  const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device == 0) {
    fmt::print(stderr, "fmnoise: no audio device ({}): running silent\n", SDL_GetError());
  }
  return device;
}

LiveLink::LiveLink(SDL_AudioDeviceID device, std::uint32_t rate)
    : device_(device),
      bytes_per_second_(rate * sizeof(std::int16_t)),
      ahead_bytes_(bytes_per_second_ * kAheadMs / 1000) {}

bool LiveLink::Changed(const machine::Frame& frame) {
  const bool cursor_on = CursorLit(frame);
  const bool text = machine::IsTextMode(frame.mode);
  const bool changed =
      frame.mode != shown_.mode || frame.palette != shown_.palette ||
      (frame.mode == machine::kModeVga320x200 && frame.graphics != shown_.graphics) ||
      (text &&
       (frame.text != shown_.text || cursor_on != shown_.cursor_on ||
        frame.cursor.row != shown_.cursor_row || frame.cursor.column != shown_.cursor_column));
  if (changed) {
    shown_.mode = frame.mode;
    shown_.palette = frame.palette;
    shown_.graphics = frame.graphics;
    shown_.text = frame.text;
    shown_.cursor_on = cursor_on;
    shown_.cursor_row = frame.cursor.row;
    shown_.cursor_column = frame.cursor.column;
  }
  return changed;
}

void LiveLink::FrameStarted(const machine::Frame& frame) {
  if (Changed(frame)) {
    LiveFrame live{ComposePicture(frame), frame.mode, frame.palette, frame.text, frame.cursor};
    {
      const std::lock_guard lock(mutex_);
      latest_ = std::move(live);
      fresh_ = true;
    }
    if (on_fresh_) {
      on_fresh_();
    }
  }
  Pace(frame.time_ns);
}

void LiveLink::HostAudio(std::span<const std::int16_t> samples) {
  SDL_QueueAudio(device_, samples.data(), static_cast<Uint32>(samples.size_bytes()));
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

void LiveLink::Pace(std::uint64_t virtual_ns) {
  while (paused_ && !stopping_) {
    std::this_thread::sleep_for(kPausePollInterval);
    paused_for_ += kPausePollInterval;
  }
  if (device_ != 0) {
    if (!playing_) {
      SDL_PauseAudioDevice(device_, 0);
      playing_ = true;
    }
    // Sleep for as long as the device needs to play what is queued beyond the margin; it plays
    // in blocks, so look again after.
    for (Uint32 queued = SDL_GetQueuedAudioSize(device_); queued > ahead_bytes_ && !stopping_;
         queued = SDL_GetQueuedAudioSize(device_)) {
      std::this_thread::sleep_for(std::chrono::microseconds(
          std::uint64_t{queued - ahead_bytes_} * 1'000'000 / bytes_per_second_ + 1));
    }
    return;
  }
  const auto due = start_ + paused_for_ + std::chrono::nanoseconds(virtual_ns);
  while (Clock::now() < due && !stopping_) {
    std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), kLongestSleep));
  }
}

}  // namespace host
