// A live run's way out for its sound, over whichever device answers. A thread of its own, the
// keeper, opens the device and starts it playing: SDL's opening waits for the sound server
// without end (one with no session manager to link the new stream never answers), so the run
// waits for it at most kLongestStart, and goes on without it until it comes. The PC plays
// through the device while it answers. One that has not asked for more in kLongestSilence (its
// server killed, stopped or hung) is lost: the PC hands it back and goes on without it, paced by
// the wall clock (live_link.h), and the keeper closes it and opens one anew until one answers,
// which the PC then plays through. One line says that the device was lost, one that a device
// plays again.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/audio_device/audio_device.h"

namespace host {

// How long the keeper waits before it opens a device anew, the first time and at most: twice as
// long after each opening that found none. An opening costs some 40 ms of CPU (SDL starts its
// drivers, ALSA reads its configuration), which a server gone for good is not worth every
// second; one that comes back soon is played again soon.
inline constexpr std::chrono::milliseconds kFirstReopen{1000};
inline constexpr std::chrono::milliseconds kLongestReopen{8000};

class AudioOutput {
 public:
  // The device of that name (the default without one), as OpenAudioDevice takes them; the
  // keeper starts opening it at once.
  AudioOutput(std::uint32_t rate, std::string name, int volume_percent);
  // Closes the device; a keeper that is held in a sound library's call is left behind.
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  struct Opening {
    enum class State {
      kOpen,    // the device plays
      kComing,  // not yet: the server did not answer in time, and may
      kNone,    // there is none to be had
    };
    State state;
    std::string line;  // why there is no sound, unless it plays (or the wait was stopped)
  };
  // Waits for the first opening until it is done, kLongestStart has passed, or `stop` says so
  // (a signal: it is looked at every 10 ms).
  Opening AwaitOpening(const std::function<bool()>& stop);

  // On the PC's thread: hands the samples to the device, and returns true once it wants more;
  // false, at once, while no device answers, for the wall clock to pace the PC.
  bool Play(std::span<const std::int16_t> samples);
  // From any thread: no waiting for a device any more, now or later.
  void Release();
  // From any thread: the lines to show since the last look (the device lost, or playing
  // again), in order.
  std::vector<std::string> TakeNews();

  // From any thread: the volume that every device plays at, from its next block on.
  void SetVolume(int percent) { volume_percent_ = percent; }
  int volume() const { return volume_percent_; }

 private:
  struct Keeping;
  static void Keep(std::shared_ptr<Keeping> keeping);
  // The device the keeper opened, if there is one.
  bool PickUp();

  std::shared_ptr<Keeping> keeping_;  // shared with the keeper, which may outlive this
  std::thread keeper_;
  std::unique_ptr<AudioDevice> device_;  // the PC's, while it answers
  std::atomic<int> volume_percent_;
  bool played_ = false;          // a device has played
  bool say_when_found_ = false;  // a device found is news: it was lost, or came late
};

}  // namespace host
