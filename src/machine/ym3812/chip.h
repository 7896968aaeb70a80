// The YM3812 (OPL2), emulated here: nine voices of two operators each, the rhythm section,
// the tremolo and vibrato, the noise, sample by sample at the chip's 49716 Hz.
//
// It gives exactly the samples of Nuked OPL3 (1.7.4, as AdPlug carries it) in its OPL2 mode,
// for every stream of writes: that emulation was made from the die and is the reference here
// (the tests hold the two side by side). What follows from that is this emulation's behaviour
// too, where a YM3812 may differ: the waveforms answer without the test register's WSE bit,
// CSM and the timers do nothing to the sound, the carriers of voices 6 to 8 reach the output
// one sample after the other voices' (the OPL3's order of work), writes land on the slow bus of
// write_queue.h, and the output comes two samples after the chip made it.
//
// Work is done only where it can change the output, and the chip's state is kept whole
// otherwise: a quiet voice is not run at all, an operator whose envelope is off gives its sign
// alone, an envelope between its rate's ticks only repeats itself, and the noise that nothing
// hears leaps a block at a time (below, and in chip.cpp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "machine/opl_core.h"
#include "machine/ym3812/tables.h"
#include "machine/ym3812/write_queue.h"

namespace machine::ym3812 {

enum class Stage : std::uint8_t { Off, Attack, Decay, Sustain, Release };

// The envelope's attenuation, 9 bits of 0.1875 dB: 0 is the loudest, kEnvelopeSilent silence.
inline constexpr std::int16_t kEnvelopeSilent = 0x1FF;

// What starts an operator's envelope: its voice's key, or its drum's (rhythm mode).
inline constexpr std::uint8_t kVoiceKey = 0x01;
inline constexpr std::uint8_t kDrumKey = 0x02;

// An operator's envelope: its stage, where it stands, and the rate of its stage.
struct Envelope {
  Stage stage = Stage::Off;
  std::int16_t level = kEnvelopeSilent;
  std::uint8_t rate_index = 0;  // 0..60: four times the stage's register rate, plus the boost
  EnvelopeRate rate{};
};

struct Operator {
  // 20+op
  bool tremolo = false;
  bool vibrato = false;
  bool sustain_held = false;
  bool rate_scaled = false;
  std::uint8_t multiple = 0;
  // 40+op
  std::uint8_t key_scale_level = 0;
  std::uint8_t total_level = 0;
  // 60+op, 80+op
  std::uint8_t attack_rate = 0;
  std::uint8_t decay_rate = 0;
  std::int16_t sustain_level = 0;  // where the decay ends, as an envelope level
  std::uint8_t release_rate = 0;
  // E0+op
  std::uint8_t waveform = 0;

  Envelope envelope;
  std::uint8_t keys = 0;  // what holds the envelope: kVoiceKey, kDrumKey
  // The attenuation that the registers add to the envelope's: total level and key scaling.
  std::int16_t fixed_attenuation = 0;
  std::uint8_t rate_boost = 0;  // what the voice's pitch adds to every rate (KSR)

  // The phase, of which bits 9 to 18 reach the waveform, and its step at this vibrato position.
  std::uint32_t phase = 0;
  std::uint32_t phase_step = 0;

  // The output of the last sample and the one before it (the modulator's feedback).
  std::int16_t out = 0;
  std::int16_t previous_out = 0;
};

struct Voice {
  std::uint16_t fnum = 0;
  std::uint8_t block = 0;
  std::uint8_t key_scale_rate = 0;  // the pitch's share in the rates, set by each pitch write
  std::uint8_t feedback = 0;
  bool additive = false;
};

class Chip final : public OplCore {
 public:
  Chip();

  void Write(std::uint8_t reg, std::uint8_t value) override;
  void Render(std::int16_t* mono, std::size_t count) override;

 private:
  static constexpr int kVoices = 9;
  static constexpr int kOperators = 18;
  static constexpr int kBlockSamples = 64;  // the tremolo's step: it moves every 64 samples

