#include "host/inspector/panel_tables.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "machine/opl2.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

namespace {

// The registers' numbers are columns of their own, without values: each heads its fields, and a
// band never parts a register from them.
constexpr TableColumn Register(std::string_view number) {
  return {.heading = number, .width = 2};
}
constexpr TableColumn Flag(std::string_view name, bool joined = false) {
  return {
      .heading = name, .width = static_cast<int>(name.size()), .joined = joined, .centred = true};
}
constexpr TableColumn Number(std::string_view name, int width) {
  return {.heading = name, .width = width};
}
constexpr TableColumn Key(std::string_view name, int width) {
  return {.heading = name, .width = width, .key = true};
}

constexpr std::array kGlobalColumns = std::to_array<TableColumn>({
    Register("01"),
    Flag("WSE", true),
    Register("08"),
    Flag("CSM", true),
    Flag("SEL", true),
    Register("BD"),
    Flag("DAM", true),
    Flag("DVB", true),
    Flag("RYT", true),
    Flag("BD", true),
    Flag("SD", true),
    Flag("TOM", true),
    Flag("TC", true),
    Flag("HH", true),
});
constexpr std::array<int, 3> kRegisterColumns = {0, 2, 5};
// BD's drums in the order the table shows them, by their bit in BD.
constexpr std::array<int, 5> kDrumBits = {4, 3, 2, 1, 0};

constexpr std::array kVoiceColumns = std::to_array<TableColumn>({
    Key("v", 1),
    Number("FNUM", 4),
    Flag("BLK"),
    Flag("KON"),
    Number("Hz", 7),  // up to 6208.40, F-number 1023 in block 7
    Flag("FB"),
    Number("CON", 3),
    Number("w/s", 4),
});

constexpr std::array kOperatorColumns = std::to_array<TableColumn>({
    Key("op", 2),
    Key("v", 2),
    Number("MULT", 4),
    Flag("KSR"),
    Flag("EGT"),
    Flag("VIB"),
    Flag("AM"),
    Number("KSL", 3),
    Number("TL", 6),  // down to -47.25
    Number("AR", 2),
    Number("DR", 2),
    Number("SL", 3),  // down to -93
    Number("RR", 2),
    Number("WS", 4),
});

constexpr std::array<std::uint8_t, 3> kVoiceRegisters = {opl2::kVoiceFnumLow, opl2::kVoiceKeyBlock,
                                                         opl2::kVoiceFeedback};
constexpr std::array<std::uint8_t, 5> kOperatorRegisters = {
    opl2::kOperatorFlags, opl2::kOperatorLevel, opl2::kOperatorAttackDecay,
    opl2::kOperatorSustainRelease, opl2::kOperatorWaveform};

std::string Bit(bool on) {
  return on ? "1" : "0";
}

}  // namespace

std::span<const TableColumn> GlobalColumns() {
  return kGlobalColumns;
}
std::span<const TableColumn> VoiceColumns() {
  return kVoiceColumns;
}
std::span<const TableColumn> OperatorColumns() {
  return kOperatorColumns;
}

bool IsRegisterColumn(int column) {
  return std::find(kRegisterColumns.begin(), kRegisterColumns.end(), column) !=
         kRegisterColumns.end();
}

std::vector<std::string> GlobalTexts(const RegisterFile& registers) {
  const GlobalFields g = DecodeGlobals(registers);
  std::vector<std::string> texts = {
      "",
      Bit(g.waveform_select),
      "",
      Bit(g.composite_sine),
      Bit(g.note_select),
      "",
      Bit(g.tremolo_depth_db > opl2::kShallowTremoloDb),
      Bit(g.vibrato_depth_cents > opl2::kShallowVibratoCents),
      Bit(g.rhythm),
  };
  for (const int bit : kDrumBits) {
    texts.push_back(Bit(g.drums[bit]));
  }
  return texts;
}

std::vector<std::string> VoiceTexts(const RegisterActivity& activity, int voice) {
  const VoiceFields v = DecodeVoice(activity.registers(), voice);
  std::uint32_t writes = 0;
  for (const std::uint8_t base : kVoiceRegisters) {
    writes += activity.writes_in_last_second(static_cast<std::uint8_t>(base + voice));
  }
  return {fmt::format("{}", voice),
          fmt::format("{}", v.fnum),
          fmt::format("{}", v.block),
          Bit(v.key_on),
          fmt::format("{:.2f}", v.frequency_hz),
          fmt::format("{}", v.feedback),
          v.additive ? "add" : "FM",
          fmt::format("{}", writes)};
}

std::vector<std::string> OperatorTexts(const RegisterFile& registers, int op) {
  const OperatorFields o = DecodeOperator(registers, op);
  return {fmt::format("{:02X}", o.offset),
          fmt::format("{}{}", o.voice, o.carrier ? 'c' : 'm'),
          o.multiple == 0 ? "x0.5" : fmt::format("x{}", static_cast<int>(o.multiple_factor)),
          Bit(o.key_scale_rate),
          Bit(o.sustain_held),
          Bit(o.vibrato),
          Bit(o.tremolo),
          fmt::format("{:.1f}", o.key_scale_db_per_octave),
          fmt::format("{:.2f}", o.attenuation_db > 0 ? -o.attenuation_db : 0.0),
          fmt::format("{}", o.attack_rate),
          fmt::format("{}", o.decay_rate),
          fmt::format("{}", -o.sustain_db),
          fmt::format("{}", o.release_rate),
          std::string(WaveformShortName(o.waveform_sounding))};
}

bool VoiceInUse(const RegisterFile& registers, int voice) {
  return std::any_of(kVoiceRegisters.begin(), kVoiceRegisters.end(),
                     [&](std::uint8_t base) { return registers[base + voice] != 0; });
}

bool OperatorInUse(const RegisterFile& registers, int op) {
  return std::any_of(kOperatorRegisters.begin(), kOperatorRegisters.end(), [&](std::uint8_t base) {
    return registers[base + opl2::OperatorOffset(op)] != 0;
  });
}

std::uint64_t VoiceLook(const RegisterActivity& activity, int voice) {
  std::uint64_t writes = 0;
  std::uint64_t look = 0;
  for (const std::uint8_t base : kVoiceRegisters) {
    const auto reg = static_cast<std::uint8_t>(base + voice);
    writes += activity.writes_in_last_second(reg);
    look = look << 8 | activity.registers()[reg];
  }
  return look | writes << 24;
}

std::uint64_t OperatorLook(const RegisterFile& registers, int op) {
  // Waveform select decides which waveform sounds.
  std::uint64_t look = registers[opl2::kTest];
  for (const std::uint8_t base : kOperatorRegisters) {
    look = look << 8 | registers[base + opl2::OperatorOffset(op)];
  }
  return look;
}

}  // namespace host::inspector
