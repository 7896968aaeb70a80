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

// Eight steps at once. The register's steps are linear (a step of a XOR b is the XOR of their
// steps), and the bits above the low eight only shift down through eight steps, for no tap is
// taken in until one of them is shifted out: so eight steps are the high bits shifted down by
// eight, XORed with what eight steps make of the low byte alone.
struct NoiseLeap {
  std::array<std::uint32_t, 256> of_low_byte{};
  constexpr NoiseLeap() {
    for (std::uint32_t low = 0; low < 256; ++low) {
      std::uint32_t noise = low;
      for (int i = 0; i < 8; ++i) {
        noise = NoiseStep(noise);
      }
      of_low_byte[low] = noise;
    }
  }
  constexpr std::uint32_t After(std::uint32_t noise, int steps) const {
    for (; steps >= 8; steps -= 8) {
      noise = noise >> 8 ^ of_low_byte[noise & 0xFF];
    }
    for (; steps > 0; --steps) {
      noise = NoiseStep(noise);
    }
    return noise;
  }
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

// The envelope's rate in a stage: the stage's register rate, raised by the pitch's boost.
void SetStage(Envelope& envelope, const Operator& op, Stage stage) {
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

// One sample of an envelope: the level it has for this sample, and its step to the next.
inline int EnvelopeSample(Envelope& envelope, const Operator& op, std::uint16_t counter) {
  const int level = envelope.level;
  const int step = envelope.rate.StepAt(counter);
  switch (envelope.stage) {
    case Stage::Off:
      break;
    case Stage::Attack:
      if (level == 0) {
        SetStage(envelope, op, Stage::Decay);
      } else {
        // The attack falls by a share of what is left: faster the louder it is already.
        envelope.level = static_cast<std::int16_t>(std::max(level + ((~level * step) >> 3), 0));
      }
      break;
    case Stage::Decay:
      if (level >= op.sustain_level) {
        SetStage(envelope, op, Stage::Sustain);
      } else {
        envelope.level = static_cast<std::int16_t>(level + step);
      }
      break;
    case Stage::Sustain:
      if (op.sustain_held) {
        break;
      }
      [[fallthrough]];  // without EGT the tone falls on at the release rate
    case Stage::Release:
      if (level >= kEnvelopeSilent) {
        SetStage(envelope, op, Stage::Off);
        envelope.level = kEnvelopeSilent;
      } else {
        envelope.level = static_cast<std::int16_t>(level + step);
      }
      break;
  }
  return level;
}

void KeyOn(Operator& op, std::uint8_t key) {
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

void KeyOff(Operator& op, std::uint8_t key) {
  if (op.keys != 0) {
    op.keys &= static_cast<std::uint8_t>(~key);
    if (op.keys == 0) {
      SetStage(op.envelope, op, Stage::Release);
    }
  }
}

// An operator as a block of samples runs it: what changes held apart from what does not.
class Running {
 public:
  Running(Operator& op, const WaveTables& waves, int tremolo)
      : op_(op),
        envelope_(op.envelope),
        phase_(op.phase),
        step_(op.phase_step),
        wave_(waves.wave[op.waveform].data()),
        levels_(waves),
        attenuation_(op.fixed_attenuation + (op.tremolo ? tremolo : 0)) {}
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    op_.envelope = envelope_;
    op_.phase = phase_;
  }

  // The phase's step and the envelope's for this sample; the attenuation they give it.
  int Step(std::uint16_t counter) {
    phase_ += step_;
    return EnvelopeSample(envelope_, op_, counter) + attenuation_;
  }
  int Phase() const { return static_cast<int>(phase_ >> kPhaseFraction); }
  std::int16_t Level(int phase, int attenuation) const {
    return OperatorLevel(levels_, wave_[phase & kPhaseMask], attenuation);
  }

 private:
  Operator& op_;
  Envelope envelope_;
  std::uint32_t phase_;
  const std::uint32_t step_;
  const std::uint16_t* const wave_;
  const WaveTables& levels_;
  const int attenuation_;
};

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
      if (voice < 6) {
        MakeVoice<false>(voice, mix.data(), block);
      } else {
        MakeVoice<true>(voice, mix.data(), block);
      }
    }
    if (rhythm) {
      MakeRhythm(mix.data(), block);
    } else {
      noise_ = kNoiseLeap.After(noise_, block);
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

template <bool kCarrierLate>
void Chip::MakeVoice(int voice_index, std::int32_t* mix, int length) {
  const Voice& voice = voices_[voice_index];
  Operator& modulator_op = ModulatorOf(voice_index);
  Operator& carrier_op = CarrierOf(voice_index);
  std::int16_t modulator_out = modulator_op.out;
  std::int16_t previous_out = modulator_op.previous_out;
  std::int16_t carrier_out = carrier_op.out;
  const bool was_off =
      modulator_op.envelope.stage == Stage::Off && carrier_op.envelope.stage == Stage::Off;
  {
    Running modulator(modulator_op, waves_, tremolo_);
    Running carrier(carrier_op, waves_, tremolo_);
    const int feedback_shift = kFeedbackShift - voice.feedback;
    const int feedback_mask = voice.feedback != 0 ? -1 : 0;
    const int modulates = voice.additive ? 0 : -1;
    const int heard = voice.additive ? -1 : 0;
    for (int i = 0; i < length; ++i) {
      const auto counter = static_cast<std::uint16_t>(counter_ + i);
      const int feedback = ((previous_out + modulator_out) >> feedback_shift) & feedback_mask;
      previous_out = modulator_out;
      const int modulator_attenuation = modulator.Step(counter);
      modulator_out = modulator.Level(modulator.Phase() + feedback, modulator_attenuation);
      const int carrier_attenuation = carrier.Step(counter);
      const std::int16_t new_carrier_out =
          carrier.Level(carrier.Phase() + (modulator_out & modulates), carrier_attenuation);
      mix[i] += (modulator_out & heard) + (kCarrierLate ? carrier_out : new_carrier_out);
      carrier_out = new_carrier_out;
    }
  }
  modulator_op.out = modulator_out;
  modulator_op.previous_out = previous_out;
  carrier_op.out = carrier_out;
  if (!was_off && modulator_op.envelope.stage == Stage::Off &&
      carrier_op.envelope.stage == Stage::Off) {
    to_look_at_ |= static_cast<std::uint16_t>(1 << voice_index);
  }
}

void Chip::MakeRhythm(std::int32_t* mix, int length) {
  const Voice& bass = voices_[6];
  Operator& bass_modulator_op = ModulatorOf(6);
  Operator& bass_carrier_op = CarrierOf(6);
  Operator& hi_hat_op = ModulatorOf(7);
  Operator& snare_op = CarrierOf(7);
  Operator& tom_op = ModulatorOf(8);
  Operator& cymbal_op = CarrierOf(8);
  // The hi-hat and the cymbal ring with a few bits of the hi-hat's and the cymbal's phases.
  const auto ring_bit = [](int hi_hat_phase, int cymbal_phase) {
    const int h = hi_hat_phase;
    const int c = cymbal_phase;
    return ((h & 0x08) | (((h >> 5) ^ h) & 0x04) | (((c >> 2) ^ c) & 0x08)) != 0 ? 1 : 0;
  };
  std::int16_t bass_modulator_out = bass_modulator_op.out;
  std::int16_t bass_previous_out = bass_modulator_op.previous_out;
  std::int16_t bass_carrier_out = bass_carrier_op.out;
  std::int16_t hi_hat_out = hi_hat_op.out;
  std::int16_t hi_hat_previous_out = hi_hat_op.previous_out;
  std::int16_t snare_out = snare_op.out;
  std::int16_t tom_out = tom_op.out;
  std::int16_t tom_previous_out = tom_op.previous_out;
  std::int16_t cymbal_out = cymbal_op.out;
  std::uint32_t noise = noise_;
  {
    Running bass_modulator(bass_modulator_op, waves_, tremolo_);
    Running bass_carrier(bass_carrier_op, waves_, tremolo_);
    Running hi_hat(hi_hat_op, waves_, tremolo_);
    Running snare(snare_op, waves_, tremolo_);
    Running tom(tom_op, waves_, tremolo_);
    Running cymbal(cymbal_op, waves_, tremolo_);
    const int feedback_shift = kFeedbackShift - bass.feedback;
    const int feedback_mask = bass.feedback != 0 ? -1 : 0;
    const int modulates = bass.additive ? 0 : -1;
    for (int i = 0; i < length; ++i) {
      const auto counter = static_cast<std::uint16_t>(counter_ + i);
      const int noise_bit = static_cast<int>(noise & 1);

      const int feedback =
          ((bass_previous_out + bass_modulator_out) >> feedback_shift) & feedback_mask;
      bass_previous_out = bass_modulator_out;
      const int bass_modulator_attenuation = bass_modulator.Step(counter);
      hi_hat_previous_out = hi_hat_out;
      const int hi_hat_attenuation = hi_hat.Step(counter);
      tom_previous_out = tom_out;
      const int tom_attenuation = tom.Step(counter);

      bass_modulator_out =
          bass_modulator.Level(bass_modulator.Phase() + feedback, bass_modulator_attenuation);
      // The hi-hat sees the cymbal's phase of the sample before.
      const int hi_hat_bit = ring_bit(hi_hat.Phase(), cymbal.Phase());
      hi_hat_out = hi_hat.Level(hi_hat_bit << 9 | 0x34 << ((hi_hat_bit ^ noise_bit) << 1),
                                hi_hat_attenuation);
      tom_out = tom.Level(tom.Phase(), tom_attenuation);

      // Each drum is heard twice over; the second operators of the voices a sample late.
      mix[i] += 2 * (bass_carrier_out + hi_hat_out + snare_out + tom_out + cymbal_out);

      const int bass_carrier_attenuation = bass_carrier.Step(counter);
      const int snare_attenuation = snare.Step(counter);
      const int cymbal_attenuation = cymbal.Step(counter);
      bass_carrier_out = bass_carrier.Level(bass_carrier.Phase() + (bass_modulator_out & modulates),
                                            bass_carrier_attenuation);
      snare_out =
          snare.Level((0x100 << ((hi_hat.Phase() >> 8) & 1)) ^ (noise_bit << 8), snare_attenuation);
      cymbal_out =
          cymbal.Level(0x100 | ring_bit(hi_hat.Phase(), cymbal.Phase()) << 9, cymbal_attenuation);
      noise = NoiseStep(noise);
    }
  }
  bass_modulator_op.out = bass_modulator_out;
  bass_modulator_op.previous_out = bass_previous_out;
  bass_carrier_op.out = bass_carrier_out;
  // The hi-hat and the tom-tom are their voices' modulators: their outputs are fed back once
  // rhythm mode ends.
  hi_hat_op.out = hi_hat_out;
  hi_hat_op.previous_out = hi_hat_previous_out;
  tom_op.out = tom_out;
  tom_op.previous_out = tom_previous_out;
  snare_op.out = snare_out;
  cymbal_op.out = cymbal_out;
  noise_ = noise;
}

Chip::Quietness Chip::QuietnessOf(int voice_index) const {
  const Voice& voice = voices_[voice_index];
  const Operator& modulator = ModulatorOf(voice_index);
  const Operator& carrier = CarrierOf(voice_index);
  for (const Operator* op : {&modulator, &carrier}) {
    // An envelope off stays so until a key-on; its level is silent, and through the exponent
    // ROM the operator's output is then its sign alone, whatever the tremolo adds.
    const bool swings = op->vibrato && ((voice.fnum >> 7) & 7) != 0;
    if (op->envelope.stage != Stage::Off || op->phase_step != 0 || swings) {
      return Quietness::kRunning;
    }
  }
  // The outputs repeat themselves: the next sample's equal the last two.
  const auto level = [this](const Operator& op, int phase) {
    return OperatorLevel(waves_, waves_.wave[op.waveform][phase & kPhaseMask],
                         op.envelope.level + op.fixed_attenuation);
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
    if (quietness == Quietness::kQuiet) {
      quiet_ |= bit;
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
  op.multiple_x2 = static_cast<std::uint8_t>(opl2::kMultipleTimesTwo[opl2::Multiple(value)]);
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
  vibrato_shift_ = opl2::DeepVibrato(value) ? 0 : 1;
  RefreshVibratoSteps();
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
  to_look_at_ = kAllVoices;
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
