// Headless throughput: virtual seconds of the whole program emulated per second of host time.
#include <benchmark/benchmark.h>

#include "host/run/scripted_keyboard.h"
#include "machine/emulated_pc.h"
#include "program/control/program.h"

namespace {

constexpr std::uint64_t kVirtualRunNs = 10'000'000'000;

void BM_HeadlessTenVirtualSeconds(benchmark::State& state) {
  for (auto _ : state) {
    host::ScriptedKeyboard typist({}, {host::Moment::Time(kVirtualRunNs)});
    machine::EmulatedPc pc({}, typist);
    control::Program program(pc);
    try {
      program.Run();
    } catch (const machine::ProgramEnded&) {
    }
    benchmark::DoNotOptimize(pc.clock().now_ns());
  }
  state.counters["virtual_s_per_s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kVirtualRunNs / 1e9, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessTenVirtualSeconds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
