#include <gtest/gtest.h>

#include <set>

#include "host/picture/picture.h"
#include "png_reader.h"
#include "run_binary.h"

namespace {

using testing_support::Colour;
using testing_support::PixelAt;
using testing_support::ReadPng;

TEST(Picture, SixBitLevelsBecomeEightBitsRounded) {
  const std::pair<int, int> levels[] = {{0, 0},    {14, 57},  {21, 85},  {22, 89},
                                        {28, 113}, {30, 121}, {42, 170}, {63, 255}};
  for (const auto& [six, eight] : levels) {
    EXPECT_EQ(host::EightBitLevel(static_cast<std::uint8_t>(six)), eight) << six;
  }
}

// Every source row and column weighs the same on the canvas: a lone white row (or column)
// brings the same total light wherever it stands.
TEST(Picture, ScalingGivesEverySourceRowAndColumnAnEvenWeight) {
  for (const auto& [width, height] : {std::pair{320, 200}, std::pair{720, 400}, {640, 350}}) {
    for (const int scale : {1, 4}) {
      std::optional<std::uint64_t> row_light;
      std::optional<std::uint64_t> column_light;
      for (const int line : {0, 1, 2, 7, height - 1}) {
        for (const bool row : {true, false}) {
          host::Picture source{width, height,
                               std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
          for (int i = 0; i < (row ? width : height); ++i) {
            const int x = row ? i : line;
            const int y = row ? line : i;
            source.rgb[(std::size_t(y) * width + x) * 3] = 255;
          }
          const host::Picture canvas = host::ScaleToCanvas(source, scale);
          ASSERT_EQ(canvas.width, 320 * scale);
          ASSERT_EQ(canvas.height, 240 * scale);
          std::uint64_t light = 0;
          for (std::size_t i = 0; i < canvas.rgb.size(); i += 3) {
            light += canvas.rgb[i];
          }
          auto& expected = row ? row_light : column_light;
          if (!expected) {
            expected = light;
          }
          // Rounding of each output pixel aside (half a level each).
          const double tolerance = 0.5 * (row ? canvas.width : canvas.height) * 3;
          EXPECT_NEAR(static_cast<double>(light), static_cast<double>(*expected), tolerance)
              << width << "x" << height << " scale " << scale << (row ? " row " : " column ")
              << line;
        }
      }
    }
  }
}

class Screenshots : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new std::filesystem::path(testing_support::TestFolder("screenshots"));
    const auto shot = [](const char* name, const char* when) {
      return (*folder_ / name).string() + when;
    };
    run_ = new testing_support::RunResult(testing_support::RunFmnoise(
        {"--headless", "--keys", "4s:X,6s:q", "--screenshot", shot("p5.png", "@p5"), "--screenshot",
         shot("p15.png", "@p15"), "--screenshot", shot("p95.png", "@p95"), "--screenshot",
         shot("after.png", "@3s"), "--screenshot", shot("help.png", ""), "--screenshot",
         shot("wait-a.png", "@5s"), "--screenshot", shot("wait-b.png", "@5.23s")},
        *folder_));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*folder_);
    delete folder_;
    delete run_;
  }
  static host::Picture Shot(const char* name) {
    const auto picture = ReadPng(*folder_ / name);
    EXPECT_TRUE(picture) << name;
    return picture.value_or(host::Picture{});
  }
  // The canvas pixel at the middle of mode 13h pixel (x, y): 4 canvas columns and 4.8 rows each.
  static Colour Mode13(const host::Picture& canvas, int x, int y) {
    return PixelAt(canvas, x * 4 + 2, static_cast<int>((y + 0.5) * 4.8));
  }

  static std::filesystem::path* folder_;
  static testing_support::RunResult* run_;
};
std::filesystem::path* Screenshots::folder_;
testing_support::RunResult* Screenshots::run_;

TEST_F(Screenshots, TheFirstFlashLightsTheGroundAndFadesTheBackgroundFromThirtyToTwentyTwo) {
  ASSERT_EQ(run_->status, 0) << run_->err;
  const host::Picture p5 = Shot("p5.png");
  ASSERT_EQ(p5.width, 1280);
  ASSERT_EQ(p5.height, 960);
  EXPECT_EQ(Mode13(p5, 100, 180), (Colour{0, 113, 0}));  // lit ground
  EXPECT_EQ(Mode13(p5, 100, 100), (Colour{0, 0, 0}));    // no fade step yet
  const host::Picture p15 = Shot("p15.png");
  EXPECT_EQ(Mode13(p15, 100, 180), (Colour{0, 113, 0}));
  EXPECT_EQ(Mode13(p15, 100, 100), (Colour{121, 121, 121}));           // level 30
  EXPECT_EQ(Mode13(Shot("p95.png"), 100, 100), (Colour{89, 89, 89}));  // level 22
  const host::Picture after = Shot("after.png");
  EXPECT_EQ(Mode13(after, 100, 180), (Colour{0, 57, 0}));  // entry 2: (0,14,0)
  EXPECT_EQ(Mode13(after, 100, 149), (Colour{0, 0, 0}));
  EXPECT_EQ(Mode13(after, 100, 150), (Colour{0, 57, 0}));
}

TEST_F(Screenshots, TheObjectIsStripedWithEntry7OnOddRowsAndEntry4OnEvenRows) {
  int striped = 0;
  for (const char* name : {"p5.png", "p15.png", "p95.png", "after.png"}) {
    const host::Picture shot = Shot(name);
    for (int y = 0; y < 150; ++y) {
      for (int x = 0; x < 320; ++x) {
        const Colour c = Mode13(shot, x, y);
        if (c == Colour{170, 0, 0}) {
          EXPECT_EQ(y % 2, 0) << name << " " << x << "," << y;
          ++striped;
        } else if (c == Colour{170, 170, 170}) {
          EXPECT_EQ(y % 2, 1) << name << " " << x << "," << y;
          ++striped;
        }
      }
    }
  }
  EXPECT_EQ(striped, 4 * 16);  // the whole object in every shot
}

TEST_F(Screenshots, TheHelpPageIsLightGreyOnBlackWithTheCursorBlinkingOnLine23) {
  const host::Picture help = Shot("help.png");
  ASSERT_EQ(help.width, 1280);
  // The text cells: 9x16 on 720x400, drawn onto 1280x960.
  std::set<int> greys;  // every pixel is a grey: black, light grey and the filter's steps
  for (std::size_t i = 0; i < help.rgb.size(); i += 3) {
    ASSERT_TRUE(help.rgb[i] == help.rgb[i + 1] && help.rgb[i + 1] == help.rgb[i + 2]) << i / 3;
    greys.insert(help.rgb[i]);
  }
  EXPECT_EQ(*greys.begin(), 0);     // black
  EXPECT_EQ(*greys.rbegin(), 170);  // light grey text
  // Line 23 (row 22): the cursor's underline in the bottom two lines of its first cell, on in
  // one of two shots a blink phase apart and off in the other.
  const auto underline = [](const host::Picture& shot) {
    const int y = static_cast<int>((22 * 16 + 15) * 2.4);  // line 15 of the cell
    return PixelAt(shot, 4, y) == Colour{170, 170, 170};
  };
  EXPECT_NE(underline(Shot("wait-a.png")), underline(Shot("wait-b.png")));
}

}  // namespace
