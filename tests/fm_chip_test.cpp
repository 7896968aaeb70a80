#include <gtest/gtest.h>

#include <vector>

#include "machine/fm_chip.h"
#include "machine/output_coupling.h"

namespace {

// A core that renders its count of samples so far and remembers where each write fell.
class CountingCore : public machine::OplCore {
 public:
  void Write(std::uint8_t reg, std::uint8_t value) override {
    writes.push_back({rendered, reg, value});
  }
  void Render(std::int16_t* mono, std::size_t count) override {
    for (std::size_t i = 0; i < count; ++i) {
      mono[i] = 0;
    }
    rendered += count;
  }
  struct Landed {
    std::uint64_t at_sample;
    std::uint8_t reg;
    std::uint8_t value;
  };
  std::vector<Landed> writes;
  std::uint64_t rendered = 0;
};

class AudioKept : public machine::AudioObserver {
 public:
  void AudioRendered(std::span<const std::int16_t> samples) override {
    kept.insert(kept.end(), samples.begin(), samples.end());
  }
  std::vector<std::int16_t> kept;
};

class AudioCount : public machine::AudioObserver {
 public:
  void AudioRendered(std::span<const std::int16_t> samples) override { total += samples.size(); }
  std::uint64_t total = 0;
};

TEST(FmChip, AWriteTakesEffectAtTheSampleItsTimeFallsInWithoutDrift) {
  machine::VirtualClock clock;
  auto core = std::make_unique<CountingCore>();
  CountingCore& counting = *core;
  machine::FmChip chip(clock, std::move(core));
  AudioCount audio;
  chip.AddAudioObserver(audio);

  // Sample n covers [n, n+1) / 49716 s; sample 1 begins at 20114.3 ns.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 0},
      {20'113, 0},
      {20'115, 1},
      {1'000'000'000, 49'716},
      {60'000'000'000 + 266'000, 60ull * 49'716 + 13},
  };
  // From absolute time, not summed steps: an hour in is exact too.
  EXPECT_EQ(machine::SampleAt(3'600'000'000'000 + 266'000, machine::kOplSampleRate),
            3'600ull * 49'716 + 13);
  for (const auto& [time_ns, sample] : cases) {
    clock.AdvanceTo(time_ns);
    chip.DeliverAudio(time_ns);  // as the PC does at every frame
    chip.PortWritten(machine::opl2::kAddressPort, 0xA0);
    chip.PortWritten(machine::opl2::kDataPort, 0x42);
    EXPECT_EQ(counting.writes.back().at_sample, sample) << time_ns;
    EXPECT_EQ(machine::SampleAt(time_ns, machine::kOplSampleRate), sample);
  }
  EXPECT_EQ(chip.registers()[0xA0], 0x42);
  EXPECT_EQ(chip.PortRead(machine::opl2::kAddressPort), 0x06);

  chip.DeliverAudio(clock.now_ns() + 1'000'000);
  EXPECT_EQ(audio.total, machine::SampleAt(clock.now_ns() + 1'000'000, machine::kOplSampleRate));
}

// A chip left silenced (every register 0) stands still for seconds, and its output then stands
// in for the core's; after it, the writes of a tone. Through all of it, every core's output is
// what the same core gives for the same writes at the same samples when it runs throughout.
TEST(FmChip, AStillChipRepeatsItsLevelAndGoesOnExactlyAsItsCoreWould) {
  struct Write {
    std::uint64_t at_sample;
    std::uint8_t reg;
    std::uint8_t value;
  };
  std::vector<Write> writes;
  const auto tone = [&](std::uint64_t at, std::uint8_t key_block) {
    for (const auto& [reg, value] :
         std::vector<std::pair<std::uint8_t, std::uint8_t>>{{0x20, 0x01},
                                                            {0x23, 0x01},
                                                            {0x43, 0x00},
                                                            {0x60, 0xF4},
                                                            {0x63, 0xF4},
                                                            {0x80, 0x77},
                                                            {0x83, 0x77},
                                                            {0xA0, 0x98},
                                                            {0xB0, key_block}}) {
      writes.push_back({at, reg, value});
    }
  };
  tone(100, 0x31);
  for (int reg = 0x20; reg <= 0xF5; ++reg) {  // silenced as the program leaves it, key held
    if (reg != 0xB0) {
      writes.push_back({5'000, static_cast<std::uint8_t>(reg), 0});
    }
  }
  writes.push_back({5'000, 0xB0, 0});
  tone(3 * machine::kOplSampleRate, 0x32);  // seconds later
  const std::uint64_t end = 4 * machine::kOplSampleRate;
  constexpr std::uint64_t kFrameNs = 14'268'000;

  for (const machine::OplCoreType& type : machine::OplCoreTypes()) {
    SCOPED_TRACE(std::string(type.name));
    std::unique_ptr<machine::OplCore> bare = type.make();
    machine::OutputCoupling coupling(machine::kOplSampleRate);
    std::vector<std::int16_t> expected(end);
    std::uint64_t rendered = 0;
    for (const Write& write : writes) {
      bare->Render(expected.data() + rendered, write.at_sample - rendered);
      rendered = write.at_sample;
      bare->Write(write.reg, write.value);
    }
    bare->Render(expected.data() + rendered, end - rendered);
    coupling.Filter(expected);

    machine::VirtualClock clock;
    machine::FmChip chip(clock, type.make());
    AudioKept audio;
    chip.AddAudioObserver(audio);
    // The audio leaves at every frame, as the PC delivers it, up to each write's time.
    const auto run_to = [&](std::uint64_t time_ns) {
      while (clock.now_ns() < time_ns) {
        clock.AdvanceTo(std::min(time_ns, clock.now_ns() + kFrameNs));
        chip.DeliverAudio(clock.now_ns());
      }
    };
    for (const Write& write : writes) {
      // The first time in the write's sample: the chip renders everything before it.
      run_to((write.at_sample * 1'000'000'000 + machine::kOplSampleRate - 1) /
             machine::kOplSampleRate);
      chip.PortWritten(machine::opl2::kAddressPort, write.reg);
      chip.PortWritten(machine::opl2::kDataPort, write.value);
    }
    run_to(end * 1'000'000'000 / machine::kOplSampleRate + 1);
    ASSERT_EQ(audio.kept.size(), end);
    EXPECT_EQ(audio.kept, expected);
  }
}

}  // namespace
