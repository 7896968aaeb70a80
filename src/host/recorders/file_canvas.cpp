#include "host/recorders/file_canvas.h"

namespace host {

FileCanvas::FileCanvas(const RecorderContext& context) : scale_(context.scale) {
  if (!context.inspector) {
    return;
  }
  model_.emplace(context.rate, context.pc.fm_chip().registers());
  painter_.emplace();
  context.taps.Listen(static_cast<machine::FmWriteObserver&>(*model_));
  context.taps.Listen(static_cast<HostAudioSink&>(*this));
}

Picture FileCanvas::Of(const machine::Frame& frame, std::uint64_t now_ns) {
  Picture canvas = ScaleToCanvas(ComposePicture(frame), scale_);
  if (!painter_) {
    return canvas;
  }
  painter_->Paint(*model_, now_ns);
  return inspector::BesidePanel(canvas, painter_->picture());
}

int FileCanvas::width() const {
  const int canvas = scale_ * kCanvasUnitWidth;
  return painter_ ? canvas + inspector::PanelWidthAt(height()) : canvas;
}

int FileCanvas::height() const {
  return scale_ * kCanvasUnitHeight;
}

}  // namespace host
