// The page's live play, in a worker of its own: the emulated PC driven by a person's keys, its
// frames sent to the page's main thread to draw and its sound straight to the page's audio
// worklet, which is the master clock as the audio device is the window's. The program runs
// under Asyncify: whenever it has sound to hand on it yields to the worker's event loop (keys,
// the worklet's reports) for as long as it is more than its margin ahead of what has been
// heard (web/worker.js keeps that clock, and the margin the worklet asks for).
//
// Hotkey files (screenshots, audio recordings, VGM captures) are offered as downloads. The
// play's keys are recorded as a key script, as --record-keys writes them, which a headless run
// replays.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/inspector/panel_arrangement.h"
#include "host/interactive/hotkey_recordings.h"
#include "host/interactive/live_panel.h"
#include "host/interactive/shown_picture.h"
#include "host/picture/picture.h"
#include "host/run/run_plan.h"
#include "host/run/session.h"
#include "host/sound/audio_stream.h"
#include "host/web/memory_sink.h"
#include "host/web/page_keyboard.h"
#include "machine/frame.h"
#include "machine/host_link.h"

namespace host {

// The picture and the inspector's panel in the page's box: side by side or one above the other,
// the picture no smaller than 640x480 CSS pixels; where the box has no room for that (a phone),
// the two take turns, and the panel is laid out alone for the box's width, the picture's box
// left empty.
inspector::Arrangement ArrangePagePanel(const inspector::PanelContents& in_use, int width,
                                        int height, double pixel);
// Tells the page where the picture and the panel lie.
void ShowPlaced(const inspector::Arrangement& arrangement);

class PagePlay final : public machine::FrameObserver, public HostAudioSink, public machine::Pacer {
 public:
  // A play of that plan (its core, speed and keys: a link's run); reduced_motion: the visitor's
  // browser asks for it, and every flash is shown softened.
  PagePlay(RunPlan plan, bool reduced_motion);

  // Runs the program to its end, yielding to the browser; gives the exit status.
  int Run();

  void Type(machine::BiosKey key) { keyboard_.Type(key); }
  // The picture shown now, on the file canvas, as a download.
  void SaveScreenshot();
  // Starts or stops the recording of that output (OutputKind::Audio, OutputKind::Vgm) at the
  // next frame.
  void ToggleRecording(OutputKind output) { toggles_.push_back(output); }
  void SetPaused(bool paused) { paused_ = paused; }
  void SetReducedMotion(bool reduced_motion) { pictures_.set_reduced_motion(reduced_motion); }
  // Shows or hides the inspector's panel; the page is sent what changed of it at every frame.
  void TogglePanel() {
    panel_.Toggle();
    whole_panel_due_ = panel_.shown();
  }
  bool panel_shown() const { return panel_.shown(); }
  // The page's box for the picture and the panel, in CSS pixels, each of the panel's pixels
  // `pixel` of them; gives where they lie (ArrangePagePanel), as the page is told again
  // whenever that moves.
  inspector::Arrangement PlacePanel(int width, int height, double pixel);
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
  std::uint32_t least_ahead_samples_;
  AudioStream sound_;  // resampled for a device, in short blocks
  PageKeyboard keyboard_;
  Session session_;
  HotkeyRecordings hotkeys_;
  LivePanel panel_;
  // A panel just shown goes to the page whole at its first paint: what its painter draws once
  // (headings, scales, the legend) is in no box of the changes that follow.
  bool whole_panel_due_ = false;
  ShownPicture pictures_;
  bool fresh_ = false;  // a picture the page has not drawn yet
  // The text screen's text as the page was last sent it (empty outside the text modes).
  std::string text_;
  bool text_due_ = false;
  std::vector<OutputKind> toggles_;  // recordings to start or stop at the next frame
  bool paused_ = false;
  bool stopping_ = false;
};

}  // namespace host
