// What the window pays for a frame: composing the picture from the frame, the flash guard, then
// scaling it onto the default 960x720 window whole (a palette flash) or only the box a moving
// object touched; and, beside it, the inspector's panel painted and put into the window grown by
// it (on a display of 1920x1080, where it stands at 1:1 beside the picture).
#include <benchmark/benchmark.h>

#include <random>

#include "host/inspector/chip_model.h"
#include "host/inspector/panel.h"
#include "host/inspector/panel_arrangement.h"
#include "host/interactive/flash_guard.h"
#include "host/picture/picture.h"
#include "host/terminal/terminal_screen.h"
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

// The flash guard a frame, the picture of the demonstration composed already: the level alone
// of a frame shown as drawn (0), and lit frames softened, for the window (1) and for a terminal
// of 16 colours, whose nearest colours are looked up (2).
void BM_FlashGuard(benchmark::State& state) {
  Screen screen;
  const host::Picture dark = host::ComposePicture(screen.frame());
  screen.palette[0] = {30, 30, 30};
  screen.palette[2] = {0, 28, 0};
  const host::Picture lit = host::ComposePicture(screen.frame());
  const bool softened = state.range(0) > 0;
  host::FlashGuard guard(/*reduced_motion=*/softened);
  if (state.range(0) == 2) {
    guard.set_screen_colours([](const machine::Rgb& rgb) {
      return host::ShownColour(host::TerminalColours::kSixteen, rgb);
    });
  }
  double now_s = 0;
  for (auto _ : state) {
    host::Picture picture = softened ? lit : dark;
    benchmark::DoNotOptimize(guard.Show(picture, now_s += 1.0 / 70));
  }
}
BENCHMARK(BM_FlashGuard)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A frame of the demonstration as the inspector's model hears it: the noise's register writes
// (six a pass, a pass about every 2.3 ms) and a frame of noisy sound.
struct DemonstrationFrames {
  static constexpr std::uint32_t kRate = 48'000;
  static constexpr std::uint64_t kFrameNs = 14'268'000;
  static constexpr std::uint64_t kPassNs = 2'300'000;

  void Next(host::inspector::ChipModel& model) {
    for (std::uint64_t pass_ns = now_ns; pass_ns < now_ns + kFrameNs; pass_ns += kPassNs) {
      for (int write = 0; write < 6; ++write) {
        model.RegisterWritten(pass_ns + write * 266'000, write % 2 ? 0xB0 : 0xA0,
                              static_cast<std::uint8_t>(random()));
      }
    }
    for (auto& sample : sound) {
      sample = static_cast<std::int16_t>(static_cast<int>(random() % 16000) - 8000);
    }
    model.Hear(sound);
    now_ns += kFrameNs;
  }

  std::mt19937 random{5};
  std::vector<std::int16_t> sound = std::vector<std::int16_t>(kRate * kFrameNs / 1'000'000'000);
  std::uint64_t now_ns = 0;
};

// What the model costs a frame, shown or not (the noise made here is part of it).
void BM_PanelModelFrame(benchmark::State& state) {
  host::inspector::ChipModel model(DemonstrationFrames::kRate);
  DemonstrationFrames frames;
  for (auto _ : state) {
    frames.Next(model);
  }
}
BENCHMARK(BM_PanelModelFrame)->Unit(benchmark::kMicrosecond);

// The panel painted and its changed boxes put into the default window grown by it, on top of
// the model's frame.
void BM_PanelFrame(benchmark::State& state) {
  namespace inspector = host::inspector;
  inspector::ChipModel model(DemonstrationFrames::kRate);
  DemonstrationFrames frames;
  frames.Next(model);  // the voice in use
  constexpr inspector::PanelNames kNamings[] = {inspector::PanelNames::Legend};
  const inspector::PanelContents in_use =
      inspector::InUse(model.activity().registers(), inspector::PanelNames::Legend);
  const auto room = inspector::RoomForPanel(in_use, kNamings, kWindowHeight / 240,
                                            kWindowHeight / 240, 1920, 1080);
  const auto arrangement =
      inspector::Arrange(in_use, kNamings, room->width, room->height, kWindowHeight);
  inspector::PanelPainter painter(inspector::ShapeOf(arrangement->layout));
  painter.Paint(model, frames.now_ns);
  host::WindowPicture window;
  window.Resize(room->width, room->height);
  window.Place(&*arrangement);
  window.ShowPanel(painter.picture(), {});
  for (auto _ : state) {
    frames.Next(model);
    const auto changed = painter.Paint(model, frames.now_ns);
    benchmark::DoNotOptimize(window.ShowPanel(painter.picture(), changed));
  }
}
BENCHMARK(BM_PanelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
