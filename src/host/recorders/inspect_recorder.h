// --inspect FILE[@WHEN]: the inspector's model of the FM chip at a moment, as text
// (docs/inspect-format.md). FILE@2.5s is the chip after every write made by that virtual time;
// FILE@p120 after every write made before pass 120 reads its key; a bare FILE when the final key
// wait begins. The output level is that of the 20 ms of sound before the moment, so the text is
// written once the sound has come that far.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "host/inspector/register_activity.h"
#include "host/inspector/sound_window.h"
#include "host/moment/moment.h"
#include "host/recorders/recorder.h"
#include "machine/frame.h"
#include "machine/operation_observer.h"

namespace host {

class InspectRecorder final : public Recorder,
                              public machine::FmWriteObserver,
                              public HostAudioSink,
                              public machine::FrameObserver,
                              public machine::OperationObserver {
 public:
  InspectRecorder(std::filesystem::path path, std::optional<Moment> when,
                  const RecorderContext& context);

  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  void HostAudio(std::span<const std::int16_t> samples) override;
  void FrameStarted(const machine::Frame& frame) override;
  void KeyWaitBegan(const machine::Frame& screen) override;
  void KeyPolled(std::uint64_t time_ns, std::uint64_t polls, std::string_view key_text) override;
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  // The registers as they stand at time_ns, every write by then made.
  void Capture(std::uint64_t time_ns);
  // Writes the text once the sound before the moment has been heard (or the run is over).
  void WriteWhenHeard(bool run_over);

  std::filesystem::path path_;
  std::optional<Moment> when_;  // none: the final key wait
  const SinkOpener& open_;
  inspector::RegisterActivity activity_;
  inspector::SoundWindow sound_;
  std::optional<inspector::RegisterActivity> captured_;
  std::uint64_t captured_ns_ = 0;
  bool written_ = false;
  std::optional<std::string> error_;
};

}  // namespace host
