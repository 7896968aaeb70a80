// --spectrogram FILE.png: the whole run's sound as a picture (inspector/run_spectrogram.h),
// written when the run ends, with a mark at every impact and every key. An impact is what the
// program does to restart the noise: a key-on of voice 0 that follows a key-off. A key is one
// that a key read of the program returned, typed by a person or a key script (not the Enter
// with which a headless run answers its final wait).
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/inspector/run_spectrogram.h"
#include "host/recorders/recorder.h"
#include "machine/operation_observer.h"

namespace host {

class SpectrogramRecorder final : public Recorder,
                                  public machine::FmWriteObserver,
                                  public HostAudioSink,
                                  public machine::OperationObserver {
 public:
  SpectrogramRecorder(std::filesystem::path path, const RecorderContext& context);

  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  void HostAudio(std::span<const std::int16_t> samples) override;
  void KeyPolled(std::uint64_t time_ns, std::uint64_t polls, std::string_view key_text) override;
  void KeyWaited(std::uint64_t time_ns, std::uint8_t character) override;
  std::optional<std::string> Finish(std::uint64_t end_ns) override;

 private:
  void MarkKey(std::uint64_t time_ns, std::string_view key_text);

  std::filesystem::path path_;
  std::unique_ptr<ByteSink> file_;
  inspector::RunSpectrogram spectrogram_;
  const std::function<bool()>& wait_answered_by_run_;
  bool voice0_keyed_;  // voice 0's key-on bit as last written
};

}  // namespace host
