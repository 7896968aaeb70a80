// The installed bash completion, run by bash as the shell runs it when Tab is pressed, against
// names that it did not write: audio devices and files whose names hold $(...), backquotes,
// quotes and blanks. Each is offered exactly as it is, and none is ever run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/plan/run_options.h"
#include "machine/opl_core.h"
#include "run_binary.h"

namespace {

namespace fs = std::filesystem;
using testing_support::CommandOutput;
using testing_support::ReadFile;

const fs::path kCompletion = FMNOISE_BUILD_DIR "/share/fmnoise.bash-completion";

// Names that a shell would run or split if it read them as shell text.
const std::vector<std::string> kHostileNames = {
    "$(touch pwned-by-substitution)",
    "`touch pwned-by-backquotes`",
    "Built-in Audio \"Analog\" Stereo",
    "it's $HOME; echo pwned > pwned-by-semicolon",
    "*",
    "-e",
};

class Completion : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::TestFolder("completion");
    fs::create_directories(folder_ / "bin");
    // An fmnoise that lists the hostile names as its audio devices, and says it was asked.
    std::ofstream devices(folder_ / "devices.txt", std::ios::binary);
    for (const std::string& name : kHostileNames) {
      devices << name << "\n";
    }
    std::ofstream(folder_ / "bin/fmnoise")
        << "#!/bin/sh\necho \"$@\" >>'" << (folder_ / "asked.txt").string() << "'\ncat '"
        << (folder_ / "devices.txt").string() << "'\n";
    fs::permissions(folder_ / "bin/fmnoise", fs::perms::owner_all);
    std::ofstream(folder_ / "complete.sh")
        << "source '" << kCompletion.string() << "'\n"
        << "COMP_WORDBREAKS=$' \\t\\n\"\\'><=;|&(:'\n"
        << "PATH='" << (folder_ / "bin").string() << "':$PATH\n"
        << "IFS= read -r -d '' COMP_LINE\n"
        << "COMP_POINT=${#COMP_LINE}\n"
        << "_fmnoise\n"
        << "if ((${#COMPREPLY[@]})); then printf '%s\\0' \"${COMPREPLY[@]}\"; fi\n";
    fs::create_directories(folder_ / "work");
  }
  void TearDown() override { fs::remove_all(folder_); }

  // What Tab offers at the end of a command line typed in the work folder.
  std::vector<std::string> Offered(const std::string& line) {
    std::ofstream(folder_ / "line.txt", std::ios::binary) << line << '\0';
    const std::string out = CommandOutput("cd '" + (folder_ / "work").string() +
                                          "' && bash --norc --noprofile ../complete.sh 2>&1 "
                                          "<'" +
                                          (folder_ / "line.txt").string() + "'");
    std::vector<std::string> offered;
    for (std::size_t at = 0; at < out.size();) {
      const std::size_t end = out.find('\0', at);
      if (end == std::string::npos) {
        ADD_FAILURE() << "not a list of words: " << out.substr(at);
        break;
      }
      offered.push_back(out.substr(at, end - at));
      at = end + 1;
    }
    std::sort(offered.begin(), offered.end());
    return offered;
  }

  // Whatever a hostile name would have made, had the shell run it.
  std::vector<std::string> Pwned() {
    std::vector<std::string> made;
    for (const fs::path& where : {folder_, folder_ / "work"}) {
      for (const auto& entry : fs::directory_iterator(where)) {
        if (entry.path().filename().string().starts_with("pwned")) {
          made.push_back(entry.path().string());
        }
      }
    }
    return made;
  }

  fs::path folder_;
};

std::vector<std::string> Sorted(std::vector<std::string> words) {
  std::sort(words.begin(), words.end());
  return words;
}

TEST_F(Completion, OffersEveryAudioDeviceByItsNameAsItIsAndRunsNone) {
  EXPECT_EQ(Offered("fmnoise --audio-device "), Sorted(kHostileNames));
  EXPECT_EQ(ReadFile(folder_ / "asked.txt"), "--list-audio-devices\n");
  // The word typed so far is matched as the text it stands for, quotes and backslashes off.
  const std::pair<std::string, std::vector<std::string>> typed[] = {
      {"fmnoise --audio-device Bu", {kHostileNames[2]}},
      {"fmnoise --audio-device 'Built-in Audio \"A", {kHostileNames[2]}},
      {"fmnoise --audio-device Built-in\\ Audio\\ \\\"", {kHostileNames[2]}},
      {"fmnoise --audio-device '$(", {kHostileNames[0]}},
      {"fmnoise --audio-device \"\\$(touch", {kHostileNames[0]}},
      {"fmnoise --audio-device \\`", {kHostileNames[1]}},
      {"fmnoise --audio-device \"it's \\$HOME", {kHostileNames[3]}},
      {"fmnoise --audio-device it\\'s\\ \\$", {kHostileNames[3]}},
      {"fmnoise --audio-device '*'", {"*"}},
      // Unquoted, $( and ` begin the shell's own substitutions: the word is not their text.
      {"fmnoise --audio-device $(", {}},
      {"fmnoise --audio-device \"`", {}},
      {"fmnoise --audio-device \"it's $HOME", {}},
  };
  for (const auto& [line, offered] : typed) {
    EXPECT_EQ(Offered(line), offered) << line;
  }
  EXPECT_EQ(Pwned(), std::vector<std::string>{});
}

TEST_F(Completion, OffersFilesWithHostileNamesAsTheyAreAndAudioOnlyByItsExtensions) {
  for (const char* name : {"$(touch pwned-by-a-file).wav", "a b.WAV", "q\"uote's.flac",
                           "`touch pwned-too`.ogg", "notes.txt"}) {
    std::ofstream((folder_ / "work" / name).string());
  }
  fs::create_directories(folder_ / "work/a folder");
  EXPECT_EQ(Offered("fmnoise --audio "),
            Sorted({"$(touch pwned-by-a-file).wav", "a b.WAV", "q\"uote's.flac",
                    "`touch pwned-too`.ogg", "a folder"}));
  EXPECT_EQ(Offered("fmnoise --trace 'q\""), std::vector<std::string>{"q\"uote's.flac"});
  EXPECT_EQ(Offered("fmnoise --frames a"), std::vector<std::string>{"a folder"});
  EXPECT_EQ(Offered("fmnoise --keys @n"), std::vector<std::string>{"@notes.txt"});
  EXPECT_EQ(Pwned(), std::vector<std::string>{});
}

TEST_F(Completion, OffersTheOptionsAndTheCoresAndASerialLineAfterItsColon) {
  EXPECT_EQ(Offered("fmnoise --sp"), Sorted({"--speed", "--spectrogram"}));
  EXPECT_EQ(Offered("fmnoise --headless --seconds "), std::vector<std::string>{});
  std::vector<std::string> cores = {std::string(host::kRealChipPrefix)};
  for (const machine::OplCoreType& core : machine::OplCoreTypes()) {
    cores.emplace_back(core.name);
  }
  EXPECT_EQ(Offered("fmnoise --opl "), Sorted(cores));
  // The shell keeps "serial:" (its ':' breaks the word for completion): the device follows.
  EXPECT_EQ(Offered("fmnoise --opl serial:/dev/nul"), std::vector<std::string>{"/dev/null"});
}

}  // namespace
