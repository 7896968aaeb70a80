#include "host/interactive/live_panel.h"

#include <algorithm>

namespace host {
namespace {

// The panel is painted every other frame, 35 times a second: its glow, oscilloscope and spectrum
// still move smoothly, at half the cost.
constexpr std::uint64_t kFramesAPaint = 2;

bool SameUse(const inspector::PanelContents& a, const inspector::PanelContents& b) {
  return a.voices == b.voices && a.operators == b.operators;
}

}  // namespace

LivePanel::LivePanel(Session& session, std::uint32_t rate)
    : model_(rate, session.pc().fm_chip().registers()),
      painter_(inspector::PanelShape{1, inspector::LeastColumnWidth()}) {
  session.Listen(static_cast<machine::FmWriteObserver&>(*this));
  session.Listen(static_cast<HostAudioSink&>(*this));
  session.Listen(static_cast<machine::FrameObserver&>(*this));
}

void LivePanel::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) {
  const std::lock_guard lock(mutex_);
  model_.RegisterWritten(time_ns, reg, value);
}

void LivePanel::HostAudio(std::span<const std::int16_t> samples) {
  const std::lock_guard lock(mutex_);
  model_.Hear(samples);
}

void LivePanel::FrameStarted(const machine::Frame& frame) {
  const std::lock_guard lock(mutex_);
  frame_ns_ = frame.time_ns;
  in_use_ = inspector::InUse(model_.activity().registers(), inspector::PanelNames::None);
  if (!shown_ || frame.number % kFramesAPaint != 0) {
    return;
  }
  // What is in use changed: the panel's sections are another height, and may want another room.
  if (arranger_ && !SameUse(in_use_, arrangement_.layout.contents)) {
    arrangement_ = arranger_(in_use_);
    painter_.Reshape(inspector::ShapeOf(arrangement_.layout));
    moved_ = true;
  }
  // The front end may take the changes of several paints at once: a box within one already
  // waiting (the oscilloscope's, the spectrum's, a line's) is not handed on twice. A new layout
  // is a new picture, which comes whole.
  const int layouts = painter_.layouts();
  const std::vector<PixelBox> painted = painter_.Paint(model_, frame.time_ns);
  if (painter_.layouts() != layouts) {
    changed_.clear();
  }
  for (const PixelBox& box : painted) {
    const bool waiting = std::any_of(changed_.begin(), changed_.end(), [&](const PixelBox& w) {
      return box.x >= w.x && box.y >= w.y && box.x + box.width <= w.x + w.width &&
             box.y + box.height <= w.y + w.height;
    });
    if (!waiting) {
      changed_.push_back(box);
    }
  }
}

inspector::Arrangement LivePanel::Arrange(Arranger arranger) {
  const std::lock_guard lock(mutex_);
  arranger_ = std::move(arranger);
  arrangement_ = arranger_(in_use_);
  painter_.Reshape(inspector::ShapeOf(arrangement_.layout));
  moved_ = true;
  return arrangement_;
}

inspector::PanelContents LivePanel::in_use() {
  const std::lock_guard lock(mutex_);
  return in_use_;
}

void LivePanel::Point(std::optional<std::pair<int, int>> at) {
  const std::lock_guard lock(mutex_);
  painter_.Point(at);
}

void LivePanel::ShowChanges(
    const std::function<void(const Picture& panel, const inspector::Arrangement& arrangement,
                             bool moved, std::span<const PixelBox> changed)>& show) {
  const std::lock_guard lock(mutex_);
  const Picture& panel = painter_.picture();
  const inspector::PanelLayout& painted = painter_.layout();
  const bool painted_for_it = painted.width == arrangement_.layout.width &&
                              painted.height == arrangement_.layout.height &&
                              painted.boxes == arrangement_.layout.boxes;
  show(panel, arrangement_, std::exchange(moved_, false),
       painted_for_it ? std::span<const PixelBox>(changed_) : std::span<const PixelBox>());
  if (painted_for_it) {
    changed_.clear();
  }
}

Picture LivePanel::FileSnapshot() {
  const std::lock_guard lock(mutex_);
  inspector::PanelPainter file;
  file.Paint(model_, frame_ns_);
  return file.picture();
}

}  // namespace host
