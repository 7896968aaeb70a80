// The installed tree: the binary and what a desktop and a shell expect beside it, each valid,
// the manual page and the completion naming every option the command line has.
#include <gtest/gtest.h>

#include "host/command_line/front_ends.h"
#include "host/recorders/outputs.h"
#include "run_binary.h"

namespace {

using testing_support::CommandOutput;
using testing_support::ReadFile;

TEST(Install, TheTreeHoldsTheBinaryManualDesktopEntryIconsAndCompletion) {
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
  const std::string manual = CommandOutput(
      "MANWIDTH=100 man -l '" + (prefix / "share/man/man1/fmnoise.1.gz").string() + "' 2>&1");
  const std::string completion = ReadFile(prefix / "share/bash-completion/completions/fmnoise");
  std::vector<std::string> options = {"--seconds", "--passes",    "--keys",  "--speed",
                                      "--opl",     "--rate",      "--scale", "--quiet",
                                      "--mute",    "--fullscreen"};
  for (const host::FrontEnd& front_end : host::FrontEnds()) {
    options.emplace_back(front_end.option);
  }
  for (const host::OutputType& type : host::OutputTypes()) {
    options.emplace_back(type.option);
  }
  for (const std::string& option : options) {
    EXPECT_NE(manual.find(option), std::string::npos) << option << " in the manual";
    EXPECT_NE(completion.find(option), std::string::npos) << option << " in the completion";
  }
  EXPECT_NE(manual.find("EXIT STATUS"), std::string::npos) << manual;
  std::filesystem::remove_all(prefix);
}

}  // namespace
