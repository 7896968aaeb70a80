// The picture as the picture files show it (screenshots, frames, video): the frame on the
// canvas of scale x 320x240 and, with --inspector, the inspector's panel beside it, drawn from a
// model of the chip that listens to the run from the moment the canvas is made.
#pragma once

#include <optional>

#include "host/inspector/chip_model.h"
#include "host/inspector/panel.h"
#include "host/picture/picture.h"
#include "host/recorders/recorder.h"
#include "machine/frame.h"

namespace host {

class FileCanvas final : public HostAudioSink {
 public:
  explicit FileCanvas(const RecorderContext& context);
  FileCanvas(const FileCanvas&) = delete;
  FileCanvas& operator=(const FileCanvas&) = delete;

  void HostAudio(std::span<const std::int16_t> samples) override { model_->Hear(samples); }

  // The frame's picture, the panel as the chip stands at now_ns.
  Picture Of(const machine::Frame& frame, std::uint64_t now_ns);
  int width() const;
  int height() const;

 private:
  int scale_;
  std::optional<inspector::ChipModel> model_;  // with the panel only
  std::optional<inspector::PanelPainter> painter_;
};

}  // namespace host