  // The chip's samples, each as it leaves the chip (before the output's two-sample delay).
  void Make(std::int16_t* samples, std::size_t count);
  // A voice's block. A voice whose envelopes are both off is silent through the block: its
  // operators give only their waveforms' signs.
  void MakeVoiceOf(int voice, std::int32_t* mix, int length);
  template <bool kSilent>
  void MakeVoice(int voice, bool carrier_late, std::int32_t* mix, int length);
  void MakeRhythm(std::int32_t* mix, int length);
  // What an operator's registers and the tremolo add to its envelope's attenuation.
  int AddedAttenuation(const Operator& op) const;
  // The chip-wide counters after `length` samples.
  void Advance(int length);

  // Quiet voices: both operators' envelopes off and their outputs repeating themselves, each
  // operator's phase standing still or its waveform silent wherever its phase is. Such a voice
  // gives the same level at every sample until a write reaches it, and nothing of it changes
  // but its moving phases: it is not run, and its phases are moved a block at a time.
  enum class Quietness { kQuiet, kSettling, kRunning };
  void FindQuietVoices();
  Quietness QuietnessOf(int voice) const;
  static bool PhaseMoves(const Operator& op, const Voice& voice);

  void Land(std::uint8_t reg, std::uint8_t value);
  void WriteFlags(int op, std::uint8_t value);
  void WriteLevel(int op, std::uint8_t value);
  void WriteAttackDecay(int op, std::uint8_t value);
  void WriteSustainRelease(int op, std::uint8_t value);
  void WritePitch(int voice, std::uint16_t fnum, std::uint8_t block);
  void WriteRhythm(std::uint8_t value);

  void RefreshPitchTerms(Operator& op, const Voice& voice);
  void RefreshPhaseStep(Operator& op, const Voice& voice);
  void RefreshVibratoSteps();
  int TremoloNow() const;

  static constexpr int ModulatorIndex(int voice) { return voice % 3 + 6 * (voice / 3); }
  static constexpr int VoiceOf(int op) { return op % 3 + 3 * (op / 6); }
  Operator& ModulatorOf(int voice) { return operators_[ModulatorIndex(voice)]; }
  Operator& CarrierOf(int voice) { return operators_[ModulatorIndex(voice) + 3]; }
  const Operator& ModulatorOf(int voice) const { return operators_[ModulatorIndex(voice)]; }
  const Operator& CarrierOf(int voice) const { return operators_[ModulatorIndex(voice) + 3]; }
  bool RhythmMode() const { return (rhythm_ & 0x20) != 0; }

  const WaveTables& waves_;
  std::array<Operator, kOperators> operators_{};
  std::array<Voice, kVoices> voices_{};
  bool note_select_ = false;  // 08: SEL
  std::uint8_t rhythm_ = 0;   // BD's rhythm mode and drum keys

  std::uint16_t counter_ = 0;  // the samples made, which time the envelopes and LFOs
  int tremolo_position_ = 0;   // 0..209, a triangle's rise and fall
  int tremolo_shift_ = 4;      // 4 shallow (BD's DAM 0), 2 deep
  int tremolo_ = 0;            // what the tremolo adds in the next sample
  int vibrato_position_ = 0;   // 0..7
  int vibrato_shift_ = 1;      // 1 shallow (BD's DVB 0), 0 deep
  std::uint32_t noise_;

  std::uint16_t quiet_ = 0;           // a bit for each quiet voice
  std::uint16_t drifting_ = 0;        // the quiet voices whose phases move
  std::uint16_t to_look_at_ = 0x1FF;  // voices that may have become quiet, or stopped being
  std::array<std::int32_t, kVoices> quiet_levels_{};  // what each quiet voice gives a sample
  std::int32_t quiet_level_ = 0;                      // and all of them

  WriteQueue queue_;
  // The output leaves two samples after the chip makes it: one sample is held between calls.
  bool started_ = false;
  std::int16_t held_ = 0;
  static constexpr std::size_t kChunk = 512;
  std::array<std::int16_t, kChunk + 1> chunk_{};
};

}  // namespace machine::ym3812
