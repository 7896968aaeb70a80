// --screenshot FILE[@WHEN] and --frames DIR: pictures of the frames the VGA shows, as PNG on
// the file canvas.
//
// FILE@2.5s is the frame shown at that virtual time; FILE@p120 the frame shown when pass 120
// reads its key; a bare FILE is the screen as it stands when the final key wait begins, the
// help page. --frames writes every frame as DIR/frame-000000.png, numbered from 0.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/picture.h"
#include "machine/frame.h"
#include "machine/operation_observer.h"

namespace host {

struct ScreenshotRequest {
  enum class When { FinalWait, Time, Pass };
  std::filesystem::path file;
  When when = When::FinalWait;
  std::uint64_t at = 0;  // ns or pass number
};

class Screenshots final : public machine::FrameObserver, public machine::OperationObserver {
 public:
  Screenshots(std::vector<ScreenshotRequest> requests, std::optional<std::filesystem::path> frames,
              int scale);

  void FrameStarted(const machine::Frame& frame) override;
  void KeyWaitBegan(const machine::Frame& screen) override;
  void KeyPolled(std::uint64_t time_ns, std::string_view key_text) override;

  // Reports each picture that could not be written, or whose moment never came, on standard
  // error; gives false if there was one.
  bool Finish();

 private:
  // A frame kept for a pass's screenshot, which is taken at the next key read.
  struct KeptFrame {
    std::uint64_t number = 0;
    std::uint8_t mode = 0;
    machine::GraphicsWindow graphics{};
    machine::Palette palette{};
    machine::TextScreen text{};
    machine::TextCursor cursor{};
  };

  void Save(const std::filesystem::path& file, const machine::Frame& frame);

  std::vector<ScreenshotRequest> pending_;
  std::optional<std::filesystem::path> frames_;
  int scale_;
  bool keep_frames_;  // a pass's screenshot is asked for
  KeptFrame shown_;
  std::uint64_t polls_ = 0;
  std::vector<std::string> errors_;
};

}  // namespace host
