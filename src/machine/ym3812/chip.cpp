#include "machine/ym3812/chip.h"

#include <algorithm>

#include "machine/opl2.h"

namespace machine::ym3812 {
namespace {

// The noise of the rhythm section: a shift register stepped once a sample, which takes in
// these taps when the bit it shifts out is set. It starts from this value at power-on.
constexpr std::uint32_t kNoiseTaps = 0x800302;
constexpr std::uint32_t kNoiseAtPowerOn = 0x306600;

constexpr std::uint32_t NoiseStep(std::uint32_t noise) {
  return (noise & 1) != 0 ? (noise ^ kNoiseTaps) >> 1 : noise >> 1;
}

// The key scale ROM: the attenuation, in 0.75 dB steps, that the top four bits of an F-number
// give in block 8 (each lower block 8 steps less), before KSL picks its share.
constexpr std::array<int, 16> kKeyScaleSteps = {0,  32, 40, 45, 48, 51, 53, 55,
                                                56, 58, 59, 60, 61, 62, 63, 64};
// KSL 0, 1, 2, 3: how far the key scaling is shifted down (0, 3, 1.5, 6 dB an octave).
constexpr std::array<int, 4> kKeyScaleShift = {8, 1, 2, 0};

constexpr int kLargestRate = 60;
constexpr int kInstantAttackRate = 15;      // a rate's top bits: an attack that is done at once
constexpr int kTremoloSteps = 210;          // the triangle rises over 105 steps and falls over 105
constexpr std::uint16_t kTremoloTick = 63;  // the position moves after every 64th sample
constexpr std::uint16_t kVibratoTick = 1023;

std::int16_t Clip(std::int32_t level) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(level, INT16_MIN, INT16_MAX));
}

// The operator of a register's low five bits (the "+op" offsets 0x00-0x15), or -1.
int OperatorAt(std::uint8_t reg) {
  const int offset = reg & 0x1F;
  if (offset >= 0x16 || offset % 8 >= 6) {
    return -1;
  }
  return offset % 8 + 6 * (offset / 8);
}

}  // namespace

Chip::Chip() : waves_(Waves()), noise_(kNoiseAtPowerOn) {}

void Chip::Write(std::uint8_t reg, std::uint8_t value) {
  if (queue_.full()) {
    const QueuedWrite oldest = queue_.TakeOldestToMakeRoom();
    Land(oldest.reg, oldest.value);
  }
  queue_.Add(reg, value);
}

void Chip::Render(std::int16_t* mono, std::size_t count) {
  if (count == 0) {
    return;
  }
  if (!started_) {
    // The first sample leaves before the chip has made any.
    *mono++ = 0;
    --count;
    started_ = true;
  }
  while (count > 0) {
    const std::size_t now = std::min(count, kChunk);
    chunk_[0] = held_;
    Make(chunk_.data() + 1, now);
    std::copy_n(chunk_.begin(), now, mono);
    held_ = chunk_[now];
    mono += now;
    count -= now;
  }
}

void Chip::Make(std::int16_t* samples, std::size_t count) {
  while (count > 0) {
    std::size_t length = std::min<std::size_t>(count, kBlockSamples - (counter_ & kTremoloTick));
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, queue_.SamplesUntilDue()));
    // A new tremolo depth reaches the tremolo one sample late.
    if (tremolo_ != TremoloNow()) {
      length = 1;
    }
    std::array<std::int32_t, kBlockSamples> mix{};
    MakeBlock(mix.data(), static_cast<int>(length));
    for (std::size_t i = 0; i < length; ++i) {
      samples[i] = Clip(mix[i]);
    }

    const std::uint16_t last = static_cast<std::uint16_t>(counter_ + length - 1);
    if ((last & kTremoloTick) == kTremoloTick) {
      tremolo_position_ = (tremolo_position_ + 1) % kTremoloSteps;
    }
    tremolo_ = TremoloNow();
    counter_ = static_cast<std::uint16_t>(counter_ + length);
    if ((last & kVibratoTick) == kVibratoTick) {
      vibrato_position_ = (vibrato_position_ + 1) & 7;
      RefreshVibratoSteps();
    }
    queue_.Advance(length);
    while (queue_.Due()) {
      const QueuedWrite write = queue_.TakeOldest();
      Land(write.reg, write.value);
    }
    samples += length;
    count -= length;
  }
}

