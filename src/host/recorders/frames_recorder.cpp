#include "host/recorders/frames_recorder.h"

#include <fmt/format.h>

#include "host/recorders/picture_file.h"

namespace host {

FramesRecorder::FramesRecorder(std::filesystem::path folder, const RecorderContext& context)
    : folder_(std::move(folder)), open_(context.open), canvas_(context) {
  context.taps.Listen(*this);
}

void FramesRecorder::FrameStarted(const machine::Frame& frame) {
  end_.FrameShown(frame);
  Write(frame);
}

std::optional<std::string> FramesRecorder::Finish(std::uint64_t) {
  end_.Play([this](const machine::Frame& frame) { Write(frame); });
  return error_;
}

void FramesRecorder::Write(const machine::Frame& frame) {
  if (!error_) {
    error_ = WritePictureFile(canvas_.Of(frame, frame.time_ns),
                              folder_ / fmt::format("frame-{:06}.png", frame.number), open_);
  }
}

}  // namespace host
