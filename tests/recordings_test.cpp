// What a headless run records: the sound, and the register writes as VGM and DRO.
#include <adplug/adplug.h>
#include <adplug/silentopl.h>
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include "host/recorders/dro_writer.h"
#include "machine/opl_core.h"
#include "register_file_readers.h"
#include "run_binary.h"
#include "trace_reader.h"

namespace {

using testing_support::ReadFile;
using testing_support::RunFmnoise;
using testing_support::TimedWrite;

// 13 virtual seconds: three keyed impacts a few seconds apart, the exit at 12 s, a key to end
// the final wait at 13 s.
const std::vector<std::string> kRun = {"--headless", "--seconds", "15", "--keys",
                                       "3s:K,6s:k,9s:Enter,12s:X,13s:q"};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::vector<float> ReadSound(const std::filesystem::path& path, int* rate) {
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  EXPECT_NE(file, nullptr) << path;
  if (file == nullptr) {
    return {};
  }
  EXPECT_EQ(info.channels, 1);
  *rate = info.samplerate;
  std::vector<float> samples(static_cast<std::size_t>(info.frames));
  EXPECT_EQ(sf_readf_float(file, samples.data(), info.frames), info.frames);
  sf_close(file);
  return samples;
}

double Rms(const std::vector<float>& samples, int rate, double from_s, double to_s) {
  const auto first = static_cast<std::size_t>(std::max(0.0, from_s) * rate);
  const auto last = std::min(samples.size(), static_cast<std::size_t>(to_s * rate));
  double sum = 0;
  for (std::size_t i = first; i < last; ++i) {
    sum += static_cast<double>(samples[i]) * samples[i];
  }
  return last > first ? std::sqrt(sum / static_cast<double>(last - first)) : 0;
}

// The key-on data writes that follow a key-off of voice 0: the retriggers.
std::vector<std::uint64_t> RetriggerSamples(const std::vector<TimedWrite>& writes) {
  std::vector<std::uint64_t> at;
  for (std::size_t i = 1; i < writes.size(); ++i) {
    if (writes[i].reg == 0xB0 && writes[i].value == 0x20 && writes[i - 1].reg == 0xB0 &&
        writes[i - 1].value == 0x00) {
      at.push_back(writes[i].at);
    }
  }
  return at;
}

class Sound : public ::testing::TestWithParam<std::string> {};

TEST_P(Sound, RetriggersAfterAQuietGapStandOutAndTheExitIsSilent) {
  const auto folder = testing_support::TestFolder("sound-" + GetParam());
  const auto wav = folder / "run.wav";
  const auto vgm_path = folder / "run.vgm";
  const auto run = RunFmnoise(
      With(kRun, {"--opl", GetParam(), "--audio", wav.string(), "--vgm", vgm_path.string()}),
      folder);
  ASSERT_EQ(run.status, 0) << run.err;
  int rate = 0;
  const std::vector<float> sound = ReadSound(wav, &rate);
  const auto vgm = testing_support::ReadVgm(ReadFile(vgm_path));
  ASSERT_TRUE(vgm);
  EXPECT_EQ(rate, 48000);
  EXPECT_EQ(sound.size(), 13u * 48000);  // the run ends when the final wait ends, at 13 s
  EXPECT_GT(Rms(sound, rate, 0, 12), 0.01);

  int measured = 0;
  double last_s = -10;
  for (const std::uint64_t sample : RetriggerSamples(vgm->writes)) {
    const double at_s = static_cast<double>(sample) / 44100;
    if (at_s - last_s > 1.0) {
      const double before = Rms(sound, rate, at_s - 0.05, at_s);
      const double after = Rms(sound, rate, at_s, at_s + 0.05);
      EXPECT_GT(after, 2 * before) << GetParam() << " retrigger at " << at_s << " s";
      ++measured;
    }
    last_s = at_s;
  }
  EXPECT_GE(measured, 3);
  // The exit's silencing at 12 s: from half a second after it to the end, nothing.
  EXPECT_LT(Rms(sound, rate, 12.5, 13), 1.0 / 32768);
  std::filesystem::remove_all(folder);
}

std::vector<std::string> CoreNames() {
  std::vector<std::string> names;
  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    names.emplace_back(type.name);
  }
  return names;
}

INSTANTIATE_TEST_SUITE_P(EveryCore, Sound, ::testing::ValuesIn(CoreNames()));