void Chip::MakeBlock(std::int32_t* mix, int length) {
  for (int voice = 0; voice < 6; ++voice) {
    MakeVoice<false>(voice, mix, length);
  }
  if (RhythmMode()) {
    MakeRhythm(mix, length);
  } else {
    for (int voice = 6; voice < kVoices; ++voice) {
      MakeVoice<true>(voice, mix, length);
    }
    for (int i = 0; i < length; ++i) {
      noise_ = NoiseStep(noise_);
    }
  }
}

int Chip::TremoloNow() const {
  const int height =
      tremolo_position_ < kTremoloSteps / 2 ? tremolo_position_ : kTremoloSteps - tremolo_position_;
  return height >> tremolo_shift_;
}

int Chip::EnvelopeSample(Operator& op, std::uint16_t counter) {
  const int attenuation = op.envelope + op.fixed_attenuation + (op.tremolo ? tremolo_ : 0);
  const int step = op.rate.StepAt(counter);
  switch (op.stage) {
    case Stage::Off:
      break;
    case Stage::Attack:
      if (op.envelope == 0) {
        op.stage = Stage::Decay;
        RefreshRate(op);
      } else {
        // The attack falls by a share of what is left: faster the louder it is already.
        const int next = op.envelope + ((~op.envelope * step) >> 3);
        op.envelope = static_cast<std::int16_t>(std::max(next, 0));
      }
      break;
    case Stage::Decay:
      if (op.envelope >= op.sustain_envelope) {
        op.stage = Stage::Sustain;
        RefreshRate(op);
      } else {
        op.envelope = static_cast<std::int16_t>(op.envelope + step);
      }
      break;
    case Stage::Sustain:
      if (op.sustain_held) {
        break;
      }
      [[fallthrough]];  // without EGT the tone falls on at the release rate
    case Stage::Release:
      if (op.envelope >= kEnvelopeSilent) {
        op.stage = Stage::Off;
        op.envelope = kEnvelopeSilent;
        RefreshRate(op);
      } else {
        op.envelope = static_cast<std::int16_t>(op.envelope + step);
      }
      break;
  }
  return attenuation;
}

std::int16_t Chip::Level(const Operator& op, int phase, int attenuation) const {
  return OperatorLevel(waves_, waves_.wave[op.waveform][phase & kPhaseMask], attenuation);
}

template <bool kCarrierLate>
void Chip::MakeVoice(int voice_index, std::int32_t* mix, int length) {
  const Voice& voice = voices_[voice_index];
  Operator& modulator = ModulatorOf(voice_index);
  Operator& carrier = CarrierOf(voice_index);
  for (int i = 0; i < length; ++i) {
    const auto counter = static_cast<std::uint16_t>(counter_ + i);
    const int feedback =
        voice.feedback != 0 ? (modulator.previous_out + modulator.out) >> (9 - voice.feedback) : 0;
    modulator.previous_out = modulator.out;
    modulator.phase += modulator.phase_step;
    const int modulator_attenuation = EnvelopeSample(modulator, counter);
    modulator.out =
        Level(modulator, static_cast<int>(modulator.phase >> 9) + feedback, modulator_attenuation);

    carrier.phase += carrier.phase_step;
    const int carrier_attenuation = EnvelopeSample(carrier, counter);
    const std::int16_t carrier_out =
        Level(carrier, static_cast<int>(carrier.phase >> 9) + (voice.additive ? 0 : modulator.out),
              carrier_attenuation);
    mix[i] += (voice.additive ? modulator.out : 0) + (kCarrierLate ? carrier.out : carrier_out);
    carrier.out = carrier_out;
  }
}

