#include "host/interactive/live_panel.h"

#include <algorithm>

namespace host {
namespace {

// The panel is painted every other frame, 35 times a second: its glow, oscilloscope and spectrum
// still move smoothly, at half the cost.
constexpr std::uint64_t kFramesAPaint = 2;

}  // namespace

LivePanel::LivePanel(Session& session, std::uint32_t rate)
    : model_(rate, session.pc().fm_chip().registers()) {
  session.Listen(static_cast<machine::FmWriteObserver&>(model_));
  session.Listen(static_cast<HostAudioSink&>(*this));
  session.Listen(static_cast<machine::FrameObserver&>(*this));
}

void LivePanel::FrameStarted(const machine::Frame& frame) {
  if (!shown_ || frame.number % kFramesAPaint != 0) {
    return;
  }
  const std::lock_guard lock(mutex_);
  // The front end may take the changes of several paints at once: a box within one already
  // waiting (the oscilloscope's, the spectrum's, a line's) is not handed on twice.
  for (const PixelBox& box : painter_.Paint(model_, frame.time_ns)) {
    const bool waiting = std::any_of(changed_.begin(), changed_.end(), [&](const PixelBox& w) {
      return box.x >= w.x && box.y >= w.y && box.x + box.width <= w.x + w.width &&
             box.y + box.height <= w.y + w.height;
    });
    if (!waiting) {
      changed_.push_back(box);
    }
  }
}

void LivePanel::ShowChanges(
    const std::function<void(const Picture& panel, std::span<const PixelBox> changed)>& show) {
  const std::lock_guard lock(mutex_);
  show(painter_.picture(), changed_);
  changed_.clear();
}

Picture LivePanel::Snapshot() {
  const std::lock_guard lock(mutex_);
  return painter_.picture();
}

}  // namespace host
