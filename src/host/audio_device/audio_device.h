// The host's sound output: a device that plays the live stream, mono 16-bit at the host rate,
// and paces the PC that makes it: handing it sound returns once the device wants more, so its
// own pace, not a timer, tells the PC when to go on. The ways out, the first that answers:
//   - SDL's own PipeWire driver, where a PipeWire server runs (sdl_audio_device.h);
//   - a PulseAudio server, through its client library, which lets the stream ask for a period
//     of its own (pulse_audio_device.h): the server wakes for the stream 100 times a second
//     instead of the thousand SDL's short buffer costs it;
//   - SDL as it chooses (ALSA, or the driver SDL_AUDIODRIVER names, which stands over the two
//     above).
// A sound server may stop answering at any moment: killed, stopped (SIGSTOP), hung, or, for a
// new stream, without the session manager that links it to a sink. Every wait on a device here
// has a deadline; SDL's opening of a device, which waits for the server without one, is made
// on a thread of its own (audio_output.h keeps the run going without the device meanwhile).
// The stream is named fmnoise in the server's mixer, with fmnoise's icon and the role music.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace host {

using AudioClock = std::chrono::steady_clock;

// How long anything waits for a sound server that is opening a stream and playing its first
// sound, or listing its devices: a sink may take a while to play a new stream (PulseAudio's
// null sink, idle, plays its silence two seconds at a time).
inline constexpr std::chrono::milliseconds kLongestStart{3000};
// How long the PC waits for a device that plays to ask for more before it takes the device for
// lost and goes on without it: many periods of every way out, and well within a second.
inline constexpr std::chrono::milliseconds kLongestSilence{500};

// The stream as the sound server's mixer shows it.
inline constexpr const char* kStreamName = "fmnoise";  // the application's and the stream's
inline constexpr const char* kStreamIcon = "fmnoise";  // the installed icon's name
inline constexpr const char* kStreamRole = "music";

class AudioDevice {
 public:
  virtual ~AudioDevice() = default;
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  // Plays silence until the device has asked for more since it began to play: whether it did
  // by `deadline`. Once, before the first Play.
  virtual bool Start(AudioClock::time_point deadline) = 0;
  // Hands the samples on and returns true once the device wants more sound, at once after
  // Release; false once `deadline` has come without the device asking for more, or when it is
  // gone: it does not play any more.
  virtual bool Play(std::span<const std::int16_t> samples, AudioClock::time_point deadline) = 0;
  // Ends the wait of the PC, and every later one: the run is going. From any thread.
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

// Why a device could not be opened: the line a front end shows, and whether the sound server
// answered at all (one that did not may yet).
struct NoAudioDevice {
  std::string line;
  bool answered = true;
};
// That, for the reason given.
NoAudioDevice Unopened(std::string_view why);
// That, for a sound server that did not answer in kLongestStart.
NoAudioDevice Unanswered();
// The reason of Unanswered, as a line puts it.
std::string NoAnswerReason();

using OpenedDevice = std::variant<std::unique_ptr<AudioDevice>, NoAudioDevice>;

// The sound output's devices by the names SDL gives them, one a line for --list-audio-devices
// and for --audio-device to choose from.
struct AudioDeviceList {
  std::vector<std::string> names;
  // With no names, the line that says why: the sound output has none, there is no sound
  // output at all, or (answered false) the sound server did not answer in kLongestStart.
  std::string none;
  bool answered = true;
};
AudioDeviceList ListAudioDevices();

// The device of that name (the default without one) at about `rate`, playing at
// volume_percent (0-100), or why there is none. A server that does not answer may hold it
// without end: the run opens it through an AudioOutput.
OpenedDevice OpenAudioDevice(std::uint32_t rate, const std::string& name, int volume_percent);

// Whether a call into a sound library has not come back (a server that never answered): the
// library, SDL's audio among them, must not be shut down under it. The process ends with it.
bool SoundLibraryHeld();

// Counts a call into a sound library for SoundLibraryHeld, for as long as it lives.
class SoundLibraryCall {
 public:
  SoundLibraryCall();
  ~SoundLibraryCall();
  SoundLibraryCall(const SoundLibraryCall&) = delete;
  SoundLibraryCall& operator=(const SoundLibraryCall&) = delete;
};

}  // namespace host
