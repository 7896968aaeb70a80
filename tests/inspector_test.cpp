// The inspector: the register map's fields decoded as the chip's manual gives them, the model's
// text against the register file rebuilt from the trace, and the spectrogram's marks and levels.
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>

#include "host/inspector/chip_fields.h"
#include "host/inspector/inspect_text.h"
#include "host/inspector/register_activity.h"
#include "host/inspector/sound_window.h"
#include "host/plan/moment_syntax.h"
#include "machine/opl2.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using host::inspector::DecodeGlobals;
using host::inspector::DecodeOperator;
using host::inspector::DecodeVoice;
using host::inspector::RegisterFile;
using testing_support::ReadFile;
using testing_support::RunFmnoise;

RegisterFile With(std::initializer_list<std::pair<int, int>> writes) {
  RegisterFile registers{};
  for (const auto& [reg, value] : writes) {
    registers[reg] = static_cast<std::uint8_t>(value);
  }
  return registers;
}

// Operator 0 (offset 00, voice 0's modulator) with one register set, a few values a field.
struct OperatorCase {
  int reg;
  int value;
  double multiple;
  bool am, vib, egt, ksr;
  double ksl_db_per_octave;
  double attenuation_db;
  int ar, dr, sl_db, rr;
};

TEST(InspectorFields, OperatorRegistersDecodeAsTheManualGivesThem) {
  const OperatorCase cases[] = {
      // 20: AM VIB EGT KSR MULT; MULT 0 is a half, 11 repeats 10, 13 repeats 12, 14 is 15.
      {0x20, 0x00, 0.5, false, false, false, false, 0, 0, 0, 0, 0, 0},
      {0x20, 0x01, 1, false, false, false, false, 0, 0, 0, 0, 0, 0},
      {0x20, 0x0B, 10, false, false, false, false, 0, 0, 0, 0, 0, 0},
      {0x20, 0x0D, 12, false, false, false, false, 0, 0, 0, 0, 0, 0},
      {0x20, 0x0E, 15, false, false, false, false, 0, 0, 0, 0, 0, 0},
      {0x20, 0x87, 7, true, false, false, false, 0, 0, 0, 0, 0, 0},
      {0x20, 0x40, 0.5, false, true, false, false, 0, 0, 0, 0, 0, 0},
      {0x20, 0x20, 0.5, false, false, true, false, 0, 0, 0, 0, 0, 0},
      {0x20, 0x10, 0.5, false, false, false, true, 0, 0, 0, 0, 0, 0},
      // 40: KSL 1 is 3 dB an octave and 2 is 1.5; TL 0.75 dB a step.
      {0x40, 0x40, 0.5, false, false, false, false, 3.0, 0, 0, 0, 0, 0},
      {0x40, 0x80, 0.5, false, false, false, false, 1.5, 0, 0, 0, 0, 0},
      {0x40, 0xC0, 0.5, false, false, false, false, 6.0, 0, 0, 0, 0, 0},
      {0x40, 0x10, 0.5, false, false, false, false, 0, 12.0, 0, 0, 0, 0},
      {0x40, 0x3F, 0.5, false, false, false, false, 0, 47.25, 0, 0, 0, 0},
      // 60: AR DR; 80: SL (3 dB a step, 15 is 93 dB) RR.
      {0x60, 0xF1, 0.5, false, false, false, false, 0, 0, 15, 1, 0, 0},
      {0x60, 0x72, 0.5, false, false, false, false, 0, 0, 7, 2, 0, 0},
      {0x80, 0x2F, 0.5, false, false, false, false, 0, 0, 0, 0, 6, 15},
      {0x80, 0xE0, 0.5, false, false, false, false, 0, 0, 0, 0, 42, 0},
      {0x80, 0xF3, 0.5, false, false, false, false, 0, 0, 0, 0, 93, 3},
  };
  for (const OperatorCase& c : cases) {
    const auto op = DecodeOperator(With({{c.reg, c.value}}), 0);
    const std::string where = fmt::format("{:02X}={:02X}", c.reg, c.value);
    EXPECT_EQ(op.multiple_factor, c.multiple) << where;
    EXPECT_EQ(op.tremolo, c.am) << where;
    EXPECT_EQ(op.vibrato, c.vib) << where;
    EXPECT_EQ(op.sustain_held, c.egt) << where;
    EXPECT_EQ(op.key_scale_rate, c.ksr) << where;
    EXPECT_EQ(op.key_scale_db_per_octave, c.ksl_db_per_octave) << where;
    EXPECT_EQ(op.attenuation_db, c.attenuation_db) << where;
    EXPECT_EQ(op.attack_rate, c.ar) << where;
    EXPECT_EQ(op.decay_rate, c.dr) << where;
    EXPECT_EQ(op.sustain_db, c.sl_db) << where;
    EXPECT_EQ(op.release_rate, c.rr) << where;
  }
}

