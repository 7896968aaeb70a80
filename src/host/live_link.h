// What an interactive front end (window or terminal) takes from the emulated PC, on the PC's
// thread: each frame as it starts, the sound for SDL's audio device, and the pace of the whole.
//
// The audio queue is the master clock: the PC runs ahead of what the device has played by at
// most kAheadMs and sleeps while it is further ahead. Without a device it is paced by the wall
// clock, frame by frame.
#pragma once

#include <SDL.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "host/audio_stream.h"
#include "host/picture.h"
#include "machine/frame.h"

namespace host {

// How far the PC may run ahead of what the audio device has played: the sound of a key press
// comes at most about this much (and a pass) later.
inline constexpr std::uint32_t kAheadMs = 30;

// SDL's audio device at the host rate, mono 16-bit; 0 (with one warning line) when there is none.
SDL_AudioDeviceID OpenAudioDevice(std::uint32_t rate);

// A frame as the front end shows it: the picture, and for the text modes the cells.
struct LiveFrame {
  Picture picture;
  std::uint8_t mode = 0;
  machine::Palette palette{};
  machine::TextScreen text{};
  machine::TextCursor cursor{};
};

class LiveLink final : public machine::FrameObserver, public HostAudioSink {
 public:
  LiveLink(SDL_AudioDeviceID device, std::uint32_t rate);

  void FrameStarted(const machine::Frame& frame) override;
  void HostAudio(std::span<const std::int16_t> samples) override;

  // Called on the PC's thread whenever a new frame is ready to take: a front end that waits
  // for events is woken by it instead of looking for frames on a timer.
  void OnFresh(std::function<void()> notify) { on_fresh_ = std::move(notify); }
  // The newest frame, once.
  std::optional<LiveFrame> TakeFresh();
  LiveFrame Latest();

  void TogglePause() { paused_ = !paused_; }
  // The front end is going: no more waiting.
  void Stop() { stopping_ = true; }

 private:
  using Clock = std::chrono::steady_clock;
  void Pace(std::uint64_t virtual_ns);
  // Whether the frame shows anything other than the one before; remembers it.
  bool Changed(const machine::Frame& frame);

  SDL_AudioDeviceID device_;
  Uint32 bytes_per_second_;
  Uint32 ahead_bytes_;
  bool playing_ = false;
  const Clock::time_point start_ = Clock::now();
  Clock::duration paused_for_{};
  std::atomic<bool> paused_ = false;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  LiveFrame latest_;
  bool fresh_ = false;
  std::function<void()> on_fresh_;
  // What the last frame showed, to compose a picture only when something changed.
  struct Shown {
    std::uint8_t mode = 0xFF;
    bool cursor_on = false;
    machine::GraphicsWindow graphics{};
    machine::Palette palette{};
    machine::TextScreen text{};
    int cursor_row = -1;
    int cursor_column = -1;
  };
  Shown shown_;
};

}  // namespace host
