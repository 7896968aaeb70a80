// --screenshot FILE[@WHEN]: a PNG of the frame the VGA shows at a moment. FILE@2.5s is the frame
// shown at that virtual time; FILE@p120 the frame shown when pass 120 reads its key; a bare FILE
// is the screen as it stands when the final key wait begins, the help page.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/moment/moment.h"
#include "host/recorders/file_canvas.h"
#include "host/recorders/recorder.h"
#include "machine/frame.h"
#include "machine/operation_observer.h"

namespace host {

class ScreenshotRecorder final : public Recorder,
                                 public machine::FrameObserver,
                                 public machine::OperationObserver {
 public:
  ScreenshotRecorder(std::filesystem::path path, std::optional<Moment> when,
                     const RecorderContext& context);

  void FrameStarted(const machine::Frame& frame) override;
  void KeyWaitBegan(const machine::Frame& screen) override;
  void KeyPolled(std::uint64_t time_ns, std::uint64_t polls, std::string_view key_text) override;
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  void Save(const machine::Frame& frame, std::uint64_t now_ns);

  std::filesystem::path path_;
  std::optional<Moment> when_;  // none: the final key wait
  const SinkOpener& open_;
  FileCanvas canvas_;
  bool taken_ = false;
  std::optional<std::string> error_;
  machine::FrameSnapshot shown_;  // for a pass: the frame on the screen, until the key read
};

}  // namespace host
