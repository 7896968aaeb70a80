// The installed tree: the binary and what a desktop and a shell expect beside it, each valid;
// the manual page and the completion installed are those made from their sources and the
// tables of this build.
#include <gtest/gtest.h>

#include <map>

#include "host/command_line/command_line.h"
#include "host/command_line/front_ends.h"
#include "host/command_line/reference_docs.h"
#include "host/plan/run_options.h"
#include "host/recorders/outputs.h"
#include "png_reader.h"
#include "run_binary.h"

namespace {

using testing_support::CommandOutput;
using testing_support::ReadFile;

const std::filesystem::path kSource = FMNOISE_SOURCE_DIR;

TEST(Install, TheTreeHoldsTheBinaryTheMadeManualAndCompletionTheDesktopEntryAndIcons) {
  const auto prefix = testing_support::TestFolder("install");
  const std::string installed = CommandOutput("cmake --install '" FMNOISE_BUILD_DIR "' --prefix '" +
                                              prefix.string() + "' 2>&1; echo status $?");
  ASSERT_TRUE(installed.ends_with("status 0\n")) << installed;
  for (const char* file :
       {"bin/fmnoise", "share/man/man1/fmnoise.1.gz", "share/applications/fmnoise.desktop",
        "share/bash-completion/completions/fmnoise", "share/icons/hicolor/16x16/apps/fmnoise.png",
        "share/icons/hicolor/256x256/apps/fmnoise.png"}) {
    EXPECT_TRUE(std::filesystem::exists(prefix / file)) << file;
  }
  EXPECT_EQ(CommandOutput("desktop-file-validate '" +
                          (prefix / "share/applications/fmnoise.desktop").string() + "' 2>&1"),
            "");
  const std::filesystem::path manual = prefix / "share/man/man1/fmnoise.1.gz";
  EXPECT_EQ(CommandOutput("gzip -dc '" + manual.string() + "'"),
            host::ManualPage(ReadFile(kSource / "share/fmnoise.1.in")));
  EXPECT_EQ(ReadFile(prefix / "share/bash-completion/completions/fmnoise"),
            host::BashCompletion(ReadFile(kSource / "share/fmnoise.bash-completion.in")));
  // man reads it, without a warning, and sets every option the command line has.
  const std::string man = "MANWIDTH=100 man --warnings -l '" + manual.string() + "'";
  const std::string shown = CommandOutput(man + " 2>/dev/null");
  std::vector<std::string_view> options = {host::kListAudioDevices.name};
  for (const host::FrontEnd& front_end : host::FrontEnds()) {
    options.push_back(front_end.option);
  }
  for (const host::RunOption& option : host::RunOptions()) {
    options.push_back(option.name);
  }
  for (const std::string_view option : options) {
    EXPECT_NE(shown.find("\n       " + std::string(option)), std::string::npos) << option;
  }
  EXPECT_EQ(CommandOutput(man + " 2>&1 >/dev/null"), "");
  std::filesystem::remove_all(prefix);
}

// The icon is the scene in small at every size, not a black square with a speck in it: only the
// scene's own colours (a sharp screenshot's), the ground across the whole bottom row and a fifth
// of the square or more, the object's stripes a tenth or more.
TEST(Install, TheIconIsTheObjectAboveTheGroundInTheScenesColoursAtEverySize) {
  const auto folder = testing_support::TestFolder("icon");
  const auto shot = folder / "scene.png";
  const auto run = testing_support::RunFmnoise(
      {"--headless", "--seconds", "3", "--scale", "5", "--screenshot", shot.string() + "@2.96s"},
      folder);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto scene = testing_support::ReadPng(shot);
  ASSERT_TRUE(scene);
  using testing_support::Colour;
  const Colour background = testing_support::PixelAt(*scene, 0, 0);
  const Colour ground = testing_support::PixelAt(*scene, 0, scene->height - 1);
  std::map<std::tuple<int, int, int>, bool> scene_colours;
  for (int y = 0; y < scene->height; ++y) {
    for (int x = 0; x < scene->width; ++x) {
      const Colour c = testing_support::PixelAt(*scene, x, y);
      scene_colours[{c.r, c.g, c.b}] = true;
    }
  }
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const auto icon =
        testing_support::ReadPng(FMNOISE_BUILD_DIR "/share/icons/" + name + "/fmnoise.png");
    ASSERT_TRUE(icon) << name;
    ASSERT_EQ(icon->width, size);
    ASSERT_EQ(icon->height, size);
    int ground_pixels = 0;
    int object_pixels = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        const Colour c = testing_support::PixelAt(*icon, x, y);
        ASSERT_TRUE(scene_colours.contains({c.r, c.g, c.b})) << name << " " << c;
        if (y == size - 1) {
          ASSERT_EQ(c, ground) << name << " at column " << x;
        }
        ground_pixels += c == ground;
        object_pixels += c != ground && c != background;
      }
    }
    EXPECT_GE(ground_pixels * 5, size * size) << name;
    EXPECT_GE(object_pixels * 10, size * size) << name;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
