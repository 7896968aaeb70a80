#include "host/inspector/spectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "host/inspector/sound_window.h"

namespace host::inspector {
namespace {

constexpr float kFullScale = 32768.0f;

kiss_fftr_cfg Fft(void* fft) {
  return static_cast<kiss_fftr_cfg>(fft);
}

}  // namespace

double LogFrequencyAxis::FrequencyAt(double row) const {
  return low_hz * std::pow(high_hz / low_hz, row / rows);
}

double LogFrequencyAxis::RowOf(double hz) const {
  return rows * std::log(hz / low_hz) / std::log(high_hz / low_hz);
}

SpectrumAnalyser::SpectrumAnalyser(std::size_t fft_size, std::uint32_t rate_hz,
                                   LogFrequencyAxis axis)
    : fft_size_(fft_size),
      bin_hz_(static_cast<double>(rate_hz) / static_cast<double>(fft_size)),
      axis_(axis),
      fft_(kiss_fftr_alloc(static_cast<int>(fft_size), 0, nullptr, nullptr)),
      window_(fft_size),
      windowed_(fft_size),
      bins_power_(fft_size / 2 + 1),
      row_bins_(static_cast<std::size_t>(axis.rows)),
      spectrum_(fft_size / 2 + 1) {
  if (fft_ == nullptr) {
    throw std::runtime_error("the FFT cannot start");
  }
  for (std::size_t i = 0; i < fft_size; ++i) {
    window_[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / fft_size));
  }
  // Each row takes the bins whose centres fall in its band; a band narrower than a bin takes
  // the bin nearest its middle.
  const std::size_t last_bin = fft_size / 2;
  for (int row = 0; row < axis.rows; ++row) {
    const double low = axis.FrequencyAt(row) / bin_hz_;
    const double high = axis.FrequencyAt(row + 1) / bin_hz_;
    auto first = static_cast<std::size_t>(std::ceil(low));
    auto end = static_cast<std::size_t>(std::ceil(high));
    if (end <= first) {
      first = static_cast<std::size_t>(std::lround((low + high) / 2));
      end = first + 1;
    }
    end = std::min(end, last_bin + 1);
    row_bins_[row] = {std::min(first, end - 1), end};
  }
}

SpectrumAnalyser::~SpectrumAnalyser() {
  kiss_fftr_free(fft_);
}

float PowerDb(double power) {
  static const double kFloor = std::pow(10.0, kSilenceDb / 10);
  return static_cast<float>(10 * std::log10(std::max(power, kFloor)));
}

void SpectrumAnalyser::Analyse(std::span<const float> samples, std::span<float> rows_power) {
  for (std::size_t i = 0; i < fft_size_; ++i) {
    windowed_[i] = samples[i] * window_[i];
  }
  kiss_fftr(Fft(fft_), windowed_.data(), reinterpret_cast<kiss_fft_cpx*>(spectrum_.data()));
  // A sine of amplitude 1 peaks at fft_size / 4 through the Hann window (its mean is a half).
  const float reference = static_cast<float>(fft_size_) / 4;
  const float scale = 1 / (reference * reference);
  for (std::size_t bin = 0; bin < spectrum_.size(); ++bin) {
    bins_power_[bin] =
        (spectrum_[bin].r * spectrum_[bin].r + spectrum_[bin].i * spectrum_[bin].i) * scale;
  }
  for (std::size_t row = 0; row < row_bins_.size(); ++row) {
    const auto [first, end] = row_bins_[row];
    rows_power[row] = *std::max_element(bins_power_.begin() + static_cast<std::ptrdiff_t>(first),
                                        bins_power_.begin() + static_cast<std::ptrdiff_t>(end));
  }
}

Spectrograph::Spectrograph(std::size_t fft_size, std::size_t hop, std::uint32_t rate_hz,
                           LogFrequencyAxis axis)
    : analyser_(fft_size, rate_hz, axis),
      hop_(hop),
      history_(fft_size),
      samples_(fft_size),
      rows_power_(static_cast<std::size_t>(axis.rows)) {}

void Spectrograph::Analyse() {
  // The ring from its oldest sample on.
  const std::size_t oldest = at_;
  for (std::size_t i = oldest; i < history_.size(); ++i) {
    samples_[i - oldest] = history_[i] / kFullScale;
  }
  for (std::size_t i = 0; i < oldest; ++i) {
    samples_[history_.size() - oldest + i] = history_[i] / kFullScale;
  }
  analyser_.Analyse(samples_, rows_power_);
}

}  // namespace host::inspector
