// A streaming resampler with a short filter, for the sound a person hears while the PC runs: a
// windowed sinc of kTaps input samples, so that each output sample waits for only half of them
// (0.64 ms at the chip's rate) instead of the blocks a transform-based filter gathers. Exact:
// integer coefficients whose every phase sums to one, integer sums, the same output every run
// on every build. The filter is a table of kPhases phases, each output the blend of the two
// phases around its place: a table small enough to stay in a core's cache beside the chip's
// emulation, where a row for each phase of a rate's ratio would be fetched from memory an
// output at a time. Below 20 kHz it keeps close to the recordings' libsoxr stream; above, it
// rolls off sooner (the price of a short filter), where no one hears it (docs/performance.md
// has how close).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace host {

class ShortResampler {
 public:
  ShortResampler(std::uint32_t in_rate, std::uint32_t out_rate);

  // The output that the input so far completes, appended to out.
  void Process(std::span<const std::int16_t> in, std::vector<std::int16_t>& out);
  // The rest of the output, as if silence followed the input.
  void Drain(std::vector<std::int16_t>& out);

  // Taps of the filter, an even number: the delay is half of them, in input samples.
  static constexpr int kTaps = 64;
  // Phases of the filter's table, a power of two.
  static constexpr int kPhases = 256;

 private:
  std::uint64_t up_;  // output samples per `down_` input samples, the rates' ratio reduced
  std::uint64_t down_;
  // An output's place between two input samples, remainder_ / up_, as a number of 1 / 2^16 of
  // a phase: remainder_ * to_phase_ >> 32.
  std::uint64_t to_phase_;
  // kPhases + 1 rows of kTaps coefficients, each held as high * kLowSteps + low with low in
  // 0 .. kLowSteps - 1, both 16-bit: a row's sum is two sums of 16-bit products in 32 bits,
  // which every vector unit makes at once (and the same as the sum of the whole coefficients).
  // A row is its kTaps high parts, then its kTaps low parts.
  std::vector<std::int16_t> rows_;
  std::vector<std::int16_t> history_;  // input from sample base_ on
  std::uint64_t base_ = 0;
  // The next output sample's place in the input: whole_ + remainder_ / up_ samples.
  std::uint64_t whole_ = 0;
  std::uint64_t remainder_ = 0;
};

}  // namespace host
