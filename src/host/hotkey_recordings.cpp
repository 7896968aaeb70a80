#include "host/hotkey_recordings.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "host/version.h"

namespace host {

std::filesystem::path NextFreeName(std::string_view extension) {
  // One past the highest number the folder holds, so a new file never sorts before an old one.
  int next = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    const std::string name = entry.path().filename().string();
    int number = 0;
    char dot = 0;
    if (std::sscanf(name.c_str(), "fmnoise-%4d%c", &number, &dot) == 2 && dot == '.' &&
        entry.path().extension() == "." + std::string(extension)) {
      next = std::max(next, number + 1);
    }
  }
  return fmt::format("fmnoise-{:04}.{}", next, extension);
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
