// --frames DIR: every frame the VGA shows, as DIR/frame-000000.png, numbered from 0, and the
// help page held at the end (held_end.h). The first picture that cannot be written ends the
// sequence.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/recorders/file_canvas.h"
#include "host/recorders/held_end.h"
#include "host/recorders/recorder.h"
#include "machine/frame.h"

namespace host {

class FramesRecorder final : public Recorder, public machine::FrameObserver {
 public:
  FramesRecorder(std::filesystem::path folder, const RecorderContext& context);

  void FrameStarted(const machine::Frame& frame) override;
  void KeyWaitBegan(const machine::Frame& screen) override { end_.KeyWaitBegan(screen); }
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  void Write(const machine::Frame& frame);

  std::filesystem::path folder_;
  const SinkOpener& open_;
  FileCanvas canvas_;
  std::optional<std::string> error_;
  HeldEnd end_;
};

}  // namespace host
