// The YM3812 (OPL2) as a program reaches it: two ports and a file of write-only registers.
//
// Sources: Yamaha, "YM3812 Application Manual" (the register map, its fields and the timer
// steps: documented); Jeffrey S. Lee, "Programming the AdLib/Sound Blaster FM Music Chips"
// (1992) (the ports 0x388/0x389 of the AdLib and its clones: documented). Nothing here was
// measured on a chip.
//
// Port 0x388 takes a register number, port 0x389 then takes that register's byte; a read of
// either gives the status register (fm_chip.h). The registers, by number:
//
//   reg      7    6    5    4    3    2    1    0
//   01       -    -    WSE  -    -    -    -    -      test; WSE lets 0xE0+ pick waveforms
//   02       timer 1 count (80 us a step)
//   03       timer 2 count (320 us a step)
//   04       RST  MT1  MT2  -    -    -    ST2  ST1    timer control
//   08       CSM  SEL  -    -    -    -    -    -      speech mode, keyboard split
//   20+op    AM   VIB  EGT  KSR  MULT----------->      tremolo, vibrato, sustain, rate scaling,
//                                                      frequency multiple
//   40+op    KSL----> TL---------------------->        level scaling, total level (0.75 dB a
//                                                      step, 0 loudest)
//   60+op    AR---------------> DR--------------->     attack rate, decay rate
//   80+op    SL---------------> RR--------------->     sustain level, release rate
//   A0+v     F-number bits 7-0
//   B0+v     -    -    KON  BLOCK--------> FNUM 9-8    key-on, octave, F-number high bits
//   BD       DAM  DVB  RYT  BD   SD   TOM  TC   HH     depths, rhythm mode and drum keys
//   C0+v     -    -    -    -    FB------------> CON   modulator feedback, connection (1 additive)
//   E0+op    -    -    -    -    -    -    WS----->    waveform (needs WSE)
//
// "+op" is one of the 18 operators' offsets 0x00-0x05, 0x08-0x0D, 0x10-0x15 (the gaps at 0x06,
// 0x07, 0x0E, 0x0F hold no register); "+v" is a voice 0-8. Voice v's two operators are its
// modulator at offset v % 3 + 8 * (v / 3) and its carrier three above it.
//
// What the fields mean, as the application manual gives them: a voice sounds at
// F-number * 49716 / 2^(20 - block) Hz (the chip's sample rate, its clock / 72); MULT multiplies
// that for one operator by its own value, except that 0 gives one half, 11 gives 10, 13 gives 12
// and 14 gives 15; TL attenuates 0.75 dB a step; KSL attenuates a further 0, 3, 1.5 or 6 dB per
// octave (in that order of its values); SL is the level the decay falls to, 3 dB a step, 15
// being 93 dB down; AR, DR, RR are rates from 0 (never) to 15 (fastest); EGT 1 holds the
// sustain level while the key is on, 0 lets the tone fall on through the release; KSR makes the
// rates rise with the pitch; AM and VIB add the tremolo (1 dB, or 4.8 dB with DAM) and the
// vibrato (7 cents, or 14 with DVB); FB feeds the modulator back into itself (0 none, 7 most);
// CON 0 lets the modulator modulate the carrier (FM), 1 sounds both (additive). WS picks sine,
// half sine, absolute sine or quarter ("pulse") sine, and only while WSE is set; without it
// every operator plays a sine. CSM is the composite sine speech mode; SEL (note select) picks
// which F-number bit splits the keyboard for KSR.
#pragma once

#include <array>
#include <cstdint>

namespace machine {

// The AdLib's own crystal, the NTSC colour burst frequency (documented by the card's makers and
// every clone since).
inline constexpr std::uint64_t kOplClockHz = 3'579'545;
inline constexpr std::uint64_t kOplSampleRate = 49'716;  // one sample per 72 clocks

}  // namespace machine

