// The host's sound output: a device that plays the live stream, mono 16-bit at the host rate,
// and paces the PC that makes it: handing it sound returns once the device wants more, so its
// own pace, not a timer, tells the PC when to go on. Two ways out, the first that answers:
//   - SDL's own PipeWire driver, where a PipeWire server runs (sdl_audio_device.h);
//   - a PulseAudio server, through its client library, which lets the stream ask for a period
//     of its own (pulse_audio_device.h): the server wakes for the stream 100 times a second
//     instead of the thousand SDL's short buffer costs it;
//   - SDL as it chooses (ALSA, or the driver SDL_AUDIODRIVER names, which stands over the two
//     above).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Hands the samples on, and returns once the device wants more sound: at once after
  // Release.
  virtual void Play(std::span<const std::int16_t> samples) = 0;
  // Ends the wait of the PC, and every later one: the run is going.
  virtual void Release() = 0;

  // Samples a second, as the device plays them.
  std::uint32_t rate() const { return rate_; }
  // What the device plays is the stream scaled by this, from the next block on; the stream
  // itself, and every recording of it, stays as it is.
  void SetVolume(int percent) { volume_percent_ = percent; }
  int volume() const { return volume_percent_; }

 protected:
  AudioDevice(std::uint32_t rate, int volume_percent)
      : rate_(rate), volume_percent_(volume_percent) {}
  // The block as the device is to play it: scaled by the volume, in place.
  void ApplyVolume(std::span<std::int16_t> block) const;

 private:
  std::uint32_t rate_;
  std::atomic<int> volume_percent_;
};

// Samples of that duration at that rate, to the nearest.
std::uint32_t SamplesOf(std::uint32_t duration_us, std::uint32_t rate);
// The line a front end shows when the device cannot be opened, and why.
std::string NoDeviceLine(std::string_view why);

// The sound output's devices by the names SDL gives them, one a line for --list-audio-devices
// and for --audio-device to choose from; none when there is no sound output at all.
std::vector<std::string> AudioDeviceNames();

// The device of that name (the default without one) at about `rate`, playing at
// volume_percent (0-100), or the line that says why there is none, for the front end to show
// where its user sees it.
std::variant<std::unique_ptr<AudioDevice>, std::string> OpenAudioDevice(std::uint32_t rate,
                                                                        const std::string& name,
                                                                        int volume_percent);

}  // namespace host
