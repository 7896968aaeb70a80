#include "host/inspector/chip_model.h"

#include <algorithm>

namespace host::inspector {
namespace {

// The sound kept: enough for a spectrum and the largest block the audio stream hands on.
constexpr std::size_t kSoundKept = 16384;
constexpr std::size_t kSpectrumFftSize = 1024;

}  // namespace

void SpectrumHistory::Add(std::span<const float> rows_db) {
  std::copy(rows_db.begin(), rows_db.end(),
            levels_db_.begin() +
                static_cast<std::ptrdiff_t>(added_ % kSpectrumColumns * std::size_t(rows_)));
  ++added_;
}

float SpectrumHistory::LevelDb(int column, int row) const {
  const std::int64_t age = kSpectrumColumns - 1 - column;  // 0: the newest
  if (age >= static_cast<std::int64_t>(added_)) {
    return static_cast<float>(kSilenceDb);
  }
  const std::uint64_t index = added_ - 1 - static_cast<std::uint64_t>(age);
  return levels_db_[index % kSpectrumColumns * std::size_t(rows_) + std::size_t(row)];
}

ChipModel::ChipModel(std::uint32_t rate_hz, const RegisterFile& registers)
    : activity_(registers),
      sound_(rate_hz, kSoundKept),
      spectrograph_(kSpectrumFftSize, rate_hz / kSpectraPerSecond, rate_hz,
                    {kSpectrumLowHz, rate_hz / 2.0, kSpectrumRows}),
      spectra_(kSpectrumRows) {}

void ChipModel::Hear(std::span<const std::int16_t> samples) {
  sound_.Hear(samples);
  spectrograph_.Hear(samples, [this](std::span<const float> rows_db) { spectra_.Add(rows_db); });
}

}  // namespace host::inspector
