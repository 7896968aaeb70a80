// The inspector's panel: painted a frame at a time it ends as painted at once, its changed boxes
// hold every change, and picture files carry it beside the unchanged 4:3 canvas.
#include <gtest/gtest.h>

#include <random>

#include "host/inspector/chip_model.h"
#include "host/inspector/panel.h"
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

TEST(Panel, PictureFilesCarryThePanelBesideTheUnchangedCanvas) {
  const auto folder = testing_support::TestFolder("panel-files");
  const std::vector<std::string> run = {"--headless", "--seconds", "2", "--keys",
                                        "1s:K",       "--scale",   "2"};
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
  ASSERT_EQ(plain->width, 640);
  ASSERT_EQ(panel->width, 640 + host::inspector::kPanelWidth);  // at scale 2 the panel is 1:1
  ASSERT_EQ(panel->height, 480);
  for (int y = 0; y < 480; ++y) {
    ASSERT_TRUE(std::equal(&plain->rgb[std::size_t(y) * 640 * 3],
                           &plain->rgb[std::size_t(y + 1) * 640 * 3],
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
