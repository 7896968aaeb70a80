#include "host/inspector/inspect_text.h"

#include <fmt/format.h>

#include "host/inspector/chip_fields.h"
#include "host/inspector/field_legend.h"
#include "host/moment/moment.h"
#include "machine/opl2.h"

namespace host::inspector {
namespace opl2 = machine::opl2;

namespace {

constexpr int kRegistersALine = 16;

// An attenuation as a level: "-9.00 dB", and "0.00 dB" for none.
std::string Below(double attenuation_db, int decimals) {
  return attenuation_db > 0 ? fmt::format("-{:.{}f} dB", attenuation_db, decimals)
                            : fmt::format("{:.{}f} dB", 0.0, decimals);
}

std::string Multiple(const OperatorFields& op) {
  return op.multiple == 0 ? "x0.5" : fmt::format("x{}", static_cast<int>(op.multiple_factor));
}

std::string Time(std::uint64_t time_ns) {
  return FormatMoment(Moment::Time(time_ns));
}

}  // namespace

std::string GlobalLines(const RegisterFile& registers) {
  const GlobalFields g = DecodeGlobals(registers);
  std::string drums;
  for (int bit = static_cast<int>(g.drums.size()) - 1; bit >= 0; --bit) {
    drums += fmt::format(", {} {}", DrumName(bit), g.drums[bit] ? 1 : 0);
  }
  return fmt::format(
      "global 01: WSE {} ({} {})\n"
      "global 08: CSM {}, SEL {}\n"
      "global BD: DAM {} ({} {:.1f} dB), DVB {} ({} {} cents), RYT {} ({} {}){}\n",
      g.waveform_select ? 1 : 0, WordsFor("WSE"), g.waveform_select ? "on" : "off",
      g.composite_sine ? 1 : 0, g.note_select ? 1 : 0,
      g.tremolo_depth_db > opl2::kShallowTremoloDb ? 1 : 0, WordsFor("DAM"), g.tremolo_depth_db,
      g.vibrato_depth_cents > opl2::kShallowVibratoCents ? 1 : 0, WordsFor("DVB"),
      g.vibrato_depth_cents, g.rhythm ? 1 : 0, WordsFor("RYT"), g.rhythm ? "on" : "off", drums);
}

std::string VoiceLine(const RegisterFile& registers, int voice) {
  const VoiceFields v = DecodeVoice(registers, voice);
  return fmt::format(
      "voice {}: FNUM {}, BLOCK {}, KON {}, {:.2f} Hz, FB {}, CON {} ({}), operators {:02X} "
      "{:02X}\n",
      voice, v.fnum, v.block, v.key_on ? 1 : 0, v.frequency_hz, v.feedback, v.additive ? 1 : 0,
      WordsFor(v.additive ? "add" : "FM"), opl2::ModulatorOf(voice), opl2::CarrierOf(voice));
}

std::string OperatorLine(const RegisterFile& registers, int op) {
  const OperatorFields o = DecodeOperator(registers, op);
  const std::string waveform =
      o.waveform == o.waveform_sounding
          ? std::string(WaveformName(o.waveform))
          : fmt::format("{}; a sine while WSE is 0", WaveformName(o.waveform));
  return fmt::format(
      "operator {:02X}: voice {} {}, MULT {} ({}), KSR {}, EGT {}, VIB {}, AM {}, KSL {} ({:.1f} "
      "dB/oct), TL {} ({}), AR {}, DR {}, SL {} ({}), RR {}, WS {} ({})\n",
      o.offset, o.voice, WordsFor(o.carrier ? "c" : "m"), o.multiple, Multiple(o),
      o.key_scale_rate ? 1 : 0, o.sustain_held ? 1 : 0, o.vibrato ? 1 : 0, o.tremolo ? 1 : 0,
      o.key_scale_level, o.key_scale_db_per_octave, o.total_level, Below(o.attenuation_db, 2),
      o.attack_rate, o.decay_rate, o.sustain_level, Below(o.sustain_db, 0), o.release_rate,
      o.waveform, waveform);
}

std::string InspectText(std::string_view moment, std::uint64_t time_ns,
                        const RegisterActivity& activity, const SoundLevel& level) {
  const RegisterFile& registers = activity.registers();
  std::string text = fmt::format("fmnoise-inspect 1\nmoment {} at {}\n", moment, Time(time_ns));
  for (int reg = 0; reg < 256; ++reg) {
    text += fmt::format("{:02X}={:02X}{}", reg, registers[reg],
                        (reg + 1) % kRegistersALine == 0 ? "\n" : " ");
  }
  text += GlobalLines(registers);
  for (int voice = 0; voice < opl2::kVoices; ++voice) {
    text += VoiceLine(registers, voice);
  }
  for (int op = 0; op < opl2::kOperators; ++op) {
    text += OperatorLine(registers, op);
  }
  // The writes to numbers that hold no register (the silencing writes all 256) change nothing.
  for (int number = 0; number < 256; ++number) {
    const auto reg = static_cast<std::uint8_t>(number);
    const auto last = activity.last_written_ns(reg);
    if (last && opl2::IsChipRegister(reg)) {
      text += fmt::format("written {:02X}: last at {}, {} in the second before ({})\n", reg,
                          Time(*last), activity.writes_in_last_second(reg), RegisterName(reg));
    }
  }
  text += fmt::format("output: RMS {:.1f} dBFS, peak {:.1f} dBFS in the {} ms before\n",
                      level.rms_db, level.peak_db, kScopeSpanMs);
  return text;
}

}  // namespace host::inspector