void Chip::MakeRhythm(std::int32_t* mix, int length) {
  const Voice& bass = voices_[6];
  Operator& bass_modulator = ModulatorOf(6);
  Operator& bass_carrier = CarrierOf(6);
  Operator& hi_hat = ModulatorOf(7);
  Operator& snare = CarrierOf(7);
  Operator& tom = ModulatorOf(8);
  Operator& cymbal = CarrierOf(8);
  // The hi-hat and the cymbal ring with a few bits of the hi-hat's and the cymbal's phases.
  const auto ring_bit = [](std::uint32_t hi_hat_phase, std::uint32_t cymbal_phase) {
    const std::uint32_t h = hi_hat_phase >> 9;
    const std::uint32_t c = cymbal_phase >> 9;
    return ((h & 0x08) | (((h >> 5) ^ h) & 0x04) | (((c >> 2) ^ c) & 0x08)) != 0 ? 1 : 0;
  };
  for (int i = 0; i < length; ++i) {
    const auto counter = static_cast<std::uint16_t>(counter_ + i);
    const int noise = static_cast<int>(noise_ & 1);

    const int feedback = bass.feedback != 0 ? (bass_modulator.previous_out + bass_modulator.out) >>
                                                  (9 - bass.feedback)
                                            : 0;
    bass_modulator.previous_out = bass_modulator.out;
    bass_modulator.phase += bass_modulator.phase_step;
    const int bass_modulator_attenuation = EnvelopeSample(bass_modulator, counter);
    hi_hat.previous_out = hi_hat.out;
    hi_hat.phase += hi_hat.phase_step;
    const int hi_hat_attenuation = EnvelopeSample(hi_hat, counter);
    tom.previous_out = tom.out;
    tom.phase += tom.phase_step;
    const int tom_attenuation = EnvelopeSample(tom, counter);

    bass_modulator.out =
        Level(bass_modulator, static_cast<int>(bass_modulator.phase >> 9) + feedback,
              bass_modulator_attenuation);
    // The hi-hat sees the cymbal's phase of the sample before.
    const int hi_hat_bit = ring_bit(hi_hat.phase, cymbal.phase);
    hi_hat.out =
        Level(hi_hat, hi_hat_bit << 9 | 0x34 << ((hi_hat_bit ^ noise) << 1), hi_hat_attenuation);
    tom.out = Level(tom, static_cast<int>(tom.phase >> 9), tom_attenuation);

    // Each drum is heard twice over; the second operators of the voices a sample late.
    mix[i] += 2 * (bass_carrier.out + hi_hat.out + snare.out + tom.out + cymbal.out);

    bass_carrier.phase += bass_carrier.phase_step;
    const int bass_carrier_attenuation = EnvelopeSample(bass_carrier, counter);
    snare.phase += snare.phase_step;
    const int snare_attenuation = EnvelopeSample(snare, counter);
    cymbal.phase += cymbal.phase_step;
    const int cymbal_attenuation = EnvelopeSample(cymbal, counter);

    bass_carrier.out =
        Level(bass_carrier,
              static_cast<int>(bass_carrier.phase >> 9) + (bass.additive ? 0 : bass_modulator.out),
              bass_carrier_attenuation);
    const int hi_hat_phase = static_cast<int>(hi_hat.phase >> 9);
    snare.out =
        Level(snare, (0x100 << ((hi_hat_phase >> 8) & 1)) ^ (noise << 8), snare_attenuation);
    cymbal.out =
        Level(cymbal, 0x100 | ring_bit(hi_hat.phase, cymbal.phase) << 9, cymbal_attenuation);
    noise_ = NoiseStep(noise_);
  }
}

