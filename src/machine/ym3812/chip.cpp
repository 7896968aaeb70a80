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

// Many steps at once. The register's steps are linear (a step of a XOR b is the XOR of their
// steps), and through k steps (k up to 8) the bits above the low k only shift down, for no tap
// is taken in until one of them is shifted out: so k steps are the high bits shifted down by k,
// XORed with what k steps make of the low k bits alone.
class NoiseLeap {
 public:
  constexpr NoiseLeap() {
    for (int steps = 1; steps <= kMostSteps; ++steps) {
      for (std::uint32_t low = 0; low < 1u << steps; ++low) {
        std::uint32_t noise = low;
        for (int i = 0; i < steps; ++i) {
          noise = NoiseStep(noise);
        }
        of_low_bits_[(1u << steps) + low] = noise;
      }
    }
  }
  constexpr std::uint32_t After(std::uint32_t noise, int steps) const {
    for (; steps >= kMostSteps; steps -= kMostSteps) {
      noise = Leap(noise, kMostSteps);
    }
    return steps > 0 ? Leap(noise, steps) : noise;
  }

 private:
  static constexpr int kMostSteps = 8;
  constexpr std::uint32_t Leap(std::uint32_t noise, int steps) const {
    const std::uint32_t low = noise & ((1u << steps) - 1);
    return noise >> steps ^ of_low_bits_[(1u << steps) + low];
  }
  // For k steps, from entry 2^k: what they make of each value of the low k bits.
  std::array<std::uint32_t, 2 << kMostSteps> of_low_bits_{};
};
constexpr NoiseLeap kNoiseLeap;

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
constexpr int kFeedbackShift = 9;  // FB 1..7 feed back the last two outputs shifted by 9 - FB
constexpr int kPhaseFraction = 9;  // the phase's bits below the waveform's ten
constexpr std::uint16_t kAllVoices = 0x1FF;
constexpr std::uint16_t kRhythmVoices = 0x1C0;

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

// The envelope's rate in a stage: the stage's register rate, raised by the pitch's boost. (Out of
// line, as are the keys: they come with writes and the envelope's turns, not every sample.)
[[gnu::noinline]] void SetStage(Envelope& envelope, const Operator& op, Stage stage) {
  envelope.stage = stage;
  int reg_rate = op.release_rate;
  if (stage == Stage::Off || stage == Stage::Attack) {
    reg_rate = op.attack_rate;
  } else if (stage == Stage::Decay) {
    reg_rate = op.decay_rate;
  }
  const int rate = reg_rate == 0 ? 0 : std::min(reg_rate * 4 + op.rate_boost, kLargestRate);
  envelope.rate_index = static_cast<std::uint8_t>(rate);
  envelope.rate = kEnvelopeRateTable[rate];
}

// An envelope through a block of samples: for each sample the attenuation it gives (with what
// the registers and the tremolo add, in the ROMs' units), then its step to the next sample.
class EnvelopeBlock {
 public:
  EnvelopeBlock(Envelope& envelope, const Operator& op, std::uint16_t counter, int added,
                int* attenuation)
      : envelope_(envelope),
        op_(op),
        counter_(counter),
        added_(added),
        attenuation_(attenuation),
        level_(envelope.level) {}
  EnvelopeBlock(const EnvelopeBlock&) = delete;
  EnvelopeBlock& operator=(const EnvelopeBlock&) = delete;
  ~EnvelopeBlock() { envelope_.level = static_cast<std::int16_t>(level_); }

  // Out of line: each operator's block calls it once.
  [[gnu::noinline]] void Run(int length) {
    int i = 0;
    while (i < length) {
      switch (envelope_.stage) {
        case Stage::Off:
          Hold(i, length);
          return;
        case Stage::Attack:
          i = Attack(i, length);
          break;
        case Stage::Decay:
          i = Fall(i, length, op_.sustain_level, Stage::Sustain);
          break;
        case Stage::Sustain:
          if (op_.sustain_held) {
            Hold(i, length);
            return;
          }
          // Without EGT the tone falls on at the release rate.
          i = Fall(i, length, kEnvelopeSilent, Stage::Off);
          break;
        case Stage::Release:
          i = Fall(i, length, kEnvelopeSilent, Stage::Off);
          break;
      }
    }
  }

