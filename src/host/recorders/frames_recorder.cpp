#include "host/recorders/frames_recorder.h"

#include <fmt/format.h>

#include "host/recorders/picture_file.h"

namespace host {

FramesRecorder::FramesRecorder(std::filesystem::path folder, const RecorderContext& context)
    : folder_(std::move(folder)), open_(context.open), canvas_(context) {
  context.taps.Listen(*this);
}

void FramesRecorder::FrameStarted(const machine::Frame& frame) {
  if (!error_) {
    error_ = WritePictureFile(canvas_.Of(frame, frame.time_ns),
                              folder_ / fmt::format("frame-{:06}.png", frame.number), open_);
  }
}

std::optional<std::string> FramesRecorder::Finish(std::uint64_t) {
  return error_;
}

}  // namespace host
