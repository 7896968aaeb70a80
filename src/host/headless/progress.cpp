#include "host/headless/progress.h"

#include <fmt/format.h>

#include <cstdio>

#include "host/platform/standard_output.h"

namespace host {
namespace {

constexpr auto kFirstDraw = std::chrono::seconds(1);  // a short run says nothing
constexpr auto kRedraw = std::chrono::milliseconds(250);
constexpr const char* kClearLine = "\r\x1b[K";

}  // namespace

Progress::Progress(std::optional<std::uint64_t> total_ns)
    : total_ns_(total_ns), next_draw_(start_ + kFirstDraw) {}

Progress::~Progress() {
  if (drawn_) {
    std::fputs(kClearLine, stderr);
    std::fflush(stderr);
  }
}

void Progress::Pace(std::uint64_t frame_start_ns) {
  const Clock::time_point now = Clock::now();
  if (now < next_draw_) {
    return;
  }
  next_draw_ = now + kRedraw;
  const double wall_s = std::chrono::duration<double>(now - start_).count();
  const double done_s = static_cast<double>(frame_start_ns) / 1e9;
  const double speed = done_s / wall_s;
  std::string line = fmt::format("{}fmnoise: {:.1f} s", kClearLine, done_s);
  if (total_ns_ && *total_ns_ > 0) {
    const double total_s = static_cast<double>(*total_ns_) / 1e9;
    line += fmt::format(" of {:.1f} s ({:.0f} %)", total_s, 100 * done_s / total_s);
    if (speed > 0) {
      line += fmt::format(", {:.1f}x real time, {:.0f} s left", speed,
                          std::max(0.0, (total_s - done_s) / speed));
    }
  } else {
    line += fmt::format(", {:.1f}x real time", speed);
  }
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  drawn_ = true;
}

}  // namespace host
