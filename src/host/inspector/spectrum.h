// The spectrum of the sound as the inspector draws it: a Hann-windowed real FFT (KissFFT) of a
// stretch of samples, its power of full scale, read at rows spaced evenly in the logarithm of
// frequency from a lowest frequency up to the Nyquist limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace host::inspector {

// Rows from low_hz (row 0) to high_hz (the last row's top), evenly spaced in log frequency.
struct LogFrequencyAxis {
  double low_hz = 0;
  double high_hz = 0;
  int rows = 0;

  // The frequency at a (fractional) row: row 0 is low_hz, row `rows` is high_hz.
  double FrequencyAt(double row) const;
  // The (fractional) row of a frequency.
  double RowOf(double hz) const;
};

// A power of full scale in dB, no lower than kSilenceDb.
float PowerDb(double power);

class SpectrumAnalyser {
 public:
  // fft_size: even; the number of samples one spectrum looks at.
  SpectrumAnalyser(std::size_t fft_size, std::uint32_t rate_hz, LogFrequencyAxis axis);
  ~SpectrumAnalyser();
  SpectrumAnalyser(const SpectrumAnalyser&) = delete;
  SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

  std::size_t fft_size() const { return fft_size_; }
  const LogFrequencyAxis& axis() const { return axis_; }
  // fft_size samples (full scale 1) in; for each row of the axis the power of the loudest bin
  // in its band, a full-scale sine's being 1.
  void Analyse(std::span<const float> samples, std::span<float> rows_power);

 private:
  std::size_t fft_size_;
  double bin_hz_;
  LogFrequencyAxis axis_;
  void* fft_;  // kiss_fftr_cfg
  std::vector<float> window_;
  std::vector<float> windowed_;
  std::vector<float> bins_power_;                              // of full scale
  std::vector<std::pair<std::size_t, std::size_t>> row_bins_;  // each row's bins [first, end)
  struct Complex {
    float r;
    float i;
  };
  std::vector<Complex> spectrum_;
};

// A stream of sound cut into spectra: every `hop` samples, the spectrum of the fft_size
// samples before. The samples before power-on count as silence.
class Spectrograph {
 public:
  Spectrograph(std::size_t fft_size, std::size_t hop, std::uint32_t rate_hz, LogFrequencyAxis axis);

  std::size_t hop() const { return hop_; }
  const SpectrumAnalyser& analyser() const { return analyser_; }
  // Hears the next samples; calls column(rows_power) for every hop completed.
  template <typename Column>
  void Hear(std::span<const std::int16_t> samples, Column&& column) {
    for (const std::int16_t sample : samples) {
      history_[at_] = sample;
      at_ = (at_ + 1) % history_.size();
      if (++since_column_ == hop_) {
        since_column_ = 0;
        Analyse();
        column(std::span<const float>(rows_power_));
      }
    }
  }

 private:
  void Analyse();

  SpectrumAnalyser analyser_;
  std::size_t hop_;
  std::vector<std::int16_t> history_;  // the last fft_size samples, a ring
  std::size_t at_ = 0;
  std::size_t since_column_ = 0;
  std::vector<float> samples_;
  std::vector<float> rows_power_;
};

}  // namespace host::inspector
