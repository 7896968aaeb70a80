// The emulated YM3812 against its reference, AdPlug's Nuked OPL3, on three register streams:
// the demonstration's (its writes in a headless run of 60 virtual seconds with K and Enter
// pressed, as bench_sound runs it), dense music (six melodic voices and the five drums all
// playing, tests/register_streams.h), and the same with a write at every sample, more than the
// chip takes (our worst case: blocks of a sample or two). In samples per CPU second, the two cores
// taking turns, round after round, so that what the machine does meanwhile falls on both alike.
//
//   build/bench/bench_core [rounds, default 7]    (bench/core pins it to one core)
#include <fmt/format.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "adplug_nuked.h"
#include "host/plan/key_script_syntax.h"
#include "machine/ym3812/chip.h"
#include "program_writes.h"
#include "register_streams.h"

namespace {

using testing_support::RegisterStream;

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

RegisterStream DemonstrationStream(std::uint64_t run_ns) {
  host::RunPlan plan;
  plan.keys = host::ParseKeyScript("2s:K,5s:Enter");
  plan.stops = {host::Moment::Time(run_ns)};
  return testing_support::ProgramWrites(plan);
}

// CPU seconds for one core to play the stream, the writes between the stretches of samples
// as the FM chip gives them.
double PlaySeconds(const std::function<std::unique_ptr<machine::OplCore>()>& make,
                   const RegisterStream& stream) {
  std::unique_ptr<machine::OplCore> core = make();
  const double start = CpuSeconds();
  const std::vector<std::int16_t> out = testing_support::Play(*core, stream);
  const double seconds = CpuSeconds() - start;
  if (out.empty()) {
    fmt::print("(nothing played)\n");
  }
  return seconds;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  const struct {
    std::string name;
    RegisterStream stream;
  } streams[] = {
      {"demonstration", DemonstrationStream(60 * machine::kNsPerSecond)},
      {"dense music", testing_support::DenseMusicStream(60 * machine::kOplSampleRate)},
      {"every sample", testing_support::WriteEverySampleStream(20 * machine::kOplSampleRate)},
  };
  const auto ours = [] { return std::make_unique<machine::ym3812::Chip>(); };
  const auto reference = [] { return std::make_unique<testing_support::AdplugNuked>(); };

  fmt::print("{:<14} {:>16} {:>16} {:>8}   ({} rounds, medians)\n", "stream", "ours Msamples/s",
             "Nuked Msamples/s", "speedup", rounds);
  for (const auto& [name, stream] : streams) {
    std::vector<double> our_seconds;
    std::vector<double> reference_seconds;
    for (int round = 0; round < rounds; ++round) {
      our_seconds.push_back(PlaySeconds(ours, stream));
      reference_seconds.push_back(PlaySeconds(reference, stream));
    }
    const double samples = static_cast<double>(stream.samples);
    const double our_rate = samples / Median(our_seconds) / 1e6;
    const double reference_rate = samples / Median(reference_seconds) / 1e6;
    fmt::print("{:<14} {:>16.2f} {:>16.2f} {:>8.2f}\n", name, our_rate, reference_rate,
               our_rate / reference_rate);
  }
  return 0;
}
