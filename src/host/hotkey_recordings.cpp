#include "host/hotkey_recordings.h"

#include <fmt/format.h>

#include "host/version.h"

namespace host {

std::filesystem::path NextFreeName(std::string_view extension) {
  for (int n = 0;; ++n) {
    std::filesystem::path name = fmt::format("fmnoise-{:04}.{}", n, extension);
    if (!std::filesystem::exists(name)) {
      return name;
    }
  }
}

void HotkeyRecordings::FrameStarted(const machine::Frame& frame) {
  if (audio_requested_.exchange(false)) {
    if (audio_) {
      StopAudio();
    } else {
      audio_path_ = NextFreeName("wav");
      audio_ = std::make_unique<AudioFileRecorder>(audio_path_, rate_);
      fmt::print(stderr, "fmnoise: recording the sound to {}\n", audio_path_.string());
    }
  }
  if (vgm_requested_.exchange(false)) {
    if (vgm_) {
      StopVgm(frame.time_ns);
    } else {
      vgm_path_ = NextFreeName("vgm");
      vgm_ = std::make_unique<VgmWriter>(vgm_path_, std::string(kVersionText), frame.time_ns);
      for (int reg = 0; reg < 256; ++reg) {
        vgm_->RegisterWritten(frame.time_ns, static_cast<std::uint8_t>(reg),
                              pc_.fm_chip().register_value(static_cast<std::uint8_t>(reg)));
      }
      fmt::print(stderr, "fmnoise: capturing the register writes to {}\n", vgm_path_.string());
    }
  }
}

void HotkeyRecordings::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg,
                                       std::uint8_t value) {
  if (vgm_) {
    vgm_->RegisterWritten(time_ns, reg, value);
  }
}

void HotkeyRecordings::HostAudio(std::span<const std::int16_t> samples) {
  if (audio_) {
    audio_->HostAudio(samples);
  }
}

void HotkeyRecordings::StopAudio() {
  if (const auto error = audio_->Commit()) {
    fmt::print(stderr, "fmnoise: cannot write {}: {}\n", audio_path_.string(), *error);
  }
  audio_.reset();
}

void HotkeyRecordings::StopVgm(std::uint64_t end_ns) {
  if (const auto error = vgm_->Finish(end_ns)) {
    fmt::print(stderr, "fmnoise: cannot write {}: {}\n", vgm_path_.string(), *error);
  }
  vgm_.reset();
}

void HotkeyRecordings::Finish(std::uint64_t end_ns) {
  if (audio_) {
    StopAudio();
  }
  if (vgm_) {
    StopVgm(end_ns);
  }
}

}  // namespace host
