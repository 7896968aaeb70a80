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
#pragma once

#include <cstdint>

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
