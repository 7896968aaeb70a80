// How close to its virtual time each register write reaches a real chip's serial line: a
// headless run with --opl serial:DEVICE played to a simulated board on a pseudo-terminal
// (tests/simulated_board.h), each write's arrival set against its virtual time in the run's
// trace. A pseudo-terminal carries bytes at once, so what arrives when is what fmnoise handed
// over when; the line's own 260.4 us a write is fmnoise's to keep, and the figures show that it
// does.
//
//   build/bench/bench_serial_line [virtual seconds, default 20] [speed, default 1]
//
// Per second of virtual time: the writes the run made and how late they arrived against the
// earliest of the run (its offset), mean and worst; then the worst second, and the run's wall
// time against its virtual time.
#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/platform/child_process.h"
#include "simulated_board.h"

namespace {

constexpr double kWriteTimeUs = 3 * 10 * 1e6 / 115200;  // three bytes of ten bits at 115200 baud
constexpr std::uint64_t kNsPerSecond = 1'000'000'000;

struct RunWrite {
  std::uint64_t time_ns;
  int reg;
  int value;
};

std::vector<RunWrite> WritesOfTrace(const std::filesystem::path& path) {
  std::ifstream trace(path);
  std::vector<RunWrite> writes;
  int selected = 0;
  for (std::string line; std::getline(trace, line);) {
    std::istringstream fields(line);
    std::uint64_t time_ns = 0;
    std::string event;
    std::string port;
    std::string value;
    if (!(fields >> time_ns >> event >> port >> value) || event != "out") {
      continue;
    }
    if (port == "0388") {
      selected = std::stoi(value, nullptr, 16);
    } else if (port == "0389") {
      writes.push_back({time_ns, selected, std::stoi(value, nullptr, 16)});
    }
  }
  return writes;
}

struct Second {
  int writes = 0;
  double late_sum_ms = 0;
  double late_max_ms = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string seconds = argc > 1 ? argv[1] : "20";
  const std::string speed = argc > 2 ? argv[2] : "1";
  const std::filesystem::path trace =
      std::filesystem::temp_directory_path() / fmt::format("bench-serial-{}.trace", ::getpid());
  testing_support::SimulatedBoard board;
  if (!board.ready()) {
    fmt::print(stderr, "bench_serial_line: no pseudo-terminal\n");
    return 1;
  }
  const auto started = std::chrono::steady_clock::now();
  {
    host::ChildProcess fmnoise(FMNOISE_BINARY,
                               {"--headless", "--seconds", seconds, "--speed", speed, "--opl",
                                "serial:" + board.device(), "--trace", trace.string()},
                               /*with_input=*/false);
    if (!fmnoise.Wait()) {
      fmt::print(stderr, "bench_serial_line: the run failed\n");
      return 1;
    }
  }
  const double wall_s =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const std::vector<testing_support::BoardWrite> arrived = board.Finish();
  const std::vector<RunWrite> sent = WritesOfTrace(trace);
  std::filesystem::remove(trace);
  const auto first =
      std::search(arrived.begin(), arrived.end(), sent.begin(), sent.end(),
                  [](const auto& got, const RunWrite& write) {
                    return got.bank == 0 && got.reg == write.reg && got.value == write.value;
                  });
  if (sent.empty() || first == arrived.end()) {
    fmt::print(stderr, "bench_serial_line: the run's writes did not arrive whole and in order\n");
    return 1;
  }

  std::vector<double> late_ms;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    late_ms.push_back(
        std::chrono::duration<double, std::milli>(first[i].arrived.time_since_epoch()).count() -
        sent[i].time_ns / 1e6);
  }
  const double earliest = *std::min_element(late_ms.begin(), late_ms.end());
  std::map<std::uint64_t, Second> by_second;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    Second& second = by_second[sent[i].time_ns / kNsPerSecond];
    const double late = late_ms[i] - earliest;
    ++second.writes;
    second.late_sum_ms += late;
    second.late_max_ms = std::max(second.late_max_ms, late);
  }
  fmt::print(
      "== a real chip's serial line, {} virtual seconds at --speed {}: {} writes, all "
      "arrived in order\n",
      seconds, speed, sent.size());
  const Second* worst = &by_second.begin()->second;
  std::uint64_t worst_at = by_second.begin()->first;
  for (const auto& [at, second] : by_second) {
    fmt::print(
        "second {:3}: {:4} writes ({:.3f} of the line's 3840), late {:.3f} ms on average, "
        "{:.3f} ms at worst\n",
        at, second.writes, second.writes * kWriteTimeUs / 1e6, second.late_sum_ms / second.writes,
        second.late_max_ms);
    if (second.late_sum_ms / second.writes > worst->late_sum_ms / worst->writes) {
      worst = &second;
      worst_at = at;
    }
  }
  const double worst_mean_us = 1000 * worst->late_sum_ms / worst->writes;
  fmt::print(
      "worst second: {}, late {:.3f} ms on average ({:.2f} of a write's 260.4 us), "
      "{:.3f} ms at worst\n",
      worst_at, worst_mean_us / 1000, worst_mean_us / kWriteTimeUs, worst->late_max_ms);
  fmt::print("wall time {:.2f} s for {} virtual seconds at --speed {} (line start-up included)\n",
             wall_s, seconds, speed);
  return 0;
}
