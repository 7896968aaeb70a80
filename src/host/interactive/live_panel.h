// The inspector's panel in an interactive run: a model of the chip fed by the run from power-on,
// painted on the PC's thread every other frame while the panel is shown, and taken by the front
// end's thread a changed box at a time, when it shows the next frame of the picture (no wake-up
// of its own: the frames come at 70 a second anyway). Its switch is the front end's: Ctrl+F8 in
// the window, and the entry point for a page's button.
//
// The front end says how the panel and the picture share its room (an Arranger: for the voices
// and operators in use, panel_arrangement.h); the panel follows what is in use, and when that
// changes it is arranged again and the front end is told where things now lie.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "host/inspector/chip_model.h"
#include "host/inspector/panel.h"
#include "host/inspector/panel_arrangement.h"
#include "host/run/session.h"
#include "host/sound/audio_stream.h"
#include "machine/fm_chip.h"
#include "machine/frame.h"

namespace host {

class LivePanel final : public machine::FrameObserver,
                        public machine::FmWriteObserver,
                        public HostAudioSink {
 public:
  using Arranger = std::function<inspector::Arrangement(const inspector::PanelContents& in_use)>;

  // Listens to the session's register writes and sound.
  explicit LivePanel(Session& session, std::uint32_t rate);

  void FrameStarted(const machine::Frame& frame) override;
  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  void HostAudio(std::span<const std::int16_t> samples) override;

  void Toggle() { shown_ = !shown_; }
  bool shown() const { return shown_; }
  // Arranges the panel and the picture by `arranger` from now on (the room changed), at once for
  // the voices and operators in use at the last frame; gives where they lie.
  inspector::Arrangement Arrange(Arranger arranger);
  // The voices and operators in use at the last frame.
  inspector::PanelContents in_use();
  // Where the pointer is over the panel, in the panel's pixels; nothing when it is elsewhere.
  void Point(std::optional<std::pair<int, int>> at);
  // Gives the panel, where it lies, whether that moved since it was last shown, and the boxes of
  // it that changed since then, to `show`, on the front end's thread. The boxes are those of the
  // panel of the arrangement's layout: a panel still painted for another is not handed on.
  void ShowChanges(
      const std::function<void(const Picture& panel, const inspector::Arrangement& arrangement,
                               bool moved, std::span<const PixelBox> changed)>& show);
  // The panel as picture files show it (every voice and operator, the legend), as the chip
  // stands at the last frame.
  Picture FileSnapshot();

 private:
  std::mutex mutex_;
  inspector::ChipModel model_;
  std::atomic<bool> shown_ = false;
  std::uint64_t frame_ns_ = 0;  // of the last frame
  inspector::PanelContents in_use_{0, 0};
  Arranger arranger_;
  inspector::Arrangement arrangement_;
  bool moved_ = false;  // since the panel was last shown
  inspector::PanelPainter painter_;
  std::vector<PixelBox> changed_;  // since the panel was last shown
};

}  // namespace host
