// The host's sound output: SDL's audio device, mono 16-bit at the host rate, playing from a
// queue of ours that the device's callback takes a block at a time. The writer waits on the
// queue: taking a block wakes it once no more is queued than it asked for, so the device's
// own pace, not a timer, tells it when to give more.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace host {

// The sound output's devices by the names SDL gives them, one a line for --list-audio-devices
// and for --audio-device to choose from; none when there is no sound output at all.
std::vector<std::string> AudioDeviceNames();

class AudioDevice {
 public:
  // The device of that name (the default without one), playing at volume_percent (0-100), or
  // the line that says why there is none, for the front end to show where its user sees it.
  static std::variant<std::unique_ptr<AudioDevice>, std::string> Open(std::uint32_t rate,
                                                                      const std::string& name,
                                                                      int volume_percent);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void Queue(std::span<const std::int16_t> samples);
  // Waits while more than `samples` are queued and not yet taken by the device; at once after
  // Release.
  void WaitUntilQueuedAtMost(std::uint64_t samples);
  // Ends the wait of the writer, and every later one: the run is going.
  void Release();
  // The device starts playing what is queued.
  void Start();
  // Samples a second, as the device plays them.
  std::uint32_t rate() const { return rate_; }
  // What the device plays is the stream scaled by this, from the next block on; the stream
  // itself, and every recording of it, stays as it is.
  void SetVolume(int percent) { volume_percent_ = percent; }
  int volume() const { return volume_percent_; }

  // The device's callback: the next block to play, silence where the queue ran dry.
  void Take(std::span<std::int16_t> block);

 private:
  AudioDevice() = default;

  std::uint32_t id_ = 0;  // SDL's device number
  std::uint32_t rate_ = 0;
  std::mutex mutex_;
  std::condition_variable taken_;
  std::deque<std::int16_t> queue_;
  // What the waiting writer waits for the queue to shrink to; none waits while it is absent.
  std::optional<std::uint64_t> wanted_;
  bool released_ = false;
  std::atomic<int> volume_percent_ = 100;
};

}  // namespace host