TEST(InspectorFields, OperatorsBelongToTheirVoicesAndWaveformsNeedWaveformSelect) {
  // Operator 9 is at offset 0B: voice 3's carrier; operator 6 at 08, its modulator.
  EXPECT_EQ(DecodeOperator({}, 9).offset, 0x0B);
  EXPECT_EQ(DecodeOperator({}, 9).voice, 3);
  EXPECT_TRUE(DecodeOperator({}, 9).carrier);
  EXPECT_EQ(DecodeOperator({}, 6).offset, 0x08);
  EXPECT_FALSE(DecodeOperator({}, 6).carrier);
  EXPECT_EQ(DecodeOperator({}, 17).offset, 0x15);
  EXPECT_EQ(DecodeOperator({}, 17).voice, 8);
  for (int voice = 0; voice < 9; ++voice) {
    int found = 0;
    for (int op = 0; op < 18; ++op) {
      found += DecodeOperator({}, op).voice == voice;
    }
    EXPECT_EQ(found, 2) << voice;
  }
  const auto quarter = DecodeOperator(With({{0xE3, 0x03}, {0x01, 0x20}}), 3);
  EXPECT_EQ(quarter.waveform, 3);
  EXPECT_EQ(quarter.waveform_sounding, 3);
  const auto without_select = DecodeOperator(With({{0xE3, 0x03}}), 3);
  EXPECT_EQ(without_select.waveform, 3);
  EXPECT_EQ(without_select.waveform_sounding, 0);
}

TEST(InspectorFields, VoiceRegistersGiveFnumBlockKeyAndFrequency) {
  struct Case {
    int a0, b0, c0;
    int fnum, block;
    bool key_on;
    double hz;
    int feedback;
    bool additive;
  };
  const Case cases[] = {
      // f = fnum * 49716 / 2^(20 - block)
      {0x00, 0x12, 0x00, 512, 4, false, 388.40625, 0, false},
      {0xFF, 0x3F, 0x0F, 1023, 7, true, 1023 * 49716.0 / 8192, 7, true},
      {0x98, 0x1F, 0x0A, 0x398, 7, false, 920 * 49716.0 / 8192, 5, false},
      {0x2D, 0x20, 0x01, 45, 0, true, 45 * 49716.0 / 1048576, 0, true},
  };
  for (const Case& c : cases) {
    const auto voice = DecodeVoice(With({{0xA4, c.a0}, {0xB4, c.b0}, {0xC4, c.c0}}), 4);
    EXPECT_EQ(voice.fnum, c.fnum) << c.a0 << " " << c.b0;
    EXPECT_EQ(voice.block, c.block) << c.b0;
    EXPECT_EQ(voice.key_on, c.key_on) << c.b0;
    EXPECT_DOUBLE_EQ(voice.frequency_hz, c.hz) << c.a0 << " " << c.b0;
    EXPECT_EQ(voice.feedback, c.feedback) << c.c0;
    EXPECT_EQ(voice.additive, c.additive) << c.c0;
    EXPECT_EQ(DecodeVoice(With({{0xA4, c.a0}, {0xB4, c.b0}}), 3).fnum, 0);  // its neighbour
  }
}