void Chip::Land(std::uint8_t reg, std::uint8_t value) {
  const int voice = reg & 0x0F;
  switch (reg & 0xF0) {
    case 0x00:
      if (reg == opl2::kKeyboardSplit) {
        note_select_ = opl2::NoteSelect(value);
      }
      break;
    case 0x20:
    case 0x30:
      if (OperatorAt(reg) >= 0) {
        WriteFlags(operators_[OperatorAt(reg)], value);
      }
      break;
    case 0x40:
    case 0x50:
      if (OperatorAt(reg) >= 0) {
        WriteLevel(operators_[OperatorAt(reg)], value);
      }
      break;
    case 0x60:
    case 0x70:
      if (OperatorAt(reg) >= 0) {
        WriteAttackDecay(operators_[OperatorAt(reg)], value);
      }
      break;
    case 0x80:
    case 0x90:
      if (OperatorAt(reg) >= 0) {
        WriteSustainRelease(operators_[OperatorAt(reg)], value);
      }
      break;
    case 0xE0:
    case 0xF0:
      if (OperatorAt(reg) >= 0) {
        operators_[OperatorAt(reg)].waveform = static_cast<std::uint8_t>(opl2::Waveform(value));
      }
      break;
    case 0xA0:
      if (voice < kVoices) {
        WritePitch(voice, static_cast<std::uint16_t>((voices_[voice].fnum & 0x300) | value),
                   voices_[voice].block);
      }
      break;
    case 0xB0:
      if (reg == opl2::kRhythm) {
        WriteRhythm(value);
      } else if (voice < kVoices) {
        WritePitch(voice,
                   static_cast<std::uint16_t>((voices_[voice].fnum & 0xFF) | (value & 3) << 8),
                   static_cast<std::uint8_t>(opl2::Block(value)));
        if (opl2::KeyIsOn(value)) {
          KeyOn(ModulatorOf(voice), kVoiceKey);
          KeyOn(CarrierOf(voice), kVoiceKey);
        } else {
          KeyOff(ModulatorOf(voice), kVoiceKey);
          KeyOff(CarrierOf(voice), kVoiceKey);
        }
      }
      break;
    case 0xC0:
      if (voice < kVoices) {
        voices_[voice].feedback = static_cast<std::uint8_t>(opl2::Feedback(value));
        voices_[voice].additive = opl2::Additive(value);
      }
      break;
    default:
      break;
  }
}

void Chip::WriteFlags(Operator& op, std::uint8_t value) {
  op.tremolo = opl2::Tremolo(value);
  op.vibrato = opl2::Vibrato(value);
  op.sustain_held = opl2::SustainHeld(value);
  op.rate_scaled = opl2::KeyScaleRate(value);
  op.multiple_x2 = static_cast<std::uint8_t>(opl2::kMultipleTimesTwo[opl2::Multiple(value)]);
  const int index = static_cast<int>(&op - operators_.data());
  const Voice& voice = voices_[index % 3 + 3 * (index / 6)];
  RefreshPitchTerms(op, voice);
  RefreshPhaseStep(op, voice);
}

void Chip::WriteLevel(Operator& op, std::uint8_t value) {
  op.key_scale_level = static_cast<std::uint8_t>(opl2::KeyScaleLevel(value));
  op.total_level = static_cast<std::uint8_t>(opl2::TotalLevel(value));
  const int index = static_cast<int>(&op - operators_.data());
  RefreshPitchTerms(op, voices_[index % 3 + 3 * (index / 6)]);
}

void Chip::WriteAttackDecay(Operator& op, std::uint8_t value) {
  op.attack_rate = static_cast<std::uint8_t>(opl2::AttackRate(value));
  op.decay_rate = static_cast<std::uint8_t>(opl2::DecayRate(value));
  RefreshRate(op);
}

void Chip::WriteSustainRelease(Operator& op, std::uint8_t value) {
  const int level = opl2::SustainLevel(value);
  // SL 15 lies a step further down than its number (93 dB, not 45).
  op.sustain_envelope = static_cast<std::int16_t>((level == 15 ? 0x1F : level) << 4);
  op.release_rate = static_cast<std::uint8_t>(opl2::ReleaseRate(value));
  RefreshRate(op);
}

void Chip::WritePitch(int voice_index, std::uint16_t fnum, std::uint8_t block) {
  Voice& voice = voices_[voice_index];
  voice.fnum = fnum;
  voice.block = block;
  // The rates rise by the block and one F-number bit: SEL picks which.
  voice.key_scale_rate =
      static_cast<std::uint8_t>(block << 1 | (fnum >> (note_select_ ? 8 : 9) & 1));
  for (Operator* op : {&ModulatorOf(voice_index), &CarrierOf(voice_index)}) {
    RefreshPitchTerms(*op, voice);
    RefreshPhaseStep(*op, voice);
  }
}

