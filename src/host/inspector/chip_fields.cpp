#include "host/inspector/chip_fields.h"

#include <fmt/format.h>

#include <array>

#include "host/inspector/field_legend.h"
#include "machine/opl2.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

namespace {

// The operator groups (20+op ... E0+op) and what each register of one holds.
struct OperatorGroup {
  std::uint8_t base;
  const char* holds;
};
constexpr std::array<OperatorGroup, 5> kOperatorGroups{{
    {opl2::kOperatorFlags, "AM/VIB/EGT/KSR/MULT"},
    {opl2::kOperatorLevel, "KSL/TL"},
    {opl2::kOperatorAttackDecay, "attack/decay"},
    {opl2::kOperatorSustainRelease, "sustain/release"},
    {opl2::kOperatorWaveform, "waveform"},
}};
struct VoiceGroup {
  std::uint8_t base;
  const char* holds;
};
constexpr std::array<VoiceGroup, 3> kVoiceGroups{{
    {opl2::kVoiceFnumLow, "F-number low"},
    {opl2::kVoiceKeyBlock, "key/block/F-number high"},
    {opl2::kVoiceFeedback, "feedback/connection"},
}};

// The voice whose modulator or carrier sits at this operator offset.
int VoiceOf(std::uint8_t offset) {
  return offset % 8 % 3 + 3 * (offset / 8);
}

}  // namespace

VoiceFields DecodeVoice(const RegisterFile& registers, int voice) {
  const std::uint8_t low = registers[opl2::kVoiceFnumLow + voice];
  const std::uint8_t key_block = registers[opl2::kVoiceKeyBlock + voice];
  const std::uint8_t feedback = registers[opl2::kVoiceFeedback + voice];
  VoiceFields fields;
  fields.fnum = opl2::Fnum(low, key_block);
  fields.block = opl2::Block(key_block);
  fields.key_on = opl2::KeyIsOn(key_block);
  fields.frequency_hz = opl2::VoiceFrequencyHz(fields.fnum, fields.block);
  fields.feedback = opl2::Feedback(feedback);
  fields.additive = opl2::Additive(feedback);
  return fields;
}

OperatorFields DecodeOperator(const RegisterFile& registers, int op) {
  const std::uint8_t offset = opl2::OperatorOffset(op);
  const std::uint8_t flags = registers[opl2::kOperatorFlags + offset];
  const std::uint8_t level = registers[opl2::kOperatorLevel + offset];
  const std::uint8_t attack_decay = registers[opl2::kOperatorAttackDecay + offset];
  const std::uint8_t sustain_release = registers[opl2::kOperatorSustainRelease + offset];
  OperatorFields fields;
  fields.offset = offset;
  fields.voice = VoiceOf(offset);
  fields.carrier = offset == opl2::CarrierOf(fields.voice);
  fields.multiple = opl2::Multiple(flags);
  fields.multiple_factor = opl2::kMultipleTimesTwo[fields.multiple] / 2.0;
  fields.key_scale_rate = opl2::KeyScaleRate(flags);
  fields.sustain_held = opl2::SustainHeld(flags);
  fields.vibrato = opl2::Vibrato(flags);
  fields.tremolo = opl2::Tremolo(flags);
  fields.key_scale_level = opl2::KeyScaleLevel(level);
  fields.key_scale_db_per_octave = opl2::kKeyScaleDbPerOctave[fields.key_scale_level];
  fields.total_level = opl2::TotalLevel(level);
  fields.attenuation_db = fields.total_level * opl2::kTotalLevelStepDb;
  fields.attack_rate = opl2::AttackRate(attack_decay);
  fields.decay_rate = opl2::DecayRate(attack_decay);
  fields.sustain_level = opl2::SustainLevel(sustain_release);
  fields.sustain_db = opl2::SustainLevelDb(fields.sustain_level);
  fields.release_rate = opl2::ReleaseRate(sustain_release);
  fields.waveform = opl2::Waveform(registers[opl2::kOperatorWaveform + offset]);
  fields.waveform_sounding =
      opl2::WaveformSelectEnabled(registers[opl2::kTest]) ? fields.waveform : 0;
  return fields;
}

GlobalFields DecodeGlobals(const RegisterFile& registers) {
  const std::uint8_t split = registers[opl2::kKeyboardSplit];
  const std::uint8_t rhythm = registers[opl2::kRhythm];
  GlobalFields fields;
  fields.waveform_select = opl2::WaveformSelectEnabled(registers[opl2::kTest]);
  fields.composite_sine = opl2::CompositeSineMode(split);
  fields.note_select = opl2::NoteSelect(split);
  fields.tremolo_depth_db =
      opl2::DeepTremolo(rhythm) ? opl2::kDeepTremoloDb : opl2::kShallowTremoloDb;
  fields.vibrato_depth_cents =
      opl2::DeepVibrato(rhythm) ? opl2::kDeepVibratoCents : opl2::kShallowVibratoCents;
  fields.rhythm = opl2::RhythmMode(rhythm);
  for (int bit = 0; bit < static_cast<int>(fields.drums.size()); ++bit) {
    fields.drums[bit] = opl2::DrumKeyOn(rhythm, static_cast<opl2::Drum>(bit));
  }
  return fields;
}

std::string RegisterName(std::uint8_t reg) {
  if (!opl2::IsChipRegister(reg)) {
    return "";
  }
  switch (reg) {
    case opl2::kTest:
      return "test/waveform select";
    case opl2::kTimer1:
      return "timer 1";
    case opl2::kTimer2:
      return "timer 2";
    case opl2::kTimerControl:
      return "timer control";
    case opl2::kKeyboardSplit:
      return "CSM/note select";
    case opl2::kRhythm:
      return "depths/rhythm";
    default:
      break;
  }
  for (const VoiceGroup& group : kVoiceGroups) {
    if (reg >= group.base && reg < group.base + opl2::kVoices) {
      return fmt::format("voice {} {}", reg - group.base, group.holds);
    }
  }
  for (const OperatorGroup& group : kOperatorGroups) {
    if (reg >= group.base && reg < group.base + opl2::kOperatorGroupSpan) {
      return fmt::format("operator {:02X} {}", reg - group.base, group.holds);
    }
  }
  return "";
}

std::string_view WaveformShortName(int waveform) {
  static constexpr std::array<std::string_view, 4> kNames = {"sine", "half", "abs", "qtr"};
  return kNames[waveform & 3];
}

std::string_view WaveformName(int waveform) {
  return WordsFor(WaveformShortName(waveform));
}

const char* DrumName(int bit) {
  static constexpr std::array<const char*, 5> kNames = {"HH", "TC", "TOM", "SD", "BD"};
  return kNames[bit];
}

}  // namespace host::inspector