TEST(InspectorFields, GlobalRegistersGiveTheirSwitchesAndDepths) {
  const auto none = DecodeGlobals({});
  EXPECT_FALSE(none.waveform_select);
  EXPECT_EQ(none.tremolo_depth_db, 1.0);
  EXPECT_EQ(none.vibrato_depth_cents, 7);
  const auto all = DecodeGlobals(With({{0x01, 0x20}, {0x08, 0xC0}, {0xBD, 0xFF}}));
  EXPECT_TRUE(all.waveform_select);
  EXPECT_TRUE(all.composite_sine);
  EXPECT_TRUE(all.note_select);
  EXPECT_EQ(all.tremolo_depth_db, 4.8);
  EXPECT_EQ(all.vibrato_depth_cents, 14);
  EXPECT_TRUE(all.rhythm);
  EXPECT_THAT(all.drums, ::testing::Each(true));
  // BD 0x11: the bass drum (bit 4) and the hi-hat (bit 0).
  const auto two = DecodeGlobals(With({{0xBD, 0x11}, {0x08, 0x40}}));
  EXPECT_FALSE(two.composite_sine);
  EXPECT_TRUE(two.note_select);
  EXPECT_THAT(two.drums, ::testing::ElementsAre(true, false, false, false, true));
  EXPECT_EQ(host::inspector::DrumName(4), std::string("BD"));
}

TEST(InspectorFields, RegistersAreNamedAndGapsAreNot) {
  EXPECT_EQ(host::inspector::RegisterName(0xA0), "voice 0 F-number low");
  EXPECT_EQ(host::inspector::RegisterName(0xB8), "voice 8 key/block/F-number high");
  EXPECT_EQ(host::inspector::RegisterName(0x75), "operator 15 attack/decay");
  EXPECT_EQ(host::inspector::RegisterName(0xBD), "depths/rhythm");
  for (const int gap : {0x00, 0x05, 0x26, 0x2E, 0xA9, 0xBE, 0xF6, 0xFF}) {
    EXPECT_EQ(host::inspector::RegisterName(static_cast<std::uint8_t>(gap)), "") << gap;
  }
}

