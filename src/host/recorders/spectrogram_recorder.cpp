#include "host/recorders/spectrogram_recorder.h"

#include <fmt/format.h>

#include "host/picture/png_encoder.h"
#include "host/recorders/key_recorder.h"
#include "machine/opl2.h"

namespace host {

SpectrogramRecorder::SpectrogramRecorder(std::filesystem::path path, const RecorderContext& context)
    : path_(std::move(path)),
      file_(context.open(path_)),
      spectrogram_(context.rate),
      wait_answered_by_run_(context.wait_answered_by_run),
      voice0_keyed_(
          machine::opl2::KeyIsOn(context.pc.fm_chip().registers()[machine::opl2::kVoiceKeyBlock])) {
  context.taps.Listen(static_cast<machine::FmWriteObserver&>(*this));
  context.taps.Listen(static_cast<HostAudioSink&>(*this));
  context.taps.Listen(static_cast<machine::OperationObserver&>(*this));
}

void SpectrogramRecorder::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg,
                                          std::uint8_t value) {
  if (reg != machine::opl2::kVoiceKeyBlock) {
    return;
  }
  const bool keyed = machine::opl2::KeyIsOn(value);
  if (keyed && !voice0_keyed_) {
    spectrogram_.Mark({inspector::SpectrogramMark::Kind::Impact, time_ns, ""});
  }
  voice0_keyed_ = keyed;
}

void SpectrogramRecorder::HostAudio(std::span<const std::int16_t> samples) {
  spectrogram_.Hear(samples);
}

void SpectrogramRecorder::MarkKey(std::uint64_t time_ns, std::string_view key_text) {
  spectrogram_.Mark({inspector::SpectrogramMark::Kind::Key, time_ns,
                     KeyRecorder::KeyItem(key_text).value_or("?")});
}

void SpectrogramRecorder::KeyPolled(std::uint64_t time_ns, std::uint64_t,
                                    std::string_view key_text) {
  if (!key_text.empty()) {
    MarkKey(time_ns, key_text);
  }
}

void SpectrogramRecorder::KeyWaited(std::uint64_t time_ns, std::uint8_t character) {
  if (wait_answered_by_run_()) {
    return;
  }
  const char text = static_cast<char>(character);
  MarkKey(time_ns, std::string_view(&text, 1));
}

std::optional<std::string> SpectrogramRecorder::Finish(std::uint64_t) {
  const std::optional<std::string> png = EncodePng(spectrogram_.Draw());
  if (!png) {
    return fmt::format("cannot write {}: the PNG encoder failed", path_.string());
  }
  file_->Write(*png);
  return CommitFile(*file_, path_);
}

}  // namespace host
