#include <gtest/gtest.h>

#include "machine/fm_chip.h"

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

}  // namespace
