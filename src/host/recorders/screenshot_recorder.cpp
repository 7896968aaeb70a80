#include "host/recorders/screenshot_recorder.h"

#include <fmt/format.h>

#include "host/recorders/picture_file.h"
#include "machine/raster_timing.h"

namespace host {

ScreenshotRecorder::ScreenshotRecorder(std::filesystem::path path, std::optional<Moment> when,
                                       const RecorderContext& context)
    : path_(std::move(path)), when_(when), open_(context.open), canvas_(context) {
  context.taps.Listen(static_cast<machine::FrameObserver&>(*this));
  if (when_ && when_->is_pass()) {
    context.taps.Listen(static_cast<machine::OperationObserver&>(*this));
  }
}

void ScreenshotRecorder::Save(const machine::Frame& frame, std::uint64_t now_ns) {
  error_ = WritePictureFile(canvas_.Of(frame, now_ns), path_, open_);
  taken_ = true;
}

void ScreenshotRecorder::FrameStarted(const machine::Frame& frame) {
  if (taken_ || !when_) {
    return;
  }
  if (when_->is_pass()) {
    shown_ = machine::FrameSnapshot(frame);
  } else if (when_->at >= frame.time_ns && when_->at < machine::FrameStartNs(frame.number + 1)) {
    Save(frame, frame.time_ns);
  }
}

void ScreenshotRecorder::KeyPolled(std::uint64_t time_ns, std::uint64_t polls, std::string_view) {
  if (!taken_ && polls == when_->at) {
    Save(shown_.view(), time_ns);
  }
}

void ScreenshotRecorder::KeyWaitBegan(const machine::Frame& screen) {
  if (!taken_ && !when_) {
    Save(screen, screen.time_ns);
  }
}

std::optional<std::string> ScreenshotRecorder::Finish(std::uint64_t) {
  if (!taken_) {
    return fmt::format("no screenshot {}: the run ended before its moment", path_.string());
  }
  return error_;
}

}  // namespace host
