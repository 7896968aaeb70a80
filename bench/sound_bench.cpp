// Headless throughput of the whole program with each emulator core, against the bare core
// rendering the same register stream at the same times: the overhead of everything that is
// ours (program, emulated PC, resampler, WAV and VGM recording). Last, the whole program with
// the default core against AdPlug's Nuked OPL3 alone on the same stream, the core it equals
// sample for sample.
//
//   build/bench/bench_sound [virtual seconds, default 60]
//
// With --paced, the bare nuked core instead renders the stream paced to real time, a frame's
// sound (1/70 s) at a time as the window does, and its CPU share of one core is set beside its
// share when run flat out: what real-time pacing itself costs on this machine.
//
//   build/bench/bench_sound --paced [virtual seconds, default 20]
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <thread>
#include <vector>

#include "adplug_nuked.h"
#include "host/plan/key_script_syntax.h"
#include "host/platform/file_sink.h"
#include "host/run/scripted_keyboard.h"
#include "host/run/session.h"

namespace {

struct Write {
  std::uint64_t time_ns;
  std::uint8_t reg;
  std::uint8_t value;
};

class WriteLog : public machine::FmWriteObserver {
 public:
  void RegisterWritten(std::uint64_t time_ns, std::uint8_t reg, std::uint8_t value) override {
    writes.push_back({time_ns, reg, value});
  }
  std::vector<Write> writes;
};

double CpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The whole program for `run_ns` of virtual time; its register writes into `log` if given.
std::uint64_t RunProgram(const machine::OplCoreType& core, std::uint64_t run_ns,
                         const std::vector<host::OutputRequest>& outputs, WriteLog* log) {
  host::RunPlan plan;
  plan.opl = &core;
  plan.keys = host::ParseKeyScript("2s:K,5s:Enter");
  plan.stops = {host::Moment::Time(run_ns)};
  plan.outputs = outputs;
  host::ScriptedKeyboard typist(plan.keys, plan.stops);
  host::Session session(plan, typist, nullptr, host::OpenFileSink);
  if (log != nullptr) {
    session.Listen(*log);
  }
  session.Finish(session.Run());
  return session.pc().clock().now_ns();
}

constexpr std::uint64_t kFrameNs = 14'268'463;  // one mode 13h frame, 1 / 70.086 Hz

// The bare core: the same writes at the same chip samples, and nothing else. Paced, it waits
// after every frame's worth of sound until the wall clock has caught up with it.
void RenderBare(std::unique_ptr<machine::OplCore> core, const std::vector<Write>& writes,
                std::uint64_t end_ns, bool paced = false) {
  std::vector<std::int16_t> buffer(4096);
  std::uint64_t rendered = 0;
  const auto start = std::chrono::steady_clock::now();
  std::uint64_t next_frame_ns = kFrameNs;
  const auto render_until = [&](std::uint64_t sample) {
    while (rendered < sample) {
      const std::uint64_t frame_end =
          paced ? machine::SampleAt(next_frame_ns, machine::kOplSampleRate) : sample;
      const auto count = static_cast<std::size_t>(
          std::min<std::uint64_t>({buffer.size(), sample - rendered, frame_end - rendered}));
      core->Render(buffer.data(), count);
      rendered += count;
      if (paced && rendered == frame_end) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(next_frame_ns));
        next_frame_ns += kFrameNs;
      }
    }
  };
  for (const Write& w : writes) {
    render_until(machine::SampleAt(w.time_ns, machine::kOplSampleRate));
    core->Write(w.reg, w.value);
  }
  render_until(machine::SampleAt(end_ns, machine::kOplSampleRate));
}

template <typename Work>
double BestOf3(Work work) {
  double best = 1e9;
  for (int i = 0; i < 3; ++i) {
    const double start = CpuSeconds();
    work();
    best = std::min(best, CpuSeconds() - start);
  }
  return best;
}

}  // namespace

// The nuked core's CPU share of one core at real time: flat out, and paced.
void ComparePaced(std::uint64_t run_ns) {
  WriteLog log;
  const std::uint64_t end_ns = RunProgram(*machine::OplCoreByName("nuked"), run_ns, {}, &log);
  const double seconds = static_cast<double>(end_ns) / 1e9;
  const double flat_s =
      BestOf3([&] { RenderBare(machine::OplCoreByName("nuked")->make(), log.writes, end_ns); });
  const double start = CpuSeconds();
  RenderBare(machine::OplCoreByName("nuked")->make(), log.writes, end_ns, /*paced=*/true);
  const double paced_s = CpuSeconds() - start;
  fmt::print(
      "bare nuked core at real time: flat out {:.1f} % of one core, paced {:.1f} %: {:.2f} x\n",
      100 * flat_s / seconds, 100 * paced_s / seconds, paced_s / flat_s);
}

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--paced") {
    ComparePaced(static_cast<std::uint64_t>((argc > 2 ? std::atof(argv[2]) : 20) * 1e9));
    return 0;
  }
  const double virtual_s = argc > 1 ? std::atof(argv[1]) : 60;
  const auto run_ns = static_cast<std::uint64_t>(virtual_s * 1e9);
  const std::filesystem::path folder = std::filesystem::temp_directory_path();
  const std::vector<host::OutputRequest> recordings = {
      {&host::OutputOf(host::OutputKind::Audio), folder / "fmnoise-bench.wav", std::nullopt},
      {&host::OutputOf(host::OutputKind::Vgm), folder / "fmnoise-bench.vgm", std::nullopt}};

  fmt::print("{:<6} {:>14} {:>14} {:>10}\n", "core", "program vs/s", "bare vs/s", "bare/prog");
  for (const machine::OplCoreType& kind : machine::OplCoreTypes()) {
    WriteLog log;
    const std::uint64_t end_ns = RunProgram(kind, run_ns, {}, &log);
    const double program_s = BestOf3([&] { RunProgram(kind, run_ns, recordings, nullptr); });
    const double bare_s = BestOf3([&] { RenderBare(kind.make(), log.writes, end_ns); });
    const double seconds = static_cast<double>(end_ns) / 1e9;
    fmt::print("{:<6} {:>14.1f} {:>14.1f} {:>10.3f}\n", kind.name, seconds / program_s,
               seconds / bare_s, bare_s / program_s);
    if (&kind == &machine::DefaultOplCore()) {
      const double reference_s = BestOf3([&] {
        RenderBare(std::make_unique<testing_support::AdplugNuked>(), log.writes, end_ns);
      });
      fmt::print(
          "the whole program with {} against AdPlug's Nuked OPL3 alone: {:.3f} of its CPU "
          "time ({:.1f} virtual seconds per CPU second)\n",
          kind.name, program_s / reference_s, seconds / reference_s);
    }
  }
  for (const host::OutputRequest& recording : recordings) {
    std::filesystem::remove(recording.path);
  }
}
