// What the window pays for a frame: composing the picture from the frame, then scaling it onto
// the default 960x720 window whole (a palette flash) or only the box a moving object touched.
#include <benchmark/benchmark.h>

#include "host/picture/picture.h"
#include "host/window/window_picture.h"

namespace {

constexpr int kWindowWidth = 960;
constexpr int kWindowHeight = 720;

// The demonstration's screen: black sky, green ground from row 150.
struct Screen {
  Screen() {
    for (std::size_t i = 0; i < graphics.size(); ++i) {
      graphics[i] = static_cast<std::uint8_t>(i / 320 < 150 ? 0 : 2);
    }
    palette[2] = {0, 14, 0};
    palette[7] = {42, 42, 42};
  }
  machine::Frame frame() const {
    return {0, 0, machine::kModeVga320x200, graphics, palette, text, cursor};
  }
  machine::GraphicsWindow graphics{};
  machine::Palette palette{};
  machine::TextScreen text{};
  machine::TextCursor cursor{};
};

void BM_ComposeMode13(benchmark::State& state) {
  const Screen screen;
  for (auto _ : state) {
    benchmark::DoNotOptimize(host::ComposePicture(screen.frame()));
  }
}
BENCHMARK(BM_ComposeMode13)->Unit(benchmark::kMicrosecond);

// Every pixel changes, as in a palette flash.
void BM_WindowWhole(benchmark::State& state) {
  Screen screen;
  host::WindowPicture window;
  window.Resize(kWindowWidth, kWindowHeight);
  std::uint8_t level = 0;
  for (auto _ : state) {
    level = static_cast<std::uint8_t>((level + 1) % 64);
    screen.palette[0] = {level, level, level};
    screen.palette[2].green = level;
    benchmark::DoNotOptimize(window.Show(host::ComposePicture(screen.frame())));
  }
}
BENCHMARK(BM_WindowWhole)->Unit(benchmark::kMicrosecond);

// An object of 2x8 pixels moves down one row.
void BM_WindowMovingObject(benchmark::State& state) {
  Screen screen;
  host::WindowPicture window;
  window.Resize(kWindowWidth, kWindowHeight);
  int row = 0;
  for (auto _ : state) {
    for (int y = 0; y < 8; ++y) {
      screen.graphics[(row + y) * 320 + 100] = screen.graphics[(row + y) * 320 + 101] = 0;
    }
    row = (row + 1) % 140;
    for (int y = 0; y < 8; ++y) {
      screen.graphics[(row + y) * 320 + 100] = screen.graphics[(row + y) * 320 + 101] = 7;
    }
    benchmark::DoNotOptimize(window.Show(host::ComposePicture(screen.frame())));
  }
}
BENCHMARK(BM_WindowMovingObject)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
