#include <gtest/gtest.h>

#include <random>

#include "host/window/window_picture.h"

namespace {

host::Picture Noise(int width, int height, std::mt19937& random) {
  host::Picture picture{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
  for (auto& level : picture.rgb) {
    level = static_cast<std::uint8_t>(random());
  }
  return picture;
}

std::vector<std::uint32_t> PixelsOf(const host::WindowPicture& window) {
  const std::uint32_t* pixels = window.pixels();
  return {pixels, pixels + std::size_t(window.width()) * window.height()};
}

// Redrawing only the box that a change reaches must leave the window exactly as drawing the
// new picture whole would, whatever the sizes (integer and fractional scales, shrinking too).
TEST(WindowPicture, AChangedBoxLeavesTheWindowAsAWholeRedrawWould) {
  std::mt19937 random(7);
  const struct {
    int source_width, source_height, window_width, window_height;
  } cases[] = {{320, 200, 960, 720},
               {720, 400, 960, 720},
               {320, 200, 1917, 1080},
               {640, 350, 333, 250},
               {720, 400, 100, 75}};
  for (const auto& c : cases) {
    host::WindowPicture window;
    window.Resize(c.window_width, c.window_height);
    host::Picture picture = Noise(c.source_width, c.source_height, random);
    EXPECT_EQ(window.Show(picture), (host::PixelBox{0, 0, c.window_width, c.window_height}));
    for (int change = 0; change < 20; ++change) {
      // A few pixels here and there, a corner, a whole row or column.
      const int x = static_cast<int>(random() % c.source_width);
      const int y = static_cast<int>(random() % c.source_height);
      const int width = 1 + static_cast<int>(random() % (change % 5 == 0 ? c.source_width : 3));
      const int height = 1 + static_cast<int>(random() % (change % 5 == 1 ? c.source_height : 9));
      for (int row = y; row < std::min(y + height, c.source_height); ++row) {
        for (int column = x; column < std::min(x + width, c.source_width); ++column) {
          picture.rgb[(std::size_t(row) * c.source_width + column) * 3 + random() % 3] ^= 0xA5;
        }
      }
      const host::PixelBox box = window.Show(picture);
      EXPECT_FALSE(box.empty());
      host::WindowPicture whole;
      whole.Resize(c.window_width, c.window_height);
      whole.Show(picture);
      ASSERT_EQ(PixelsOf(window), PixelsOf(whole))
          << c.source_width << "x" << c.source_height << " in " << c.window_width << "x"
          << c.window_height << ", change " << change;
    }
    EXPECT_TRUE(window.Show(picture).empty());  // nothing new, nothing to hand on
  }
}

// The picture takes the largest 4:3 area, centred; the rest stays black.
TEST(WindowPicture, ThePictureIsLetterboxedAtFourToThree) {
  const host::Picture white{4, 3, std::vector<std::uint8_t>(4 * 3 * 3, 0xFF)};
  const struct {
    int width, height;
    host::PixelBox area;
  } cases[] = {{960, 720, {0, 0, 960, 720}},
               {1280, 720, {160, 0, 960, 720}},
               {800, 1000, {0, 200, 800, 600}},
               {0, 0, {0, 0, 0, 0}}};
  for (const auto& c : cases) {
    host::WindowPicture window;
    window.Resize(c.width, c.height);
    window.Show(white);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool inside = x >= c.area.x && x < c.area.x + c.area.width && y >= c.area.y &&
                            y < c.area.y + c.area.height;
        ASSERT_EQ(window.pixels()[std::size_t(y) * c.width + x], inside ? 0xFFFFFFu : 0u)
            << c.width << "x" << c.height << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