TEST(InspectorActivity, WritesCountForOneSecondOfVirtualTime) {
  host::inspector::RegisterActivity activity;
  activity.RegisterWritten(100, 0xA0, 1);
  activity.RegisterWritten(600'000'000, 0xA0, 2);
  activity.RegisterWritten(700'000'000, 0xB0, 3);
  EXPECT_EQ(activity.writes_in_last_second(0xA0), 2u);
  activity.Advance(1'000'000'099);
  EXPECT_EQ(activity.writes_in_last_second(0xA0), 2u);
  activity.Advance(1'000'000'100);  // the first is a second old
  EXPECT_EQ(activity.writes_in_last_second(0xA0), 1u);
  EXPECT_EQ(activity.writes_in_last_second(0xB0), 1u);
  activity.Advance(1'700'000'000);
  EXPECT_EQ(activity.writes_in_last_second(0xB0), 0u);
  EXPECT_EQ(activity.registers()[0xA0], 2);
  EXPECT_EQ(activity.last_written_ns(0xA0), 600'000'000u);
  EXPECT_EQ(activity.last_written_ns(0xA1), std::nullopt);
}

TEST(InspectorSound, LevelsAreInDecibelsOfFullScale) {
  host::inspector::SoundWindow sound(48'000, 4096);
  std::vector<std::int16_t> square(960);
  for (std::size_t i = 0; i < square.size(); ++i) {
    square[i] = i % 2 ? -16384 : 16384;  // half of full scale
  }
  sound.Hear(std::vector<std::int16_t>(960, 0));
  sound.Hear(square);
  const auto loud = sound.LevelOf(1920, sound.SamplesIn(20));
  EXPECT_NEAR(loud.rms_db, -6.02, 0.01);
  EXPECT_NEAR(loud.peak_db, -6.02, 0.01);
  EXPECT_EQ(sound.LevelOf(960, 960).rms_db, host::inspector::kSilenceDb);
  const auto half = sound.LevelOf(1440, 960);  // half silence, half square: 3 dB less
  EXPECT_NEAR(half.rms_db, -9.03, 0.01);
  // The ring keeps the newest samples: after many more, the square is gone.
  sound.Hear(std::vector<std::int16_t>(8192, 0));
  EXPECT_EQ(sound.LevelOf(1920, 960).rms_db, host::inspector::kSilenceDb);
}

// The register file and its writes as the trace has them, up to a moment.
struct TraceChip {
  std::map<std::uint64_t, std::uint64_t> pass_times;  // pass -> its key read's time
  struct Write {
    std::uint64_t time_ns;
    int reg;
    int value;
  };
  std::vector<Write> writes;
};

TraceChip ReadTraceChip(const std::string& trace) {
  TraceChip chip;
  int selected = 0;
  std::uint64_t polls = 0;
  for (const auto& e : testing_support::ParseTrace(trace)) {
    if (e.text.starts_with("out 0388 ")) {
      selected = std::stoi(e.text.substr(9), nullptr, 16);
    } else if (e.text.starts_with("out 0389 ")) {
      chip.writes.push_back({e.time_ns, selected, std::stoi(e.text.substr(9), nullptr, 16)});
    } else if (e.text == "key" || e.text.starts_with("key ")) {
      chip.pass_times[++polls] = e.time_ns;
    }
  }
  return chip;
}

// The sections of an inspection: "registers" (the 16 RR=VV lines), "voice", "operator",
// "written", and the rest by their first word.
std::map<std::string, std::vector<std::string>> Sections(const std::string& text) {
  std::map<std::string, std::vector<std::string>> sections;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string word = line.substr(0, line.find_first_of(" =:"));
    sections[word.size() == 2 && line[2] == '=' ? "registers" : word].push_back(line);
  }
  return sections;
}

// For scripted runs, an inspection at a moment is the register file rebuilt from the trace's
// out 0388/0389 pairs up to that moment, with the last writes and the counts of the second
// before it.
TEST(Inspection, AtEveryMomentMatchesTheRegisterFileRebuiltFromTheTrace) {
  const auto folder = testing_support::TestFolder("inspect");
  const std::vector<std::string> moments = {"0.05s", "0.1s", "p1", "p400", "1.2s", "3.0625s"};
  std::vector<std::string> args = {"--headless",
                                   "--seconds",
                                   "4",
                                   "--keys",
                                   "1s:K,2s:P",
                                   "--trace",
                                   (folder / "run.trace").string(),
                                   "--inspect",
                                   (folder / "final.txt").string()};
  for (std::size_t i = 0; i < moments.size(); ++i) {
    args.push_back("--inspect");
    args.push_back((folder / fmt::format("{}.txt@{}", i, moments[i])).string());
  }
  const auto run = RunFmnoise(args, folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const TraceChip chip = ReadTraceChip(ReadFile(folder / "run.trace"));

  std::vector<std::pair<std::string, std::string>> files;  // name, moment
  for (std::size_t i = 0; i < moments.size(); ++i) {
    files.emplace_back(fmt::format("{}.txt", i), moments[i]);
  }
  files.emplace_back("final.txt", "");
  for (const auto& [name, moment] : files) {
    const std::string text = ReadFile(folder / name);
    auto sections = Sections(text);
    ASSERT_EQ(sections.at("fmnoise-inspect").size(), 1u) << name;
    const std::string moment_line = sections.at("moment").at(0);
    // "moment M at T": M as asked, T the moment's time as the key scripts write one.
    ASSERT_TRUE(moment_line.starts_with("moment ")) << moment_line;
    const std::size_t at = moment_line.rfind(" at ");
    ASSERT_NE(at, std::string::npos) << moment_line;
    const std::string asked = moment_line.substr(7, at - 7);
    const host::Moment when = host::ParseMoment(moment_line.substr(at + 4));
    ASSERT_FALSE(when.is_pass()) << moment_line;
    const std::uint64_t at_ns = when.at;
    if (moment.empty()) {
      EXPECT_EQ(asked, "final key wait");
    } else if (moment.starts_with('p')) {
      EXPECT_EQ(asked, moment);
      EXPECT_EQ(at_ns, chip.pass_times.at(std::stoull(moment.substr(1)))) << name;
    } else {
      EXPECT_EQ(asked, host::FormatMoment(host::ParseMoment(moment)));
      EXPECT_EQ(at_ns, host::ParseMoment(moment).at) << name;
    }

    // Rebuilt: every write by then (a pass's: before its key read, which comes later in time).
    RegisterFile registers{};
    std::map<int, std::uint64_t> last;
    std::map<int, int> in_last_second;
    for (const auto& write : chip.writes) {
      if (write.time_ns > at_ns || (moment.starts_with('p') && write.time_ns == at_ns)) {
        break;
      }
      registers[write.reg] = static_cast<std::uint8_t>(write.value);
      last[write.reg] = write.time_ns;
      in_last_second[write.reg] += at_ns - write.time_ns < 1'000'000'000;
    }
    std::vector<std::string> expected_registers;
    for (int row = 0; row < 16; ++row) {
      std::string line;
      for (int column = 0; column < 16; ++column) {
        line += fmt::format("{}{:02X}={:02X}", column ? " " : "", row * 16 + column,
                            registers[row * 16 + column]);
      }
      expected_registers.push_back(line);
    }
    EXPECT_EQ(sections.at("registers"), expected_registers) << name;
    std::vector<std::string> expected_voices;
    for (int voice = 0; voice < 9; ++voice) {
      std::string line = host::inspector::VoiceLine(registers, voice);
      expected_voices.push_back(line.substr(0, line.size() - 1));
    }
    EXPECT_EQ(sections.at("voice"), expected_voices) << name;
    EXPECT_EQ(sections.at("operator").size(), 18u) << name;
    std::vector<std::string> expected_written;
    for (const auto& [reg, time_ns] : last) {
      if (machine::opl2::IsChipRegister(static_cast<std::uint8_t>(reg))) {
        expected_written.push_back(
            fmt::format("written {:02X}: last at {}.{:09}s, {} in the second before ({})", reg,
                        time_ns / 1'000'000'000, time_ns % 1'000'000'000, in_last_second[reg],
                        host::inspector::RegisterName(static_cast<std::uint8_t>(reg))));
      }
    }
    EXPECT_EQ(sections["written"], expected_written) << name;
    ASSERT_EQ(sections.at("output").size(), 1u) << name;
  }
  // Before the program's first write the chip is silent; once the noise runs it is not.
  EXPECT_THAT(ReadFile(folder / "0.txt"),
              ::testing::HasSubstr("output: RMS -96.0 dBFS, peak -96.0 dBFS"));
  EXPECT_THAT(ReadFile(folder / "4.txt"), ::testing::Not(::testing::HasSubstr("RMS -96.0")));
  std::filesystem::remove_all(folder);
}

TEST(Inspection, AMomentAfterTheRunIsReportedAndNoFileIsLeft) {
  const auto folder = testing_support::TestFolder("inspect-late");
  const auto late = folder / "late.txt";
  const auto run =
      RunFmnoise({"--headless", "--seconds", "1", "--inspect", late.string() + "@p100000"}, folder);
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, ::testing::HasSubstr("no inspection " + late.string()));
  EXPECT_FALSE(std::filesystem::exists(late));
  std::filesystem::remove_all(folder);
}

}  // namespace
