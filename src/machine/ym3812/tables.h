// The YM3812's read-only tables, and the lookups this emulation makes of them.
//
// An operator's output leaves the chip through two ROMs. The first holds a quarter of a sine
// wave as an attenuation in log2 units, 256 to a halving: the envelope's attenuation is simply
// added to it. The second is a power of two: it turns the sum back into a linear level, a
// mantissa from the ROM shifted right by the sum's high bits. Both ROMs were read off the die
// ("OPLx decapsulated", Matthew Gambrell and Olli Niemitalo); each entry is the rounded value of
// the formula below, which is how this emulation makes them.
//
//   log-sine ROM, entry i of 256:  round(-log2(sin((i + 1/2) * pi / 512)) * 256)
//   exponent ROM, entry i of 256:  round(2^(i / 256) * 1024) - 1024
//
// (Every entry's unrounded value lies at least 0.0003 from a half, so any correctly rounded
// sine, log2 and power of two give these same integers, on every platform.)
//
// The envelope generator advances on the chip's sample counter: at a rate's every 2^shift
// samples it takes the next of eight steps, whose sizes follow the rate's low two bits. The
// patterns are those of the same decapsulation, as Nuked OPL3 (1.7.4) applies them.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

namespace machine::ym3812 {

// The four waveforms of the YM3812, over the ten bits of phase that the ROM sees.
inline constexpr int kWaveforms = 4;
inline constexpr int kPhaseSteps = 1 << 10;
inline constexpr std::uint16_t kPhaseMask = kPhaseSteps - 1;

// A waveform's entry: the attenuation in its low 13 bits, and the sign in its top bit (the
// entry is negative when the output is negated).
inline constexpr int kAttenuationMask = 0x1FFF;  // the exponent ROM's reach
inline constexpr int kAttenuations = kAttenuationMask + 1;
inline constexpr std::int16_t kNegative = INT16_MIN;
// The attenuation of the waveforms' silent parts (a level shifted right by 16: none).
inline constexpr std::int16_t kSilence = 0x1000;

struct WaveTables {
  // Waveform, then phase: sine, half sine, absolute sine, quarter ("pulse") sine.
  std::array<std::array<std::int16_t, kPhaseSteps>, kWaveforms> wave;
  // The level for each attenuation: the exponent ROM's entry for the low byte (read backwards,
  // with its implied top bit and the chip's one bit of gain) shifted right by the high bits.
  std::array<std::int16_t, kAttenuations> magnitude;
};

const WaveTables& Waves();

// An operator's output for its waveform entry and the envelope's attenuation in the ROMs'
// units (the envelope's 0.1875 dB steps are 8 of them): a level within +-4085; a negative
// level is the one's complement of its magnitude, as the chip's adder takes it.
inline std::int16_t OperatorLevel(const WaveTables& tables, std::int16_t entry, int attenuation) {
  int total = (entry & kAttenuationMask) + attenuation;
  total = total < kAttenuationMask ? total : kAttenuationMask;
  return static_cast<std::int16_t>(tables.magnitude[total] ^ (entry >> 15));
}

// The envelope's step at one sample for one rate (0..63, four times the register's rate plus
// the key scaling): steps come every 2^shift samples (where the counter's low bits under
// tick_mask are all zero), and the eighth-pattern is indexed by the counter's next three bits.
struct EnvelopeRate {
  std::uint16_t tick_mask;
  std::uint8_t shift;
  std::uint32_t steps;  // eight steps of 4 bits each, the first in the lowest bits

  constexpr int StepAt(std::uint16_t counter) const {
    if ((counter & tick_mask) != 0) {
      return 0;
    }
    return static_cast<int>(steps >> (((counter >> shift) & 7) * 4) & 0xF);
  }
};

inline constexpr int kEnvelopeRates = 64;

// The chip's envelope rates, from its step patterns.
constexpr std::array<EnvelopeRate, kEnvelopeRates> MakeEnvelopeRates() {
  // Rates 4..51 take single steps on some of the eight ticks, by the rate's low two bits; from
  // 52 on every tick takes a step, some of them double, and each four rates above doubles it.
  constexpr std::array<std::uint8_t, 4> kSingleStepTicks = {0b10101010, 0b10111010, 0b11101110,
                                                            0b11111110};
  constexpr std::array<std::uint8_t, 4> kDoubleStepTicks = {0b00000000, 0b00000011, 0b00110011,
                                                            0b00111111};
  constexpr int kEverySampleRate = 48;  // from here a tick comes at every sample
  constexpr int kMultipleStepRate = 52;
  std::array<EnvelopeRate, kEnvelopeRates> rates{};
  for (int rate = 4; rate < kEnvelopeRates; ++rate) {
    const int high = rate >> 2;
    const int low = rate & 3;
    EnvelopeRate& entry = rates[rate];
    for (int tick = 0; tick < 8; ++tick) {
      int step = kSingleStepTicks[low] >> tick & 1;
      if (rate >= kMultipleStepRate) {
        step = (1 + (kDoubleStepTicks[low] >> tick & 1)) << (high - kMultipleStepRate / 4);
      }
      entry.steps |= static_cast<std::uint32_t>(step) << (4 * tick);
    }
    if (rate < kEverySampleRate) {
      entry.shift = static_cast<std::uint8_t>(kEverySampleRate / 4 - high);
      entry.tick_mask = static_cast<std::uint16_t>((1 << entry.shift) - 1);
    }
  }
  return rates;
}
inline constexpr std::array<EnvelopeRate, kEnvelopeRates> kEnvelopeRateTable = MakeEnvelopeRates();

}  // namespace machine::ym3812
