// What an interactive front end (window or terminal) takes from the emulated PC, on the PC's
// thread: each frame as it starts, the sound for the audio device, and the pace of the whole.
//
// The audio device is the master clock: the PC hands its sound on in pieces of about a
// millisecond, and after each it sleeps until the device wants more (audio_device.h). A key's
// sound waits behind what the device holds and what the resampler holds back, and nothing
// else. Without a device (muted, none, or a real chip that is the run's sound), and while the
// device does not answer (audio_output.h), the PC is paced by the wall clock, frame by frame,
// on a schedule that starts from where the run stands and that a pause delays by as long as
// it lasted.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

#include "host/audio_device/audio_output.h"
#include "host/interactive/shown_picture.h"
#include "host/picture/picture.h"
#include "host/run/wall_schedule.h"
#include "host/sound/audio_stream.h"
#include "machine/frame.h"
#include "machine/host_link.h"

namespace host {

// A frame as the front end shows it: the picture as the flash guard lets it be seen, what the VGA
// showed (the text modes' cells, and the picture as the program drew it, for a screenshot) and
// how the guard softened it (which the text modes' colours take too).
struct LiveFrame {
  Picture picture;
  machine::FrameSnapshot screen;
  Softening softening;
};

class LiveLink final : public machine::FrameObserver, public HostAudioSink, public machine::Pacer {
 public:
  // output: the sound's way out, or nothing; reduced_motion: every flash is shown softened.
  LiveLink(AudioOutput* output, bool reduced_motion);

  void FrameStarted(const machine::Frame& frame) override;
  void HostAudio(std::span<const std::int16_t> samples) override;
  void Pace(std::uint64_t frame_start_ns) override;

  // The colours of the front end's screen, for the flash guard's levels; before the run.
  void ShowOn(ScreenColours screen) { shown_.set_screen_colours(std::move(screen)); }
  // Called on the PC's thread whenever a new frame is ready to take: a front end that waits
  // for events is woken by it instead of looking for frames on a timer.
  void OnFresh(std::function<void()> notify) { on_fresh_ = std::move(notify); }
  // The newest frame, once.
  std::optional<LiveFrame> TakeFresh();
  LiveFrame Latest();

  // The wall clock's schedule of the run without a device, which a real chip plays on too.
  WallSchedule& wall() { return wall_; }
  void TogglePause() { paused_ = !paused_; }
  // The front end is going: no more waiting.
  void Stop();

 private:
  AudioOutput* output_;
  bool device_paces_ = false;  // the device answered the last sound handed on
  bool device_paced_ = false;  // and the one before the last frame's pace
  WallSchedule wall_;
  std::atomic<bool> paused_ = false;
  std::atomic<bool> stopping_ = false;
  std::mutex mutex_;
  LiveFrame latest_;
  bool fresh_ = false;
  std::function<void()> on_fresh_;
  ShownPicture shown_;  // on the PC's thread
};

}  // namespace host
