// The inspector's model of the FM chip during a run, built as a recorder listens: from every
// register write with its virtual time and from the sound at the host rate. It holds the
// register file with each register's last write and writes a second, the newest stretch of
// the sound, and the spectra of the last few seconds; everything is in virtual time.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "machine/opl2.h"

#include <array>
#include <optional>

#include "host/inspector/frequency_strip.h"
#include "host/inspector/register_activity.h"
#include "host/inspector/sound_window.h"
#include "host/inspector/spectrum.h"

namespace host::inspector {

// The recent spectra, one every 1/kSpectraPerSecond s, the newest kSpectrumColumns of them.
inline constexpr int kSpectraPerSecond = 32;
inline constexpr int kSpectrumColumns = 320;
inline constexpr int kSpectrumRows = 64;
inline constexpr double kSpectrumLowHz = 40.0;

class SpectrumHistory {
 public:
  explicit SpectrumHistory(int rows)
      : rows_(rows), levels_db_(std::size_t(rows) * kSpectrumColumns) {}

  void Add(std::span<const float> rows_power);
  // The level of a row of the index-th spectrum since power-on; silence for one not kept, or
  // not yet added.
  float LevelDb(std::uint64_t index, int row) const;
  // The spectra added since power-on.
  std::uint64_t added() const { return added_; }

 private:
  int rows_;
  std::vector<float> levels_db_;  // a ring of columns
  std::uint64_t added_ = 0;
};

class ChipModel final : public machine::FmWriteObserver {
 public:
  // registers: the file as it stands when the model starts (all 0 at power-on).
  explicit ChipModel(std::uint32_t rate_hz, const RegisterFile& registers = {});

  // When a voice's key last went on and, after that, off.
  struct KeyTimes {
    std::optional<std::uint64_t> on_ns;
    std::optional<std::uint64_t> off_ns;
  };

  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override;
  void Hear(std::span<const std::int16_t> samples);
  // The time is now_ns (no earlier than the last write).
  void Advance(std::uint64_t now_ns) {
    activity_.Advance(now_ns);
    strip_.Advance(now_ns);
  }

  const RegisterActivity& activity() const { return activity_; }
  const SoundWindow& sound() const { return sound_; }
  const SpectrumHistory& spectra() const { return spectra_; }
  const FrequencyStrip& strip() const { return strip_; }
  const KeyTimes& key_times(int voice) const { return key_times_[voice]; }
  const LogFrequencyAxis& spectrum_axis() const { return spectrograph_.analyser().axis(); }

 private:
  RegisterActivity activity_;
  SoundWindow sound_;
  Spectrograph spectrograph_;
  SpectrumHistory spectra_;
  FrequencyStrip strip_;
  std::array<KeyTimes, machine::opl2::kVoices> key_times_{};
};

}  // namespace host::inspector
