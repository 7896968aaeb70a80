// The inspector's panel in an interactive run: a model of the chip fed by the run from power-on,
// painted on the PC's thread every other frame while the panel is shown, and taken by the front
// end's thread a changed box at a time, when it shows the next frame of the picture (no wake-up
// of its own: the frames come at 70 a second anyway). Its switch is the front end's: Ctrl+F8 in the
// window, and the entry point for a page's button.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <span>
#include <vector>

#include "host/inspector/chip_model.h"
#include "host/inspector/panel.h"
#include "host/run/session.h"
#include "host/sound/audio_stream.h"
#include "machine/frame.h"

namespace host {

class LivePanel final : public machine::FrameObserver, public HostAudioSink {
 public:
  // Listens to the session's register writes and sound.
  explicit LivePanel(Session& session, std::uint32_t rate);

  void FrameStarted(const machine::Frame& frame) override;
  void HostAudio(std::span<const std::int16_t> samples) override { model_.Hear(samples); }

  void Toggle() { shown_ = !shown_; }
  bool shown() const { return shown_; }
  // Gives the panel and the boxes of it that changed since it was last shown to `show`, on the
  // front end's thread; nothing when nothing changed.
  void ShowChanges(
      const std::function<void(const Picture& panel, std::span<const PixelBox> changed)>& show);
  // A copy of the panel as it stands, for a screenshot.
  Picture Snapshot();

 private:
  inspector::ChipModel model_;
  std::atomic<bool> shown_ = false;
  std::mutex mutex_;
  inspector::PanelPainter painter_;
  std::vector<PixelBox> changed_;  // since the panel was last shown
};

}  // namespace host
