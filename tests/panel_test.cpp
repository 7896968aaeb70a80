// The inspector's panel: painted a frame at a time it ends as painted at once, its changed boxes
// hold every change, the window redraws only them, and picture files carry it beside the
// unchanged 4:3 canvas.
#include <gtest/gtest.h>

#include <random>

#include "host/inspector/chip_model.h"
#include "host/inspector/panel.h"
#include "host/window/window_picture.h"
#include "png_reader.h"
#include "run_binary.h"

namespace {

using host::inspector::ChipModel;
using host::inspector::PanelPainter;

constexpr std::uint32_t kRate = 48'000;
constexpr std::uint64_t kFrameNs = 14'268'000;  // about a VGA frame

// A run of the model: writes to a few registers and noisy sound, frame after frame.
struct Script {
  std::mt19937 random{11};
  std::uint64_t now_ns = 0;

  void Frame(ChipModel& model) {
    for (int write = 0; write < 8; ++write) {
      const auto reg = static_cast<std::uint8_t>(write % 3 == 0 ? 0xA0 : 0xB0 + random() % 2);
      model.RegisterWritten(now_ns + write * 1000, reg, static_cast<std::uint8_t>(random()));
    }
    if (now_ns / kFrameNs % 40 == 5) {
      model.RegisterWritten(now_ns + 9000, 0x43, static_cast<std::uint8_t>(random() % 64));
    }
    std::vector<std::int16_t> sound(kRate * kFrameNs / 1'000'000'000);
    for (auto& sample : sound) {
      sample = static_cast<std::int16_t>(static_cast<int>(random() % 20000) - 10000);
    }
    model.Hear(sound);
    now_ns += kFrameNs;
  }
};

host::Picture Apply(host::Picture before, const host::Picture& after,
                    const std::vector<host::PixelBox>& boxes) {
  for (const host::PixelBox& box : boxes) {
    for (int y = box.y; y < box.y + box.height; ++y) {
      for (int x = box.x; x < box.x + box.width; ++x) {
        for (int c = 0; c < 3; ++c) {
          const std::size_t at = (std::size_t(y) * after.width + x) * 3 + c;
          before.rgb[at] = after.rgb[at];
        }
      }
    }
  }
  return before;
}

TEST(Panel, PaintedFrameByFrameItEndsAsPaintedAtOnceAndItsBoxesHoldEveryChange) {
  Script script;
  ChipModel model(kRate);
  PanelPainter every_frame;
  host::Picture seen = every_frame.picture();
  for (int frame = 0; frame < 300; ++frame) {
    script.Frame(model);
    const auto changed = every_frame.Paint(model, script.now_ns);
    seen = Apply(seen, every_frame.picture(), changed);
    ASSERT_EQ(seen, every_frame.picture()) << "frame " << frame;
  }
  PanelPainter at_once;
  at_once.Paint(model, script.now_ns);
  EXPECT_EQ(at_once.picture(), every_frame.picture());
  // A second paint at the same moment changes nothing.
  EXPECT_TRUE(every_frame.Paint(model, script.now_ns).empty());
  // Half a second on, every glow has faded: the cells change again.
  EXPECT_FALSE(every_frame.Paint(model, script.now_ns + host::inspector::kWriteGlowNs).empty());
}

// The window redraws only the panel's changed boxes, and ends as a whole redraw would. The
// picture keeps its 4:3 box; the panel stands beside it at a whole zoom where the window has
// room, smaller (filtered) where it has not.
TEST(Panel, TheWindowRedrawsOnlyThePanelsChangedBoxes) {
  Script script;
  ChipModel model(kRate);
  PanelPainter painter;
  const host::Picture white{320, 200, std::vector<std::uint8_t>(320 * 200 * 3, 0xFF)};
  const struct {
    int width, height;
    host::PixelBox picture, panel;
  } cases[] = {
      {2280, 720, {220, 0, 960, 720}, {1180, 120, 880, 480}},
      {3000, 600, {660, 0, 800, 600}, {1460, 60, 880, 480}},
      {1920, 1000, {0, 110, 1040, 780}, {1040, 260, 880, 480}},
      {3400, 1000, {153, 0, 1333, 1000}, {1486, 20, 1760, 960}},
      {1000, 700, {0, 192, 421, 316}, {421, 192, 579, 316}},
  };
  for (const auto& c : cases) {
    host::WindowPicture window;
    window.Resize(c.width, c.height);
    window.PlacePanel(true, host::inspector::kPanelWidth, host::inspector::kPanelHeight);
    window.Show(white);
    window.ShowPanel(painter.picture(), {});
    for (int frame = 0; frame < 30; ++frame) {
      script.Frame(model);
      const auto changed = painter.Paint(model, script.now_ns);
      window.ShowPanel(painter.picture(), changed);
    }
    host::WindowPicture whole;
    whole.Resize(c.width, c.height);
    whole.PlacePanel(true, host::inspector::kPanelWidth, host::inspector::kPanelHeight);
    whole.Show(white);
    whole.ShowPanel(painter.picture(), {});
    const std::uint32_t* pixels = window.pixels();
    ASSERT_TRUE(std::equal(pixels, pixels + std::size_t(c.width) * c.height, whole.pixels()))
        << c.width << "x" << c.height;
    const auto at = [&](int x, int y) { return pixels[std::size_t(y) * c.width + x]; };
    const auto inside = [](const host::PixelBox& box, int x, int y) {
      return x >= box.x && x < box.x + box.width && y >= box.y && y < box.y + box.height;
    };
    constexpr std::uint32_t kPanelBackground = 0x101018;
    for (int y = 0; y < c.height; y += 7) {
      for (int x = 0; x < c.width; x += 7) {
        if (inside(c.picture, x, y)) {
          ASSERT_EQ(at(x, y), 0xFFFFFFu) << c.width << "x" << c.height << " at " << x << "," << y;
        } else if (!inside(c.panel, x, y)) {
          ASSERT_EQ(at(x, y), 0u) << c.width << "x" << c.height << " at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(at(c.panel.x, c.panel.y), kPanelBackground) << c.width << "x" << c.height;
    EXPECT_EQ(at(c.panel.x + c.panel.width - 1, c.panel.y + c.panel.height - 1), kPanelBackground)
        << c.width << "x" << c.height;
  }
}

TEST(Panel, PictureFilesCarryThePanelBesideTheUnchangedCanvas) {
  const auto folder = testing_support::TestFolder("panel-files");
  const std::vector<std::string> run = {"--headless", "--seconds", "2", "--keys",
                                        "1s:K",       "--scale",   "3"};
  auto with = run;
  with.insert(with.end(), {"--inspector", "--screenshot", (folder / "with.png@1.5s").string(),
                           "--frames", (folder / "frames").string()});
  auto without = run;
  without.insert(without.end(), {"--screenshot", (folder / "without.png@1.5s").string()});
  ASSERT_EQ(testing_support::RunFmnoise(with, folder).status, 0);
  ASSERT_EQ(testing_support::RunFmnoise(without, folder).status, 0);
  const auto panel = testing_support::ReadPng(folder / "with.png");
  const auto plain = testing_support::ReadPng(folder / "without.png");
  ASSERT_TRUE(panel && plain);
  ASSERT_EQ(plain->width, 960);
  ASSERT_EQ(panel->width, 960 + host::inspector::kPanelWidth);  // at scale 3 the panel is 1:1
  ASSERT_EQ(panel->height, 720);
  for (int y = 0; y < 720; ++y) {
    ASSERT_TRUE(std::equal(&plain->rgb[std::size_t(y) * 960 * 3],
                           &plain->rgb[std::size_t(y + 1) * 960 * 3],
                           &panel->rgb[std::size_t(y) * panel->width * 3]))
        << "row " << y;
  }
  // The frame at 1.5 s is the screenshot's.
  const auto frame = testing_support::ReadPng(folder / "frames" / "frame-000105.png");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->width, panel->width);
  std::filesystem::remove_all(folder);
}

}  // namespace
