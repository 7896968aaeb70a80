#include "host/sound/short_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace host {
namespace {

// The coefficients' scale: each phase's coefficients sum to exactly 1 << kCoefficientBits.
constexpr int kCoefficientBits = 20;
// A coefficient's low part counts steps of one, its high part steps of kLowSteps. A sum of
// kTaps low parts times samples stays within 32 bits (64 * 1023 * 32768 < 2^31), and so does
// one of the high parts (their magnitudes sum to less than 2^11).
constexpr int kLowBits = 10;
constexpr std::int32_t kLowSteps = 1 << kLowBits;
// The blend of two phases: the place between them in steps of 1 / 2^kBlendBits.
constexpr int kBlendBits = 16;
// The cutoff, as a share of the lower rate's half: the chip's sound is kept up to 22 kHz at
// 48 kHz, and the filter's transition ends before the output's half rate.
constexpr double kPassband = 0.9;
// The Kaiser window's shape: about 70 dB of stopband with kTaps taps.
constexpr double kKaiserBeta = 7.0;

// The modified Bessel function of the first kind, order 0, by its power series.
double BesselI0(double x) {
  double sum = 1;
  double term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
  }
  return sum;
}

double Kaiser(double x) {  // x in -1 .. 1
  return BesselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1.0 - x * x))) / BesselI0(kKaiserBeta);
}

// The sum of kTaps products of 16-bit numbers, within 32 bits for the filter's parts.
std::int32_t Dot(const std::int16_t* coefficients, const std::int16_t* samples) {
  std::int32_t sum = 0;
  for (int j = 0; j < ShortResampler::kTaps; ++j) {
    sum += coefficients[j] * samples[j];
  }
  return sum;
}

// The sum of a row of coefficients times the samples, in 1 / 2^kCoefficientBits.
std::int64_t RowSum(const std::int16_t* row, const std::int16_t* samples) {
  return std::int64_t{Dot(row, samples)} * kLowSteps + Dot(row + ShortResampler::kTaps, samples);
}

}  // namespace

ShortResampler::ShortResampler(std::uint32_t in_rate, std::uint32_t out_rate) {
  const std::uint64_t common = std::gcd(in_rate, out_rate);
  up_ = out_rate / common;
  down_ = in_rate / common;
  // remainder_ < up_ < 2^32, so the product stays within 64 bits.
  to_phase_ = (std::uint64_t{kPhases} << (32 + kBlendBits)) / up_;
  // Cutoff in cycles per input sample.
  const double cutoff = kPassband * 0.5 * std::min(1.0, static_cast<double>(out_rate) / in_rate);
  constexpr int kHalf = kTaps / 2;
  rows_.resize(static_cast<std::size_t>(kPhases + 1) * 2 * kTaps);
  for (int phase = 0; phase <= kPhases; ++phase) {
    // Output at input time i + frac takes samples i - kHalf + 1 .. i + kHalf.
    const double frac = static_cast<double>(phase) / kPhases;
    double weights[kTaps];
    double total = 0;
    for (int j = 0; j < kTaps; ++j) {
      const double distance = (j - kHalf + 1) - frac;
      const double x = 2 * cutoff * distance;
      const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      weights[j] = sinc * Kaiser(distance / kHalf);
      total += weights[j];
    }
    std::int32_t row[kTaps];
    std::int64_t sum = 0;
    int largest = 0;
    for (int j = 0; j < kTaps; ++j) {
      row[j] = static_cast<std::int32_t>(std::lround(weights[j] / total * (1 << kCoefficientBits)));
      sum += row[j];
      largest = row[j] > row[largest] ? j : largest;
    }
    row[largest] += static_cast<std::int32_t>((std::int64_t{1} << kCoefficientBits) - sum);
    std::int16_t* parts = &rows_[static_cast<std::size_t>(phase) * 2 * kTaps];
    for (int j = 0; j < kTaps; ++j) {
      // An arithmetic shift and a mask: the high part rounded down, the low part what is left.
      parts[j] = static_cast<std::int16_t>(row[j] >> kLowBits);
      parts[kTaps + j] = static_cast<std::int16_t>(row[j] & (kLowSteps - 1));
    }
  }
  // The silence before the first sample.
  history_.assign(kHalf - 1, 0);
}

void ShortResampler::Process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out) {
  history_.insert(history_.end(), in.begin(), in.end());
  // history_[0] is input sample base_ - (kHalf - 1) counted from the padded start. The next
  // output's place in the input is whole_ + remainder_ / up_ samples, stepped on by
  // down_ / up_ an output.
  for (;;) {
    const std::uint64_t last = whole_ + kTaps - 1;  // in padded numbering, the newest it needs
    if (last + 1 > base_ + history_.size()) {
      break;
    }
    const std::uint64_t place = (remainder_ * to_phase_) >> 32;
    const std::int16_t* row = &rows_[(place >> kBlendBits) * 2 * kTaps];
    const std::int64_t blend = static_cast<std::int64_t>(place & ((1 << kBlendBits) - 1));
    const std::int16_t* samples = &history_[whole_ - base_];
    const std::int64_t sum = RowSum(row, samples) * ((1 << kBlendBits) - blend) +
                             RowSum(row + 2 * kTaps, samples) * blend;
    // Rounded to the nearest step, halves up; clipped to 16 bits.
    constexpr int kBits = kCoefficientBits + kBlendBits;
    const std::int64_t level = (sum + (std::int64_t{1} << (kBits - 1))) >> kBits;
    out.push_back(static_cast<std::int16_t>(std::clamp<std::int64_t>(level, -32768, 32767)));
    for (remainder_ += down_; remainder_ >= up_; remainder_ -= up_) {
      ++whole_;
    }
  }
  // What no later output needs.
  if (whole_ > base_) {
    history_.erase(history_.begin(),
                   history_.begin() + static_cast<std::ptrdiff_t>(whole_ - base_));
    base_ = whole_;
  }
}

void ShortResampler::Drain(std::vector<std::int16_t>& out) {
  const std::vector<std::int16_t> silence(kTaps, 0);
  Process(silence, out);
}

}  // namespace host
