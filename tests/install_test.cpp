// The installed tree: the binary and what a desktop and a shell expect beside it, each valid;
// the manual page and the completion installed are those made from their sources and the
// tables of this build.
#include <gtest/gtest.h>

#include "host/command_line/command_line.h"
#include "host/command_line/front_ends.h"
#include "host/command_line/reference_docs.h"
#include "host/plan/run_options.h"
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

}  // namespace
