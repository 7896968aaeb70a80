// An operator's envelope as its registers set it: the attack from silence to the peak at AR,
// the decay to the sustain level SL at DR, then (EGT 1) held at SL while the key is on or
// (EGT 0) falling on at RR, and from the key's release falling at RR. The times are those of
// the chip's manual: its tables give, for each rate 4 * R + the key's offset, the attack's
// time from 0 to 100 % and the time to fall the whole 96 dB; both halve every four steps.
#pragma once

#include <cstdint>
#include <optional>

#include "host/inspector/chip_fields.h"

namespace host::inspector {

inline constexpr double kEnvelopeRangeDb = 96.0;  // from the peak to silence

struct Envelope {
  int attack_rate = 0;  // 0-15 each, as written
  int decay_rate = 0;
  int sustain_db = 0;
  int release_rate = 0;
  bool sustain_held = false;  // EGT
  int rate_offset = 0;        // what the key adds to 4 * R: its key scale number, /4 unless KSR

  bool operator==(const Envelope&) const = default;

  // The attack's time from silence to the peak, in ms; nothing for AR 0, which never starts.
  std::optional<double> AttackMs() const;
  // The time a rate takes to fall the whole 96 dB, in ms; nothing for rate 0, which never falls.
  std::optional<double> FallMs(int rate) const;
  // The attenuation below the peak (0 to 96 dB) a time after the key went on, the key released
  // at released_ms (after the key went on) if it was.
  double AttenuationDb(double since_key_on_ms, std::optional<double> released_ms) const;
};

// The envelope of an operator of the register file (its voice's block and F-number give the
// key's offset).
Envelope EnvelopeOf(const RegisterFile& registers, int op);

}  // namespace host::inspector
