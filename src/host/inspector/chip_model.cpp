#include "host/inspector/chip_model.h"

#include <algorithm>

namespace host::inspector {
namespace {

// The sound kept: enough for a spectrum and the largest block the audio stream hands on.
constexpr std::size_t kSoundKept = 16384;
constexpr std::size_t kSpectrumFftSize = 1024;

}  // namespace

void SpectrumHistory::Add(std::span<const float> rows_power) {
  float* column = &levels_db_[added_ % kSpectrumColumns * std::size_t(rows_)];
  for (const float power : rows_power) {
    *column++ = PowerDb(power);
  }
  ++added_;
}

float SpectrumHistory::LevelDb(std::uint64_t index, int row) const {
  if (index >= added_ || added_ - index > kSpectrumColumns) {
    return static_cast<float>(kSilenceDb);
  }
  return levels_db_[index % kSpectrumColumns * std::size_t(rows_) + std::size_t(row)];
}

ChipModel::ChipModel(std::uint32_t rate_hz, const RegisterFile& registers)
    : activity_(registers),
      sound_(rate_hz, kSoundKept),
      spectrograph_(kSpectrumFftSize, rate_hz / kSpectraPerSecond, rate_hz,
                    {kSpectrumLowHz, rate_hz / 2.0, kSpectrumRows}),
      spectra_(kSpectrumRows) {}

void ChipModel::RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) {
  namespace opl2 = machine::opl2;
  if (reg >= opl2::kVoiceKeyBlock && reg < opl2::kVoiceKeyBlock + opl2::kVoices) {
    KeyTimes& key = key_times_[reg - opl2::kVoiceKeyBlock];
    const bool was_on = opl2::KeyIsOn(activity_.registers()[reg]);
    if (opl2::KeyIsOn(value) && !was_on) {
      key = {time_ns, std::nullopt};
    } else if (!opl2::KeyIsOn(value) && was_on) {
      key.off_ns = time_ns;
    }
  }
  activity_.RegisterWritten(time_ns, reg, value);
  strip_.RegisterWritten(time_ns, reg, activity_.registers());
}

void ChipModel::Hear(std::span<const std::int16_t> samples) {
  sound_.Hear(samples);
  spectrograph_.Hear(samples,
                     [this](std::span<const float> rows_power) { spectra_.Add(rows_power); });
}

}  // namespace host::inspector