TEST(Recordings, VgmAndDroHoldTheTracesRegisterWritesAndAdPlugLoadsBoth) {
  const auto folder = testing_support::TestFolder("register-files");
  const auto trace_path = folder / "run.trace";
  const auto vgm_path = folder / "run.vgm";
  const auto dro_path = folder / "run.dro";
  const auto run = RunFmnoise(With(kRun, {"--trace", trace_path.string(), "--vgm",
                                          vgm_path.string(), "--dro", dro_path.string()}),
                              folder);
  ASSERT_EQ(run.status, 0) << run.err;

  // The trace's register writes: the data write's time, the register its address write chose.
  std::vector<std::pair<std::uint64_t, std::pair<int, int>>> writes;
  std::uint64_t end_ns = 0;
  int selected = -1;
  for (const auto& e : testing_support::ParseTrace(ReadFile(trace_path))) {
    if (e.text.starts_with("out 0388 ")) {
      selected = std::stoi(e.text.substr(9), nullptr, 16);
    } else if (e.text.starts_with("out 0389 ")) {
      writes.push_back({e.time_ns, {selected, std::stoi(e.text.substr(9), nullptr, 16)}});
    } else if (e.text.starts_with("end ")) {
      end_ns = e.time_ns;
    }
  }
  ASSERT_EQ(end_ns, 13'000'000'000u);

  const std::string vgm_bytes = ReadFile(vgm_path);
  const auto vgm = testing_support::ReadVgm(vgm_bytes);
  ASSERT_TRUE(vgm);
  EXPECT_EQ(vgm->eof_offset, vgm_bytes.size() - 4);
  EXPECT_EQ(vgm->version, 0x151u);
  EXPECT_EQ(vgm->ym3812_clock, 3'579'545u);
  EXPECT_TRUE(vgm->ended);
  EXPECT_EQ(vgm->total_samples, 13u * 44100);
  EXPECT_EQ(vgm->samples_waited, vgm->total_samples);
  ASSERT_EQ(vgm->gd3.size(), 11u);
  // Track, game, system, author (English; the Japanese ones empty), date, converted by, notes.
  EXPECT_EQ(vgm->gd3[0], "ZORVAK - Simple FM Noise");
  EXPECT_EQ(vgm->gd3[2], "ZORVAK");
  EXPECT_EQ(vgm->gd3[4], "IBM PC/AT, AdLib (YM3812)");
  EXPECT_EQ(vgm->gd3[6], "Miro, Tavi, Pelka, Rundo, Lasse");
  EXPECT_EQ(vgm->gd3[8], "1989");
  EXPECT_TRUE(vgm->gd3[9].starts_with("fmnoise ")) << vgm->gd3[9];
  EXPECT_TRUE(vgm->gd3[10].starts_with("Recorded ")) << vgm->gd3[10];
  ASSERT_EQ(vgm->writes.size(), writes.size());
  for (std::size_t i = 0; i < writes.size(); ++i) {
    const auto& [time_ns, write] = writes[i];
    const TimedWrite expected{time_ns * 44100 / 1'000'000'000,
                              static_cast<std::uint8_t>(write.first),
                              static_cast<std::uint8_t>(write.second)};
    ASSERT_EQ(vgm->writes[i], expected) << "write " << i;
  }

  const auto dro = testing_support::ReadDro(ReadFile(dro_path));
  ASSERT_TRUE(dro);
  EXPECT_EQ(dro->hardware, 0);
  EXPECT_EQ(dro->codemap, host::DroWriter::ChipRegisters());
  EXPECT_EQ(dro->codemap.size(), 123u);
  EXPECT_EQ(dro->length_ms, 13'000u);
  EXPECT_EQ(dro->ms_waited, 13'000u);
  std::vector<TimedWrite> kept;
  for (const auto& [time_ns, write] : writes) {
    const auto& registers = dro->codemap;
    if (std::find(registers.begin(), registers.end(), write.first) != registers.end()) {
      kept.push_back({time_ns / 1'000'000, static_cast<std::uint8_t>(write.first),
                      static_cast<std::uint8_t>(write.second)});
    }
  }
  EXPECT_EQ(dro->writes, kept);
  EXPECT_LT(kept.size(), writes.size());  // the silencing's writes to absent registers

  CSilentopl opl;
  for (const auto& path : {vgm_path, dro_path}) {
    CPlayer* player = CAdPlug::factory(path.string(), &opl);
    ASSERT_NE(player, nullptr) << path;
    if (path == dro_path) {
      EXPECT_EQ(player->songlength(), 13'000u);
    } else {
      EXPECT_EQ(player->gettype(), "Video Game Music 1.51 (OPL2)");
      EXPECT_EQ(player->gettitle(), "ZORVAK - Simple FM Noise");
    }
    delete player;
  }
  std::filesystem::remove_all(folder);
}

TEST(Recordings, TwoRunsWithTheSameKeysGiveByteIdenticalFiles) {
  const auto folder = testing_support::TestFolder("identical");
  std::vector<std::string> names = {"run.wav", "run.flac", "run.vgm", "run.dro", "run.trace"};
  std::vector<std::string> first;
  for (int run = 0; run < 2; ++run) {
    const auto result =
        RunFmnoise(With(kRun, {"--audio", (folder / names[0]).string(), "--vgm",
                               (folder / names[2]).string(), "--dro", (folder / names[3]).string(),
                               "--trace", (folder / names[4]).string()}),
                   folder);
    ASSERT_EQ(result.status, 0) << result.err;
    // FLAC from its own run: one audio file a run.
    ASSERT_EQ(RunFmnoise(With(kRun, {"--audio", (folder / names[1]).string()}), folder).status, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string bytes = ReadFile(folder / names[i]);
      EXPECT_GT(bytes.size(), 1000u) << names[i];
      if (run == 0) {
        first.push_back(bytes);
      } else {
        EXPECT_TRUE(bytes == first[i]) << names[i] << " differs";
      }
    }
  }
  int rate = 0;
  EXPECT_EQ(ReadSound(folder / names[1], &rate).size(), 13u * 48000);
  std::filesystem::remove_all(folder);
}

}  // namespace