 private:
  int At() const { return (level_ + added_) << 3; }
  int StepAt(int i) const {
    return envelope_.rate.StepAt(static_cast<std::uint16_t>(counter_ + i));
  }
  void Hold(int from, int to) { std::fill(attenuation_ + from, attenuation_ + to, At()); }

  // Samples from `i`, until the end or the attack's end; gives where it stopped.
  int Attack(int i, int length) {
    for (; i < length; ++i) {
      attenuation_[i] = At();
      if (level_ == 0) {
        SetStage(envelope_, op_, Stage::Decay);
        return i + 1;
      }
      // The attack falls by a share of what is left: faster the louder it is already.
      level_ = std::max(level_ + ((~level_ * StepAt(i)) >> 3), 0);
    }
    return i;
  }

  // Samples from `i` of a stage that rises to `end`, where `next` begins.
  int Fall(int i, int length, int end, Stage next) {
    const std::uint16_t tick_mask = envelope_.rate.tick_mask;
    while (i < length) {
      attenuation_[i] = At();
      if (level_ >= end) {
        SetStage(envelope_, op_, next);
        if (next == Stage::Off) {
          level_ = kEnvelopeSilent;
        }
        return i + 1;
      }
      // The level moves only where the rate ticks: until then the samples repeat this one.
      const int tick = i + ((-(counter_ + i)) & tick_mask);
      if (tick >= length) {
        Hold(i + 1, length);
        return length;
      }
      Hold(i + 1, tick + 1);
      level_ += StepAt(tick);
      i = tick + 1;
    }
    return i;
  }

  Envelope& envelope_;
  const Operator& op_;
  const std::uint16_t counter_;
  const int added_;
  int* const attenuation_;
  int level_;
};

[[gnu::noinline]] void KeyOn(Operator& op, std::uint8_t key) {
  if (op.keys == 0) {
    SetStage(op.envelope, op, Stage::Attack);
    if (op.envelope.rate_index >> 2 == kInstantAttackRate) {
      SetStage(op.envelope, op, Stage::Decay);
      op.envelope.level = 0;
    }
    op.phase = 0;
  }
  op.keys |= key;
}

[[gnu::noinline]] void KeyOff(Operator& op, std::uint8_t key) {
  if (op.keys != 0) {
    op.keys &= static_cast<std::uint8_t>(~key);
    if (op.keys == 0) {
      SetStage(op.envelope, op, Stage::Release);
    }
  }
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
    if (to_look_at_ != 0) {
      FindQuietVoices();
    }
    std::size_t length = std::min<std::size_t>(count, kBlockSamples - (counter_ & kTremoloTick));
    length = static_cast<std::size_t>(std::min<std::uint64_t>(length, queue_.SamplesUntilDue()));
    // A new tremolo depth reaches the tremolo one sample late.
    if (tremolo_ != TremoloNow()) {
      length = 1;
    }
    const int block = static_cast<int>(length);
    std::array<std::int32_t, kBlockSamples> mix;
    std::fill_n(mix.begin(), block, quiet_level_);
    const bool rhythm = RhythmMode();
    for (std::uint16_t running = static_cast<std::uint16_t>(~quiet_ & (rhythm ? 0x3F : kAllVoices));
         running != 0; running &= static_cast<std::uint16_t>(running - 1)) {
      const int voice = __builtin_ctz(running);
      MakeVoiceOf(voice, mix.data(), block);
    }
    if (rhythm) {
      MakeRhythm(mix.data(), block);
    } else {
      noise_ = kNoiseLeap.After(noise_, block);
    }
    // A quiet voice's phases still move where its waveforms keep it silent.
    for (std::uint16_t drifting = drifting_; drifting != 0;
         drifting &= static_cast<std::uint16_t>(drifting - 1)) {
      const int voice = __builtin_ctz(drifting);
      for (Operator* op : {&ModulatorOf(voice), &CarrierOf(voice)}) {
        op->phase += op->phase_step * static_cast<std::uint32_t>(block);
      }
    }
    for (int i = 0; i < block; ++i) {
      samples[i] = Clip(mix[i]);
    }
    Advance(block);
    samples += length;
    count -= length;
  }
}

void Chip::Advance(int length) {
  const auto last = static_cast<std::uint16_t>(counter_ + length - 1);
  if ((last & kTremoloTick) == kTremoloTick) {
    tremolo_position_ = (tremolo_position_ + 1) % kTremoloSteps;
  }
  tremolo_ = TremoloNow();
  counter_ = static_cast<std::uint16_t>(counter_ + length);
  if ((last & kVibratoTick) == kVibratoTick) {
    vibrato_position_ = (vibrato_position_ + 1) & 7;
    RefreshVibratoSteps();
  }
  queue_.Advance(static_cast<std::uint64_t>(length));
  while (queue_.Due()) {
    const QueuedWrite write = queue_.TakeOldest();
    Land(write.reg, write.value);
  }
}

