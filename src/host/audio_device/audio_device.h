// The host's sound output: SDL's audio device, mono 16-bit at the host rate, fed by a queue
// that it plays from. Only this room and the window's speak to SDL.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace host {

class AudioDevice {
 public:
  // The default device, or nothing (with one warning line) when there is none.
  static std::unique_ptr<AudioDevice> Open(std::uint32_t rate);
  explicit AudioDevice(std::uint32_t id) : id_(id) {}
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  void Queue(std::span<const std::int16_t> samples);
  // The samples queued and not yet played.
  std::uint64_t queued_samples() const;
  // The device starts playing what is queued.
  void Start();

 private:
  std::uint32_t id_;  // SDL's device number
};

}  // namespace host
