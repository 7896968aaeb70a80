// SDL's audio device, playing from a queue of ours that the device's callback takes a block at
// a time. The PC keeps a margin queued beyond the block playing: it waits while more is
// queued, and taking a block wakes it once no more than the margin is left. A key's sound
// waits behind the margin and the block playing. Until the PC has queued more than the margin
// for the first time, the device plays silence, so that its first block of sound is whole. The
// device holds SDL's audio for as long as it is open, so that SDL starts its driver anew (and finds
// a server that came back) once every device is closed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <variant>
#include <vector>

#include "host/audio_device/audio_device.h"

namespace host {

class SdlAudioDevice final : public AudioDevice {
 public:
  // SDL's own driver for a PipeWire server.
  static constexpr const char* kPipeWire = "pipewire";

  // Whether SDL's sound starts with that driver.
  static bool DriverStarts(const char* driver);
  // The devices of that driver (SDL's choice for none), by SDL's names.
  struct Listing {
    std::vector<std::string> names;
    std::string driver;  // the driver that started, empty when none did
    std::string error;   // SDL's word for why none started
  };
  static Listing Names(const char* driver);
  // What SDL keeps for the calling thread, which it frees by itself only for threads of its
  // own: for a thread of ours that called SDL, as it ends.
  static void ThreadEnds();
  static OpenedDevice Open(std::uint32_t rate, const std::string& name, int volume_percent,
                           const char* driver);
  ~SdlAudioDevice() override;

  bool Start(AudioClock::time_point deadline) override;
  bool Play(std::span<const std::int16_t> samples, AudioClock::time_point deadline) override;
  void Release() override;

  // The device's callback: the next block to play, silence where the queue ran dry.
  void Fill(std::span<std::int16_t> block);

 private:
  SdlAudioDevice(std::uint32_t rate, int volume_percent);

  std::uint32_t id_ = 0;  // SDL's device number
  std::uint64_t margin_ = 0;
  std::mutex mutex_;
  std::condition_variable taken_;
  std::deque<std::int16_t> queue_;
  bool started_ = false;  // the callback has been called
  bool fed_ = false;      // the queue held more than the margin: the callback takes from it
  bool waiting_ = false;  // the PC waits for the queue to come down to the margin
  bool released_ = false;
};

}  // namespace host