int Chip::TremoloNow() const {
  const int height =
      tremolo_position_ < kTremoloSteps / 2 ? tremolo_position_ : kTremoloSteps - tremolo_position_;
  return height >> tremolo_shift_;
}

int Chip::AddedAttenuation(const Operator& op) const {
  return op.fixed_attenuation + (op.tremolo ? tremolo_ : 0);
}

// An operator whose envelope is off gives only the sign of its waveform: the silent level's
// magnitude is 0 (its attenuation shifts every bit out), its one's complement -1.
template <bool kSilent>
inline int OperatorOut(const WaveTables& waves, std::int16_t entry, int attenuation) {
  if constexpr (kSilent) {
    return entry >> 15;
  } else {
    return OperatorLevel(waves, entry, attenuation);
  }
}

template <bool kSilent>
void Chip::MakeVoice(int voice_index, bool carrier_late, std::int32_t* mix, int length) {
  const Voice& voice = voices_[voice_index];
  Operator& modulator = ModulatorOf(voice_index);
  Operator& carrier = CarrierOf(voice_index);
  std::array<int, kBlockSamples> modulator_attenuation;
  std::array<int, kBlockSamples> carrier_attenuation;
  if constexpr (!kSilent) {
    EnvelopeBlock(modulator.envelope, modulator, counter_, AddedAttenuation(modulator),
                  modulator_attenuation.data())
        .Run(length);
  }
  if constexpr (!kSilent) {
    EnvelopeBlock(carrier.envelope, carrier, counter_, AddedAttenuation(carrier),
                  carrier_attenuation.data())
        .Run(length);
  }

  // The modulator, fed back its last two outputs, and the carrier, modulated by it (FM) or
  // beside it (additive).
  const std::int16_t* modulator_wave = waves_.wave[modulator.waveform].data();
  const std::int16_t* carrier_wave = waves_.wave[carrier.waveform].data();
  std::uint32_t modulator_phase = modulator.phase;
  std::uint32_t carrier_phase = carrier.phase;
  const std::uint32_t modulator_step = modulator.phase_step;
  const std::uint32_t carrier_step = carrier.phase_step;
  int modulator_out = modulator.out;
  int previous_out = modulator.previous_out;
  int carrier_out = carrier.out;
  const int feedback_shift = kFeedbackShift - voice.feedback;
  const int feedback_mask = voice.feedback != 0 ? -1 : 0;
  const int modulates = voice.additive ? 0 : -1;
  const int heard = voice.additive ? -1 : 0;
  for (int i = 0; i < length; ++i) {
    const int feedback = ((previous_out + modulator_out) >> feedback_shift) & feedback_mask;
    previous_out = modulator_out;
    modulator_phase += modulator_step;
    const int modulator_at = static_cast<int>(modulator_phase >> kPhaseFraction) + feedback;
    modulator_out = OperatorOut<kSilent>(waves_, modulator_wave[modulator_at & kPhaseMask],
                                         modulator_attenuation[i]);
    carrier_phase += carrier_step;
    const int carrier_at =
        static_cast<int>(carrier_phase >> kPhaseFraction) + (modulator_out & modulates);
    const int new_carrier_out =
        OperatorOut<kSilent>(waves_, carrier_wave[carrier_at & kPhaseMask], carrier_attenuation[i]);
    mix[i] += (modulator_out & heard) + (carrier_late ? carrier_out : new_carrier_out);
    carrier_out = new_carrier_out;
  }
  modulator.phase = modulator_phase;
  modulator.out = static_cast<std::int16_t>(modulator_out);
  modulator.previous_out = static_cast<std::int16_t>(previous_out);
  carrier.phase = carrier_phase;
  carrier.out = static_cast<std::int16_t>(carrier_out);
  if (!kSilent && modulator.envelope.stage == Stage::Off && carrier.envelope.stage == Stage::Off) {
    to_look_at_ |= static_cast<std::uint16_t>(1 << voice_index);
  }
}

