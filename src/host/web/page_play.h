// The page's live play: the emulated PC driven by a person's keys, its frames drawn on the
// page's canvas and its sound played by the page's audio worklet, which is the master clock as
// the audio device is the window's. The program runs under Asyncify: after every frame it hands
// the picture and the sound to the page and yields to the browser for as long as it is more
// than its margin ahead of what the page has played.
//
// Hotkey files (screenshots, audio recordings, VGM captures) are offered as downloads. The
// play's keys are recorded as a key script, as --record-keys writes them, which a headless run
// replays.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "host/picture/picture.h"
#include "host/sound/audio_stream.h"
#include "host/interactive/hotkey_recordings.h"
#include "host/interactive/live_keyboard.h"
#include "host/run/run_plan.h"
#include "host/run/session.h"
#include "host/web/memory_sink.h"
#include "machine/frame.h"
#include "machine/host_link.h"

namespace host {

class PagePlay final : public machine::FrameObserver, public HostAudioSink, public machine::Pacer {
 public:
  explicit PagePlay(const machine::OplCoreType& opl);

  // Runs the program to its end, yielding to the browser; gives the exit status.
  int Run();

  void Type(machine::BiosKey key) { keyboard_.Type(key); }
  // The picture shown now, on the file canvas, as a download.
  void SaveScreenshot();
  // Starts or stops the recording of that output (OutputKind::Audio, OutputKind::Vgm).
  void ToggleRecording(OutputKind output) { hotkeys_.Toggle(output); }
  void SetPaused(bool paused) { paused_ = paused; }
  // The person left: the PC is switched off at its next operation.
  void SwitchOff();

  const machine::EmulatedPc& pc() { return session_.pc(); }
  // The keys the program has read so far, as a key script.
  std::string keys() const;

  void FrameStarted(const machine::Frame& frame) override;
  void HostAudio(std::span<const std::int16_t> samples) override;
  void Pace(std::uint64_t frame_start_ns) override;

 private:
  std::unique_ptr<ByteSink> Open(const std::filesystem::path& path);

  // The key recorder's sink until it is committed, then what it committed; before the session,
  // which opens it.
  MemorySink* keys_sink_ = nullptr;
  std::string recorded_keys_;
  RunPlan plan_;
  LiveKeyboard keyboard_;
  Session session_;
  HotkeyRecordings hotkeys_;
  std::optional<machine::FrameSnapshot> shown_;
  Picture picture_;
  bool fresh_ = false;               // a picture the page has not drawn yet
  std::vector<std::int16_t> sound_;  // the sound the page has not been given yet
  bool paused_ = false;
  bool stopping_ = false;
};

}  // namespace host