namespace machine::opl2 {

inline constexpr std::uint16_t kAddressPort = 0x388;  // write: register select; read: status
inline constexpr std::uint16_t kDataPort = 0x389;     // write: the selected register's byte

inline constexpr std::uint8_t kTest = 0x01;
inline constexpr std::uint8_t kTimer1 = 0x02;
inline constexpr std::uint8_t kTimer2 = 0x03;
inline constexpr std::uint8_t kTimerControl = 0x04;
inline constexpr std::uint8_t kKeyboardSplit = 0x08;
inline constexpr std::uint8_t kOperatorFlags = 0x20;  // + operator offset
inline constexpr std::uint8_t kOperatorLevel = 0x40;
inline constexpr std::uint8_t kOperatorAttackDecay = 0x60;
inline constexpr std::uint8_t kOperatorSustainRelease = 0x80;
inline constexpr std::uint8_t kVoiceFnumLow = 0xA0;  // + voice
inline constexpr std::uint8_t kVoiceKeyBlock = 0xB0;
inline constexpr std::uint8_t kRhythm = 0xBD;
inline constexpr std::uint8_t kVoiceFeedback = 0xC0;
inline constexpr std::uint8_t kOperatorWaveform = 0xE0;

inline constexpr std::uint8_t kWaveformSelectEnable = 0x20;  // in kTest
inline constexpr std::uint8_t kKeyOn = 0x20;                 // in kVoiceKeyBlock
inline constexpr int kLargestFnum = 0x3FF;                   // F-numbers have 10 bits

inline constexpr int kVoices = 9;
inline constexpr int kOperatorGroupSpan = 0x16;  // offsets 0x00..0x15 of an operator group

// The operator offset of voice v's modulator, and of its carrier.
constexpr std::uint8_t ModulatorOf(int voice) {
  return static_cast<std::uint8_t>(voice % 3 + 8 * (voice / 3));
}
constexpr std::uint8_t CarrierOf(int voice) {
  return static_cast<std::uint8_t>(ModulatorOf(voice) + 3);
}

// The operator offset (the "+op" of its registers) of operator 0..17, counted in offset order.
constexpr std::uint8_t OperatorOffset(int op) {
  return static_cast<std::uint8_t>(op % 6 + 8 * (op / 6));
}
inline constexpr int kOperators = 18;

// The fields of the registers, one accessor a field, each taking its register's byte.

// 20+op: AM
constexpr bool Tremolo(std::uint8_t flags) {
  return (flags & 0x80) != 0;
}
// VIB
constexpr bool Vibrato(std::uint8_t flags) {
  return (flags & 0x40) != 0;
}
// EGT
constexpr bool SustainHeld(std::uint8_t flags) {
  return (flags & 0x20) != 0;
}
// KSR
constexpr bool KeyScaleRate(std::uint8_t flags) {
  return (flags & 0x10) != 0;
}
// MULT
constexpr int Multiple(std::uint8_t flags) {
  return flags & 0x0F;
}
// The frequency multiple that each MULT value gives, times two (MULT 0 gives one half).
inline constexpr std::array<int, 16> kMultipleTimesTwo = {1,  2,  4,  6,  8,  10, 12, 14,
                                                          16, 18, 20, 20, 24, 24, 30, 30};

// 40+op: KSL
constexpr int KeyScaleLevel(std::uint8_t level) {
  return level >> 6;
}
// TL
constexpr int TotalLevel(std::uint8_t level) {
  return level & 0x3F;
}
// The attenuation that each KSL value adds, in dB per octave, in the order of its values.
inline constexpr std::array<double, 4> kKeyScaleDbPerOctave = {0.0, 3.0, 1.5, 6.0};
inline constexpr double kTotalLevelStepDb = 0.75;

// 60+op: AR
constexpr int AttackRate(std::uint8_t attack_decay) {
  return attack_decay >> 4;
}
// DR
constexpr int DecayRate(std::uint8_t attack_decay) {
  return attack_decay & 0x0F;
}
// 80+op: SL
constexpr int SustainLevel(std::uint8_t sustain_release) {
  return sustain_release >> 4;
}
// RR
constexpr int ReleaseRate(std::uint8_t sustain_release) {
  return sustain_release & 0x0F;
}
// How far below the peak each SL value lies: 3 dB a step, and the last step to 93 dB.
constexpr int SustainLevelDb(int sustain_level) {
  return sustain_level == 15 ? 93 : 3 * sustain_level;
}

// E0+op: WS
constexpr int Waveform(std::uint8_t waveform) {
  return waveform & 0x03;
}

// A0+v, B0+v: F-number, block, KON
constexpr int Fnum(std::uint8_t fnum_low, std::uint8_t key_block) {
  return (key_block & 0x03) << 8 | fnum_low;
}
constexpr int Block(std::uint8_t key_block) {
  return (key_block >> 2) & 0x07;
}
constexpr bool KeyIsOn(std::uint8_t key_block) {
  return (key_block & kKeyOn) != 0;
}
// The pitch of a voice: F-number * 49716 / 2^(20 - block).
constexpr double VoiceFrequencyHz(int fnum, int block) {
  return static_cast<double>(fnum) * static_cast<double>(kOplSampleRate) /
         static_cast<double>(1 << (20 - block));
}

// C0+v: FB
constexpr int Feedback(std::uint8_t feedback) {
  return (feedback >> 1) & 0x07;
}
// CON
constexpr bool Additive(std::uint8_t feedback) {
  return (feedback & 0x01) != 0;
}

// 01: WSE
constexpr bool WaveformSelectEnabled(std::uint8_t test) {
  return (test & kWaveformSelectEnable) != 0;
}
// 08: CSM
constexpr bool CompositeSineMode(std::uint8_t split) {
  return (split & 0x80) != 0;
}
// SEL
constexpr bool NoteSelect(std::uint8_t split) {
  return (split & 0x40) != 0;
}

// BD: DAM
constexpr bool DeepTremolo(std::uint8_t rhythm) {
  return (rhythm & 0x80) != 0;
}
// DVB
constexpr bool DeepVibrato(std::uint8_t rhythm) {
  return (rhythm & 0x40) != 0;
}
// RYT
constexpr bool RhythmMode(std::uint8_t rhythm) {
  return (rhythm & 0x20) != 0;
}
enum class Drum { HiHat, Cymbal, TomTom, SnareDrum, BassDrum };  // bits 0 to 4
constexpr bool DrumKeyOn(std::uint8_t rhythm, Drum drum) {
  return (rhythm >> static_cast<int>(drum) & 1) != 0;
}
inline constexpr double kShallowTremoloDb = 1.0;
inline constexpr double kDeepTremoloDb = 4.8;
inline constexpr int kShallowVibratoCents = 7;
inline constexpr int kDeepVibratoCents = 14;

// Whether a register of this number exists on a YM3812; a write to any other changes nothing.
constexpr bool IsChipRegister(std::uint8_t reg) {
  const auto in_operator_group = [reg](std::uint8_t base) {
    return reg >= base && reg < base + kOperatorGroupSpan && (reg - base) % 8 < 6;
  };
  const auto in_voice_group = [reg](std::uint8_t base) {
    return reg >= base && reg < base + kVoices;
  };
  return (reg >= kTest && reg <= kTimerControl) || reg == kKeyboardSplit ||
         in_operator_group(kOperatorFlags) || in_operator_group(kOperatorLevel) ||
         in_operator_group(kOperatorAttackDecay) || in_operator_group(kOperatorSustainRelease) ||
         in_voice_group(kVoiceFnumLow) || in_voice_group(kVoiceKeyBlock) || reg == kRhythm ||
         in_voice_group(kVoiceFeedback) || in_operator_group(kOperatorWaveform);
}

}  // namespace machine::opl2
