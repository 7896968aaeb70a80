#include "host/inspector/envelope.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "machine/opl2.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

namespace {

constexpr int kHighestRate = 63;
// The manual's times at rates 4 to 7, in ms; each four rates on take half as long.
constexpr std::array<double, 4> kAttackMs = {2826.24, 2252.80, 1884.16, 1597.44};
constexpr std::array<double, 4> kFallMs = {39280.64, 31416.32, 26173.44, 22446.08};
constexpr int kInstantAttackRate = 60;  // from here on the attack takes no time
constexpr int kFastestFallRate = 60;    // and the fall takes no less than at 60

// The rate the chip runs at: 4 * R plus the key's offset, at most 63.
int EffectiveRate(int rate, int offset) {
  return std::min(kHighestRate, 4 * rate + offset);
}

double FromTable(const std::array<double, 4>& table, int rate) {
  return table[rate % 4] / std::exp2(rate / 4 - 1);
}

}  // namespace

std::optional<double> Envelope::AttackMs() const {
  if (attack_rate == 0) {
    return std::nullopt;
  }
  const int rate = EffectiveRate(attack_rate, rate_offset);
  return rate >= kInstantAttackRate ? 0.0 : FromTable(kAttackMs, rate);
}

std::optional<double> Envelope::FallMs(int r) const {
  if (r == 0) {
    return std::nullopt;
  }
  return FromTable(kFallMs, std::min(EffectiveRate(r, rate_offset), kFastestFallRate));
}

double Envelope::AttenuationDb(double since_key_on_ms, std::optional<double> released_ms) const {
  // Before the release: attack, decay, sustain.
  const auto keyed = [&](double t) {
    const auto attack = AttackMs();
    if (!attack) {
      return kEnvelopeRangeDb;
    }
    if (t < *attack) {
      // The amplitude rises evenly from silence to the peak over the attack.
      return std::min(kEnvelopeRangeDb, -20.0 * std::log10(std::max(t, 0.0) / *attack));
    }
    const auto decay = FallMs(decay_rate);
    if (!decay) {
      return 0.0;
    }
    const double decayed_ms = t - *attack;
    const double sustain_reached_ms = sustain_db * *decay / kEnvelopeRangeDb;
    if (decayed_ms <= sustain_reached_ms) {
      return decayed_ms * kEnvelopeRangeDb / *decay;
    }
    const auto release = FallMs(release_rate);
    if (sustain_held || !release) {
      return static_cast<double>(sustain_db);
    }
    return std::min(kEnvelopeRangeDb,
                    sustain_db + (decayed_ms - sustain_reached_ms) * kEnvelopeRangeDb / *release);
  };
  if (!released_ms || since_key_on_ms <= *released_ms) {
    return keyed(since_key_on_ms);
  }
  const double at_release = keyed(*released_ms);
  const auto release = FallMs(release_rate);
  if (!release) {
    return at_release;
  }
  return std::min(kEnvelopeRangeDb,
                  at_release + (since_key_on_ms - *released_ms) * kEnvelopeRangeDb / *release);
}

Envelope EnvelopeOf(const RegisterFile& registers, int op) {
  const OperatorFields o = DecodeOperator(registers, op);
  const VoiceFields v = DecodeVoice(registers, o.voice);
  // The key scale number: the block and one bit of the F-number (bit 8 with SEL, else bit 9).
  const int fnum_bit = opl2::NoteSelect(registers[opl2::kKeyboardSplit]) ? 8 : 9;
  const int key_scale = v.block * 2 + ((v.fnum >> fnum_bit) & 1);
  return {o.attack_rate,  o.decay_rate,   o.sustain_db,
          o.release_rate, o.sustain_held, o.key_scale_rate ? key_scale : key_scale / 4};
}

}  // namespace host::inspector