void Chip::WriteRhythm(std::uint8_t value) {
  tremolo_shift_ = opl2::DeepTremolo(value) ? 2 : 4;
  vibrato_shift_ = opl2::DeepVibrato(value) ? 0 : 1;
  RefreshVibratoSteps();
  rhythm_ = value & 0x3F;
  if (RhythmMode()) {
    const auto drum = [this, value](Operator& op, opl2::Drum which) {
      if (opl2::DrumKeyOn(value, which)) {
        KeyOn(op, kDrumKey);
      } else {
        KeyOff(op, kDrumKey);
      }
    };
    drum(ModulatorOf(7), opl2::Drum::HiHat);
    drum(CarrierOf(8), opl2::Drum::Cymbal);
    drum(ModulatorOf(8), opl2::Drum::TomTom);
    drum(CarrierOf(7), opl2::Drum::SnareDrum);
    drum(ModulatorOf(6), opl2::Drum::BassDrum);
    drum(CarrierOf(6), opl2::Drum::BassDrum);
  } else {
    for (int voice = 6; voice < kVoices; ++voice) {
      KeyOff(ModulatorOf(voice), kDrumKey);
      KeyOff(CarrierOf(voice), kDrumKey);
    }
  }
}

void Chip::KeyOn(Operator& op, std::uint8_t key) {
  if (op.keys == 0) {
    op.stage = Stage::Attack;
    RefreshRate(op);
    if (op.rate_index >> 2 == kInstantAttackRate) {
      op.stage = Stage::Decay;
      RefreshRate(op);
      op.envelope = 0;
    }
    op.phase = 0;
  }
  op.keys |= key;
}

void Chip::KeyOff(Operator& op, std::uint8_t key) {
  if (op.keys != 0) {
    op.keys &= static_cast<std::uint8_t>(~key);
    if (op.keys == 0) {
      op.stage = Stage::Release;
      RefreshRate(op);
    }
  }
}

void Chip::RefreshRate(Operator& op) {
  int reg_rate = op.release_rate;
  if (op.stage == Stage::Off || op.stage == Stage::Attack) {
    reg_rate = op.attack_rate;
  } else if (op.stage == Stage::Decay) {
    reg_rate = op.decay_rate;
  }
  const int rate = reg_rate == 0 ? 0 : std::min(reg_rate * 4 + op.rate_boost, kLargestRate);
  op.rate_index = static_cast<std::uint8_t>(rate);
  op.rate = kEnvelopeRateTable[rate];
}

void Chip::RefreshPitchTerms(Operator& op, const Voice& voice) {
  const int key_scale = std::max(kKeyScaleSteps[voice.fnum >> 6] * 4 - ((8 - voice.block) << 5), 0);
  op.fixed_attenuation = static_cast<std::int16_t>(
      (op.total_level << 2) + (key_scale >> kKeyScaleShift[op.key_scale_level]));
  op.rate_boost =
      static_cast<std::uint8_t>(op.rate_scaled ? voice.key_scale_rate : voice.key_scale_rate >> 2);
  RefreshRate(op);
}

void Chip::RefreshPhaseStep(Operator& op, const Voice& voice) {
  int fnum = voice.fnum;
  if (op.vibrato) {
    // The vibrato swings by the F-number's top three bits: a triangle of eight positions, the
    // quarter points at half the swing.
    int swing = (fnum >> 7) & 7;
    if ((vibrato_position_ & 3) == 0) {
      swing = 0;
    } else if ((vibrato_position_ & 1) != 0) {
      swing >>= 1;
    }
    swing >>= vibrato_shift_;
    fnum += (vibrato_position_ & 4) != 0 ? -swing : swing;
  }
  const std::uint32_t base = (static_cast<std::uint32_t>(fnum) << voice.block) >> 1;
  op.phase_step = (base * op.multiple_x2) >> 1;
}

void Chip::RefreshVibratoSteps() {
  for (int voice = 0; voice < kVoices; ++voice) {
    for (Operator* op : {&ModulatorOf(voice), &CarrierOf(voice)}) {
      if (op->vibrato) {
        RefreshPhaseStep(*op, voices_[voice]);
      }
    }
  }
}

}  // namespace machine::ym3812
