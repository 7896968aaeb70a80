#include "host/sound/short_resampler.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace host {
namespace {

// The coefficients' scale: each phase's coefficients sum to exactly 1 << kCoefficientBits.
constexpr int kCoefficientBits = 20;
// A ratio of rates whose reduced output count is larger (an odd rate) has its phases rounded to
// the nearest of this many: a timing error of at most 1 / 8192 of an input sample.
constexpr std::uint32_t kMostPhases = 4096;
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

}  // namespace

ShortResampler::ShortResampler(std::uint32_t in_rate, std::uint32_t out_rate) {
  const std::uint64_t common = std::gcd(in_rate, out_rate);
  up_ = out_rate / common;
  down_ = in_rate / common;
  phases_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(up_, kMostPhases));
  // Cutoff in cycles per input sample.
  const double cutoff = kPassband * 0.5 * std::min(1.0, static_cast<double>(out_rate) / in_rate);
  constexpr int kHalf = kTaps / 2;
  filter_.resize(static_cast<std::size_t>(phases_ + 1) * kTaps);
  for (std::uint32_t phase = 0; phase <= phases_; ++phase) {
    // Output at input time i + frac takes samples i - kHalf + 1 .. i + kHalf.
    const double frac = static_cast<double>(phase) / phases_;
    double weights[kTaps];
    double total = 0;
    for (int j = 0; j < kTaps; ++j) {
      const double distance = (j - kHalf + 1) - frac;
      const double x = 2 * cutoff * distance;
      const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
      weights[j] = sinc * Kaiser(distance / kHalf);
      total += weights[j];
    }
    std::int32_t* row = &filter_[static_cast<std::size_t>(phase) * kTaps];
    std::int64_t sum = 0;
    int largest = 0;
    for (int j = 0; j < kTaps; ++j) {
      row[j] = static_cast<std::int32_t>(std::lround(weights[j] / total * (1 << kCoefficientBits)));
      sum += row[j];
      largest = row[j] > row[largest] ? j : largest;
    }
    row[largest] += static_cast<std::int32_t>((std::int64_t{1} << kCoefficientBits) - sum);
  }
  // The silence before the first sample.
  history_.assign(kHalf - 1, 0);
}

std::uint32_t ShortResampler::PhaseOf(std::uint64_t remainder) const {
  if (phases_ == up_) {
    return static_cast<std::uint32_t>(remainder);
  }
  return static_cast<std::uint32_t>((remainder * phases_ + up_ / 2) / up_);
}

void ShortResampler::Process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out) {
  history_.insert(history_.end(), in.begin(), in.end());
  // history_[0] is input sample base_ - (kHalf - 1) counted from the padded start.
  for (;;) {
    const std::uint64_t position = next_out_ * down_;
    const std::uint64_t whole = position / up_;    // the input sample at or before this output
    const std::uint64_t last = whole + kTaps - 1;  // in padded numbering, the newest it needs
    if (last + 1 > base_ + history_.size()) {
      break;
    }
    const std::int32_t* row = &filter_[static_cast<std::size_t>(PhaseOf(position % up_)) * kTaps];
    const std::int32_t* samples = &history_[whole - base_];
    std::int64_t sum = 0;
    for (int j = 0; j < kTaps; ++j) {
      sum += std::int64_t{row[j]} * samples[j];
    }
    // Rounded to the nearest step, halves up; clipped to 16 bits.
    const std::int64_t level =
        (sum + (std::int64_t{1} << (kCoefficientBits - 1))) >> kCoefficientBits;
    out.push_back(static_cast<std::int16_t>(std::clamp<std::int64_t>(level, -32768, 32767)));
    ++next_out_;
  }
  // What no later output needs.
  const std::uint64_t needed_from = next_out_ * down_ / up_;
  if (needed_from > base_) {
    history_.erase(history_.begin(),
                   history_.begin() + static_cast<std::ptrdiff_t>(needed_from - base_));
    base_ = needed_from;
  }
}

void ShortResampler::Drain(std::vector<std::int16_t>& out) {
  const std::vector<std::int16_t> silence(kTaps, 0);
  Process(silence, out);
}

}  // namespace host
