// The chip's register file read as a learner reads it: the nine voices, the eighteen operators
// and the global registers, each field decoded by the register map (machine/opl2.h) into the
// units it works in.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace host::inspector {

using RegisterFile = std::array<std::uint8_t, 256>;

struct VoiceFields {
  int fnum = 0;
  int block = 0;
  bool key_on = false;
  double frequency_hz = 0;
  int feedback = 0;
  bool additive = false;  // CON 1: both operators sound; 0: the modulator modulates the carrier
};

struct OperatorFields {
  std::uint8_t offset = 0;  // the "+op" of its registers
  int voice = 0;
  bool carrier = false;
  int multiple = 0;
  double multiple_factor = 0;
  bool key_scale_rate = false;
  bool sustain_held = false;  // EGT
  bool vibrato = false;
  bool tremolo = false;  // AM
  int key_scale_level = 0;
  double key_scale_db_per_octave = 0;
  int total_level = 0;
  double attenuation_db = 0;  // of the total level
  int attack_rate = 0;
  int decay_rate = 0;
  int sustain_level = 0;
  int sustain_db = 0;  // how far below the peak the sustain level lies
  int release_rate = 0;
  int waveform = 0;           // as written
  int waveform_sounding = 0;  // what the chip plays: a sine unless waveform select is on
};

struct GlobalFields {
  bool waveform_select = false;  // 01: WSE
  bool composite_sine = false;   // 08: CSM
  bool note_select = false;      // 08: SEL
  double tremolo_depth_db = 0;   // BD: DAM
  int vibrato_depth_cents = 0;   // BD: DVB
  bool rhythm = false;           // BD: RYT
  std::array<bool, 5> drums{};   // BD: HH, TC, TOM, SD, BD (bits 0 to 4)
};

VoiceFields DecodeVoice(const RegisterFile& registers, int voice);
// Operator 0..17, in the order of their offsets.
OperatorFields DecodeOperator(const RegisterFile& registers, int op);
GlobalFields DecodeGlobals(const RegisterFile& registers);

// What a register is: "voice 0 F-number low", "operator 03 attack/decay"; "" for a number
// that holds no register.
std::string RegisterName(std::uint8_t reg);
// The names of the waveforms WS picks: sine, half sine, absolute sine, quarter ("pulse") sine;
// and as the panel abbreviates them.
std::string_view WaveformName(int waveform);
std::string_view WaveformShortName(int waveform);
// The drums of BD's bits 0 to 4, as the manual abbreviates them.
const char* DrumName(int bit);

}  // namespace host::inspector
