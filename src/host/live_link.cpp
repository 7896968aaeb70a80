#include "host/live_link.h"

#include <fmt/format.h>

#include <thread>

namespace host {
namespace {

constexpr int kDeviceBufferSamples = 512;
constexpr auto kPollInterval = std::chrono::milliseconds(1);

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
    : device_(device), ahead_bytes_(rate * kAheadMs / 1000 * sizeof(std::int16_t)) {}

bool LiveLink::Changed(const machine::Frame& frame) {
  const bool cursor_on = frame.cursor.visible && (frame.number / 16) % 2 == 0;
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
    const std::lock_guard lock(mutex_);
    latest_ = std::move(live);
    fresh_ = true;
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
    std::this_thread::sleep_for(kPollInterval);
    paused_for_ += kPollInterval;
  }
  if (device_ != 0) {
    if (!playing_) {
      SDL_PauseAudioDevice(device_, 0);
      playing_ = true;
    }
    while (SDL_GetQueuedAudioSize(device_) > ahead_bytes_ && !stopping_) {
      std::this_thread::sleep_for(kPollInterval);
    }
    return;
  }
  const auto due = start_ + paused_for_ + std::chrono::nanoseconds(virtual_ns);
  while (Clock::now() < due && !stopping_) {
    std::this_thread::sleep_for(std::min<Clock::duration>(due - Clock::now(), kPollInterval * 10));
  }
}

}  // namespace host
