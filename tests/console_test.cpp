#include <gtest/gtest.h>

#include <string>

#include "machine/console.h"

namespace {

using machine::Console;
using machine::Video;

std::string Row(const Video& video, int row) {
  std::string text;
  for (int c = 0; c < machine::kTextColumns; ++c) {
    text += static_cast<char>(video.text()[row * machine::kTextColumns + c].character);
  }
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

struct ConsoleFixture : ::testing::Test {
  machine::VirtualClock clock;
  Video video{clock};
  Console console{video};
};

TEST_F(ConsoleFixture, TextThatDoesNotFitStartsOnTheNextRowAndATextThatFitsStays) {
  console.Print(std::string(70, 'a'));
  console.Print(std::string(10, 'b'));  // 70 + 10 = 80 fits exactly
  EXPECT_EQ(Row(video, 0), std::string(70, 'a') + std::string(10, 'b'));
  // Ending in the last column moves the cursor to the next row at once.
  EXPECT_EQ(video.cursor().row, 1);
  EXPECT_EQ(video.cursor().column, 0);
  console.NewLine();  // so a new line here leaves row 1 empty
  EXPECT_EQ(video.cursor().row, 2);

  console.Print(std::string(75, 'c'));
  console.Print("dddddd");  // 75 + 6 > 80: moved whole to the next row
  EXPECT_EQ(Row(video, 2), std::string(75, 'c'));
  EXPECT_EQ(Row(video, 3), "dddddd");
  EXPECT_EQ(video.cursor().column, 6);
}

TEST_F(ConsoleFixture, TextLongerThanARowWrapsAtColumn80) {
  console.Print("x");
  console.Print(std::string(100, 'L'));
  EXPECT_EQ(Row(video, 0), "x");
  EXPECT_EQ(Row(video, 1), std::string(80, 'L'));
  EXPECT_EQ(Row(video, 2), std::string(20, 'L'));
}

TEST_F(ConsoleFixture, NewLineOnRow23ScrollsRows1To23AndNeverTouchesRow24) {
  video.cell(24, 0).character = '#';  // whatever row 24 holds stays
  for (int i = 0; i <= 23; ++i) {
    console.Print("line" + std::to_string(i));
    console.NewLine();
  }
  // 24 lines printed into a 24-row window: one scroll, line0 is gone.
  EXPECT_EQ(Row(video, 0), "line1");
  EXPECT_EQ(Row(video, 22), "line23");
  EXPECT_EQ(Row(video, 23), "");
  EXPECT_EQ(Row(video, 24), "#");
  EXPECT_EQ(video.cursor().row, 23);
  EXPECT_EQ(video.cursor().column, 0);

  console.Print(std::string(80, 'z'));  // the wrap at column 80 on row 23 scrolls too
  EXPECT_EQ(Row(video, 22), std::string(80, 'z'));
  EXPECT_EQ(Row(video, 23), "");
  EXPECT_EQ(Row(video, 24), "#");
}

TEST_F(ConsoleFixture, BytesCarryTheCurrentAttribute) {
  video.cursor().attribute = 0x1E;
  console.Print("A");
  EXPECT_EQ(video.text()[0].attribute, 0x1E);
  video.SetMode(machine::kModeText80Grey);  // a mode set clears and resets the attribute
  EXPECT_EQ(video.text()[0], machine::TextCell{});
  EXPECT_EQ(video.cursor().attribute, machine::kLightGreyOnBlack);
}

}  // namespace