void Chip::MakeVoiceOf(int voice, std::int32_t* mix, int length) {
  // The carriers of voices 6 to 8 reach the output a sample late.
  const bool carrier_late = voice >= 6;
  if (ModulatorOf(voice).envelope.stage == Stage::Off &&
      CarrierOf(voice).envelope.stage == Stage::Off) {
    MakeVoice<true>(voice, carrier_late, mix, length);
  } else {
    MakeVoice<false>(voice, carrier_late, mix, length);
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
  Operator* const drums[] = {&bass_modulator, &bass_carrier, &hi_hat, &snare, &tom, &cymbal};
  std::array<std::array<int, kBlockSamples>, 6> attenuation;
  for (int drum = 0; drum < 6; ++drum) {
    EnvelopeBlock(drums[drum]->envelope, *drums[drum], counter_, AddedAttenuation(*drums[drum]),
                  attenuation[drum].data())
        .Run(length);
  }
  // The hi-hat and the cymbal ring with a few bits of the hi-hat's and the cymbal's phases.
  const auto ring_bit = [](int h, int c) {
    return ((h & 0x08) | (((h >> 5) ^ h) & 0x04) | (((c >> 2) ^ c) & 0x08)) != 0 ? 1 : 0;
  };
  const int feedback_shift = kFeedbackShift - bass.feedback;
  const int feedback_mask = bass.feedback != 0 ? -1 : 0;
  const int modulates = bass.additive ? 0 : -1;
  // The six operators' phases and outputs, held here through the block.
  struct Drum {
    explicit Drum(Operator& op, const WaveTables& waves)
        : phase(op.phase),
          step(op.phase_step),
          out(op.out),
          previous_out(op.previous_out),
          wave(waves.wave[op.waveform].data()) {}
    void Keep(Operator& op) const {
      op.phase = phase;
      op.out = static_cast<std::int16_t>(out);
      op.previous_out = static_cast<std::int16_t>(previous_out);
    }
    int Phase() const { return static_cast<int>(phase >> kPhaseFraction); }
    std::uint32_t phase;
    const std::uint32_t step;
    int out;
    int previous_out;
    const std::int16_t* wave;
  };
  Drum bd1(bass_modulator, waves_);
  Drum bd2(bass_carrier, waves_);
  Drum hh(hi_hat, waves_);
  Drum sd(snare, waves_);
  Drum tt(tom, waves_);
  Drum tc(cymbal, waves_);
  std::uint32_t noise_register = noise_;
  const auto level = [this](const Drum& drum, int phase, int at) {
    return static_cast<int>(OperatorLevel(waves_, drum.wave[phase & kPhaseMask], at));
  };
  for (int i = 0; i < length; ++i) {
    const int noise = static_cast<int>(noise_register & 1);
    const int feedback = ((bd1.previous_out + bd1.out) >> feedback_shift) & feedback_mask;
    // The hi-hat and the tom-tom are their voices' modulators: they keep their last two
    // outputs for the feedback of their voices once rhythm mode ends.
    bd1.previous_out = bd1.out;
    hh.previous_out = hh.out;
    tt.previous_out = tt.out;
    bd1.phase += bd1.step;
    hh.phase += hh.step;
    tt.phase += tt.step;
    bd1.out = level(bd1, bd1.Phase() + feedback, attenuation[0][i]);
    // The hi-hat sees the cymbal's phase of the sample before.
    const int hi_hat_bit = ring_bit(hh.Phase(), tc.Phase());
    hh.out = level(hh, hi_hat_bit << 9 | 0x34 << ((hi_hat_bit ^ noise) << 1), attenuation[2][i]);
    tt.out = level(tt, tt.Phase(), attenuation[4][i]);

    // Each drum is heard twice over; the second operators of the voices a sample late.
    mix[i] += 2 * (bd2.out + hh.out + sd.out + tt.out + tc.out);

    bd2.phase += bd2.step;
    sd.phase += sd.step;
    tc.phase += tc.step;
    bd2.out = level(bd2, bd2.Phase() + (bd1.out & modulates), attenuation[1][i]);
    sd.out = level(sd, (0x100 << ((hh.Phase() >> 8) & 1)) ^ (noise << 8), attenuation[3][i]);
    tc.out = level(tc, 0x100 | ring_bit(hh.Phase(), tc.Phase()) << 9, attenuation[5][i]);
    noise_register = NoiseStep(noise_register);
  }
  bd1.Keep(bass_modulator);
  bd2.Keep(bass_carrier);
  hh.Keep(hi_hat);
  sd.Keep(snare);
  tt.Keep(tom);
  tc.Keep(cymbal);
  noise_ = noise_register;
}

bool Chip::PhaseMoves(const Operator& op, const Voice& voice) {
  return op.phase_step != 0 || (op.vibrato && ((voice.fnum >> 7) & 7) != 0);
}

Chip::Quietness Chip::QuietnessOf(int voice_index) const {
  const Voice& voice = voices_[voice_index];
  const Operator& modulator = ModulatorOf(voice_index);
  const Operator& carrier = CarrierOf(voice_index);
  for (const Operator* op : {&modulator, &carrier}) {
    // An envelope off stays so until a key-on; its level is silent, and through the exponent
    // ROM the operator's output is then its sign alone, whatever the tremolo adds. Where its
    // phase moves, only a waveform with no negative half (1, 2, 3) keeps the output still.
    if (op->envelope.stage != Stage::Off || (PhaseMoves(*op, voice) && op->waveform == 0)) {
      return Quietness::kRunning;
    }
  }
  // The outputs repeat themselves: the next sample's equal the last two.
  const auto level = [this](const Operator& op, int phase) {
    return OperatorLevel(waves_, waves_.wave[op.waveform][phase & kPhaseMask],
                         (op.envelope.level + op.fixed_attenuation) << 3);
  };
  const int feedback = voice.feedback != 0 ? (modulator.previous_out + modulator.out) >>
                                                 (kFeedbackShift - voice.feedback)
                                           : 0;
  const int modulator_phase = static_cast<int>(modulator.phase >> kPhaseFraction);
  const int carrier_phase = static_cast<int>(carrier.phase >> kPhaseFraction);
  const bool repeats =
      modulator.previous_out == modulator.out &&
      level(modulator, modulator_phase + feedback) == modulator.out &&
      level(carrier, carrier_phase + (voice.additive ? 0 : modulator.out)) == carrier.out;
  return repeats ? Quietness::kQuiet : Quietness::kSettling;
}

void Chip::FindQuietVoices() {
  const std::uint16_t eligible = RhythmMode() ? to_look_at_ & ~kRhythmVoices : to_look_at_;
  std::uint16_t settling = 0;
  for (std::uint16_t looking = to_look_at_; looking != 0;
       looking &= static_cast<std::uint16_t>(looking - 1)) {
    const int voice = __builtin_ctz(looking);
    const auto bit = static_cast<std::uint16_t>(1 << voice);
    if ((quiet_ & bit) != 0) {
      quiet_ &= static_cast<std::uint16_t>(~bit);
      quiet_level_ -= quiet_levels_[voice];
    }
    const Quietness quietness = (eligible & bit) != 0 ? QuietnessOf(voice) : Quietness::kRunning;
    drifting_ &= static_cast<std::uint16_t>(~bit);
    if (quietness == Quietness::kQuiet) {
      quiet_ |= bit;
      if (PhaseMoves(ModulatorOf(voice), voices_[voice]) ||
          PhaseMoves(CarrierOf(voice), voices_[voice])) {
        drifting_ |= bit;
      }
      quiet_levels_[voice] =
          CarrierOf(voice).out + (voices_[voice].additive ? ModulatorOf(voice).out : 0);
      quiet_level_ += quiet_levels_[voice];
    } else if (quietness == Quietness::kSettling) {
      settling |= bit;
    }
  }
  // A voice whose outputs are still settling is looked at again; any other waits for a write,
  // or for its envelopes to end.
  to_look_at_ = settling;
}

void Chip::Land(std::uint8_t reg, std::uint8_t value) {
  const int voice = reg & 0x0F;
  const int op = OperatorAt(reg);
  switch (reg & 0xF0) {
    case 0x00:
      if (reg == opl2::kKeyboardSplit) {
        note_select_ = opl2::NoteSelect(value);
      }
      return;
    case 0x20:
    case 0x30:
      if (op >= 0) {
        WriteFlags(op, value);
      }
      break;
    case 0x40:
    case 0x50:
      if (op >= 0) {
        WriteLevel(op, value);
      }
      break;
    case 0x60:
    case 0x70:
      if (op >= 0) {
        WriteAttackDecay(op, value);
      }
      break;
    case 0x80:
    case 0x90:
      if (op >= 0) {
        WriteSustainRelease(op, value);
      }
      break;
    case 0xE0:
    case 0xF0:
      if (op >= 0) {
        operators_[op].waveform = static_cast<std::uint8_t>(opl2::Waveform(value));
        to_look_at_ |= static_cast<std::uint16_t>(1 << VoiceOf(op));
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
        for (Operator* op_of_voice : {&ModulatorOf(voice), &CarrierOf(voice)}) {
          if (opl2::KeyIsOn(value)) {
            KeyOn(*op_of_voice, kVoiceKey);
          } else {
            KeyOff(*op_of_voice, kVoiceKey);
          }
        }
      }
      break;
    case 0xC0:
      if (voice < kVoices) {
        voices_[voice].feedback = static_cast<std::uint8_t>(opl2::Feedback(value));
        voices_[voice].additive = opl2::Additive(value);
        to_look_at_ |= static_cast<std::uint16_t>(1 << voice);
      }
      break;
    default:
      break;
  }
}

void Chip::WriteFlags(int index, std::uint8_t value) {
  Operator& op = operators_[index];
  op.tremolo = opl2::Tremolo(value);
  op.vibrato = opl2::Vibrato(value);
  op.sustain_held = opl2::SustainHeld(value);
  op.rate_scaled = opl2::KeyScaleRate(value);
  op.multiple = static_cast<std::uint8_t>(opl2::Multiple(value));
  const Voice& voice = voices_[VoiceOf(index)];
  RefreshPitchTerms(op, voice);
  RefreshPhaseStep(op, voice);
  to_look_at_ |= static_cast<std::uint16_t>(1 << VoiceOf(index));
}

void Chip::WriteLevel(int index, std::uint8_t value) {
  Operator& op = operators_[index];
  op.key_scale_level = static_cast<std::uint8_t>(opl2::KeyScaleLevel(value));
  op.total_level = static_cast<std::uint8_t>(opl2::TotalLevel(value));
  RefreshPitchTerms(op, voices_[VoiceOf(index)]);
  to_look_at_ |= static_cast<std::uint16_t>(1 << VoiceOf(index));
}

void Chip::WriteAttackDecay(int index, std::uint8_t value) {
  Operator& op = operators_[index];
  op.attack_rate = static_cast<std::uint8_t>(opl2::AttackRate(value));
  op.decay_rate = static_cast<std::uint8_t>(opl2::DecayRate(value));
  SetStage(op.envelope, op, op.envelope.stage);
}

void Chip::WriteSustainRelease(int index, std::uint8_t value) {
  Operator& op = operators_[index];
  const int level = opl2::SustainLevel(value);
  // SL 15 lies a step further down than its number (93 dB, not 45).
  op.sustain_level = static_cast<std::int16_t>((level == 15 ? 0x1F : level) << 4);
  op.release_rate = static_cast<std::uint8_t>(opl2::ReleaseRate(value));
  SetStage(op.envelope, op, op.envelope.stage);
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
  to_look_at_ |= static_cast<std::uint16_t>(1 << voice_index);
}

void Chip::WriteRhythm(std::uint8_t value) {
  tremolo_shift_ = opl2::DeepTremolo(value) ? 2 : 4;
  const int vibrato_shift = opl2::DeepVibrato(value) ? 0 : 1;
  if (vibrato_shift != vibrato_shift_) {
    vibrato_shift_ = vibrato_shift;
    RefreshVibratoSteps();
  }
  rhythm_ = value & 0x3F;
  if (RhythmMode()) {
    const auto drum = [value](Operator& op, opl2::Drum which) {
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
  // Only the rhythm section's voices can change their quietness here: the depths move no phase
  // that stands still and make no silent operator heard.
  to_look_at_ |= kRhythmVoices;
}

void Chip::RefreshPitchTerms(Operator& op, const Voice& voice) {
  const int key_scale = std::max(kKeyScaleSteps[voice.fnum >> 6] * 4 - ((8 - voice.block) << 5), 0);
  op.fixed_attenuation = static_cast<std::int16_t>(
      (op.total_level << 2) + (key_scale >> kKeyScaleShift[op.key_scale_level]));
  op.rate_boost =
      static_cast<std::uint8_t>(op.rate_scaled ? voice.key_scale_rate : voice.key_scale_rate >> 2);
  SetStage(op.envelope, op, op.envelope.stage);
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
  op.phase_step = (base * static_cast<std::uint32_t>(opl2::kMultipleTimesTwo[op.multiple])) >> 1;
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
