// The last moments of the run's sound at the host rate, as the inspector's oscilloscope, level
// meter and spectrum look at it: a ring of the newest samples, counted from power-on.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host::inspector {

// A level in dB below full scale (a 16-bit sample's 32768); silence reads kSilenceDb.
struct SoundLevel {
  double rms_db = 0;
  double peak_db = 0;
};
inline constexpr double kSilenceDb = -96.0;  // below what 16 bits can hold

// The span of sound that the oscilloscope and the level meter look at.
inline constexpr std::uint64_t kScopeSpanMs = 20;

class SoundWindow {
 public:
  // Keeps the newest `capacity` samples of a stream at rate_hz.
  SoundWindow(std::uint32_t rate_hz, std::size_t capacity);

  void Hear(std::span<const std::int16_t> samples);

  std::uint32_t rate_hz() const { return rate_hz_; }
  // The samples heard since power-on.
  std::uint64_t heard() const { return heard_; }
  // The out.size() samples that end before sample `end`, as floats of full scale 1; what the
  // ring no longer holds (or never had) reads as silence.
  void Copy(std::uint64_t end, std::span<float> out) const;
  // The level of the `count` samples before sample `end`.
  SoundLevel LevelOf(std::uint64_t end, std::size_t count) const;
  // The number of samples in a span of milliseconds at this rate.
  std::size_t SamplesIn(std::uint64_t span_ms) const;

 private:
  std::uint32_t rate_hz_;
  std::vector<std::int16_t> ring_;
  std::uint64_t heard_ = 0;
};

}  // namespace host::inspector
