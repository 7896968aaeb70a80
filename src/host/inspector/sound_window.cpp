#include "host/inspector/sound_window.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace host::inspector {
namespace {

constexpr float kFullScale = 32768.0f;

double Decibels(double amplitude) {
  return amplitude > 0 ? std::max(kSilenceDb, 20.0 * std::log10(amplitude)) : kSilenceDb;
}

}  // namespace

SoundWindow::SoundWindow(std::uint32_t rate_hz, std::size_t capacity)
    : rate_hz_(rate_hz), ring_(capacity) {}

void SoundWindow::Hear(std::span<const std::int16_t> samples) {
  // Only the newest capacity samples can stay.
  if (samples.size() > ring_.size()) {
    heard_ += samples.size() - ring_.size();
    samples = samples.last(ring_.size());
  }
  std::size_t at = heard_ % ring_.size();
  while (!samples.empty()) {
    const std::size_t run = std::min(samples.size(), ring_.size() - at);
    std::copy_n(samples.begin(), run, ring_.begin() + static_cast<std::ptrdiff_t>(at));
    samples = samples.subspan(run);
    heard_ += run;
    at = 0;
  }
}

void SoundWindow::Copy(std::uint64_t end, std::span<float> out) const {
  const std::uint64_t oldest = heard_ > ring_.size() ? heard_ - ring_.size() : 0;
  const std::uint64_t first = end - std::min<std::uint64_t>(end, out.size());
  std::size_t i = out.size() - (end - first);
  std::fill(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(i), 0.0f);
  for (std::uint64_t n = first; n < end; ++n, ++i) {
    out[i] = n >= oldest && n < heard_ ? ring_[n % ring_.size()] / kFullScale : 0.0f;
  }
}

SoundLevel SoundWindow::LevelOf(std::uint64_t end, std::size_t count) const {
  std::vector<float> samples(count);
  Copy(end, samples);
  double energy = 0;
  float peak = 0;
  for (const float sample : samples) {
    energy += double{sample} * sample;
    peak = std::max(peak, std::abs(sample));
  }
  const double rms = count > 0 ? std::sqrt(energy / static_cast<double>(count)) : 0;
  return {Decibels(rms), Decibels(peak)};
}

std::size_t SoundWindow::SamplesIn(std::uint64_t span_ms) const {
  return static_cast<std::size_t>(std::uint64_t{rate_hz_} * span_ms / 1000);
}

}  // namespace host::inspector
