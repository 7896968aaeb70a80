// The terminal front end under tmux: keys sent with send-keys, the screen read with
// capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

#include "run_binary.h"
#include "sound_server.h"

namespace {

using namespace std::chrono_literals;

class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) {
      GTEST_SKIP() << "needs tmux";
    }
    folder_ = testing_support::TestFolder("terminal");
    socket_ = "fmnoise-test-" + std::to_string(::getpid());
  }
  void TearDown() override {
    std::system(("tmux -L " + socket_ + " kill-server >/dev/null 2>&1").c_str());
    std::filesystem::remove_all(folder_);
  }
  std::string Tmux(const std::string& arguments) {
    return testing_support::CommandOutput("tmux -L " + socket_ + " " + arguments + " 2>/dev/null");
  }
  // The pane's text (with its colours as escape sequences when `colours`), once it holds `what`.
  std::string WaitFor(const std::string& what, bool colours = false) {
    std::string screen;
    for (int i = 0; i < 300; ++i) {
      screen = Tmux(std::string("capture-pane -p ") + (colours ? "-e " : "") + "-t run");
      if (screen.find(what) != std::string::npos) {
        break;
      }
      std::this_thread::sleep_for(100ms);
    }
    return screen;
  }

  std::filesystem::path folder_;
  std::string socket_;
};

TEST_F(TerminalTest, DrawsTheSceneInColourTakesKeysAndRestoresTheTerminal) {
  const std::string command =
      "cd '" + folder_.string() +
      "' && env -u DISPLAY SDL_AUDIODRIVER=dummy COLORTERM=truecolor " FMNOISE_BINARY
      " --terminal --trace run.trace 2> stderr.txt;"
      " echo status \\$? > status.txt; stty -a > stty.txt; sleep 60";
  Tmux("new-session -d -s run -x 120 -y 40 \"" + command + "\"");
  // The lit ground of the first flash, (0,113,0) as the lower half of its cells, and the
  // object's red stripes somewhere above it.
  const std::string scene = WaitFor("48;2;0;113;0", true);
  EXPECT_NE(scene.find("\u2580"), std::string::npos);
  EXPECT_NE(scene.find("48;2;0;113;0"), std::string::npos);
  const std::string later = WaitFor(";0;57;0", true);  // the ground between the flash's phases
  EXPECT_NE(later.find(";0;57;0"), std::string::npos);
  // The object: its red and grey stripes make a reddish cell, whatever the background.
  bool reddish = false;
  for (std::size_t at = later.find(";2;"); at != std::string::npos;
       at = later.find(";2;", at + 1)) {
    int r = 0;
    int g = 0;
    int b = 0;
    if (std::sscanf(later.c_str() + at, ";2;%d;%d;%d", &r, &g, &b) == 3 && r > g + 20) {
      reddish = true;
    }
  }
  EXPECT_TRUE(reddish) << "no cell of the object";

  Tmux("send-keys -t run K");
  std::this_thread::sleep_for(300ms);
  Tmux("send-keys -t run X");
  const std::string page = WaitFor("ZORVAK - Simple FM Noise");
  EXPECT_NE(page.find("   (1st value is register, 2nd is data):  20 07"), std::string::npos);
  Tmux("send-keys -t run q");
  for (int i = 0; i < 300 && !std::filesystem::exists(folder_ / "stty.txt"); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(200ms);
  const std::string stty = testing_support::ReadFile(folder_ / "stty.txt");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  const std::string trace = testing_support::ReadFile(folder_ / "run.trace");
  EXPECT_NE(trace.find(" key 4B\n"), std::string::npos);
  EXPECT_NE(trace.find(" key 58\n"), std::string::npos);
  EXPECT_NE(trace.find(" keywait 71\n"), std::string::npos);
  EXPECT_TRUE(trace.ends_with(" end 0\n"))
      << trace.substr(trace.size() - std::min<std::size_t>(trace.size(), 300))
      << testing_support::ReadFile(folder_ / "status.txt")
      << testing_support::ReadFile(folder_ / "stderr.txt");
}

// The BIOS's chords that a terminal sends bytes of their own for, as tmux sends them: each
// reaches the program with the BIOS's codes, and the key recording names its whole key word.
TEST_F(TerminalTest, TheBiosChordsReachTheProgramWithTheBiosCodes) {
  const struct {
    const char* sent;   // as tmux names the key
    const char* read;   // the trace's key line
    const char* named;  // the key recording's item
  } keys[] = {
      {"C-]", "key 1D", "Ctrl-]"},
      {"C-^", "key 1E", "Ctrl-6"},
      {"C-_", "key 1F", "Ctrl--"},
      {"C-Space", "key 00 03", "Ctrl-2"},  // the NUL byte
      {"M-BSpace", "key 00 0E", "Alt-Backspace"},
      {"M-Tab", "key 00 A5", "Alt-Tab"},
      {"M-Enter", "key 00 1C", "Alt-Enter"},
      {"M-Space", "key 20", "Space"},
      {"X", "key 58", "X"},
  };
  const std::string command = "cd '" + folder_.string() +
                              "' && env -u DISPLAY SDL_AUDIODRIVER=dummy " FMNOISE_BINARY
                              " --terminal --trace run.trace --record-keys run.keys 2> stderr.txt;"
                              " echo status \\$? > status.txt; sleep 60";
  Tmux("new-session -d -s run -x 120 -y 40 \"" + command + "\"");
  WaitFor("\u2580");
  std::vector<std::string> read_expected;
  std::string named_expected;
  for (const auto& key : keys) {
    Tmux(std::string("send-keys -t run ") + key.sent);
    std::this_thread::sleep_for(300ms);
    read_expected.push_back(key.read);
    named_expected += std::string(":") + key.named + "\n";
  }
  WaitFor("ZORVAK - Simple FM Noise");
  Tmux("send-keys -t run q");
  for (int i = 0; i < 300 && !std::filesystem::exists(folder_ / "status.txt"); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(200ms);
  ASSERT_EQ(testing_support::ReadFile(folder_ / "status.txt"), "status 0\n")
      << testing_support::ReadFile(folder_ / "stderr.txt");
  std::vector<std::string> read;
  std::istringstream trace(testing_support::ReadFile(folder_ / "run.trace"));
  for (std::string line; std::getline(trace, line);) {
    if (const auto at = line.find(" key "); at != std::string::npos) {
      read.push_back(line.substr(at + 1));
    }
  }
  EXPECT_EQ(read, read_expected);
  std::string named;
  std::istringstream recorded(testing_support::ReadFile(folder_ / "run.keys"));
  for (std::string line; std::getline(recorded, line);) {
    named += line.substr(line.find(':')) + "\n";
  }
  EXPECT_EQ(named, named_expected + ":q\n");
}

}  // namespace

namespace {

// The colours the terminal says it has: the ground, (0,57,0) between the flashes and (0,113,0)
// in the first, in 24-bit colour, as xterm's nearest (cube entry 22, 0/95/0), or as the
// nearest of the 16 (the flash's green, 42; the dark ground is nearest to black).
struct ColourSetting {
  const char* name;
  const char* environment;
  const char* ground;
  const char* never;  // a kind of sequence that this setting must not send
};

void PrintTo(const ColourSetting& setting, std::ostream* out) {
  *out << setting.environment;
}

class TerminalColourTest : public TerminalTest,
                           public ::testing::WithParamInterface<ColourSetting> {};

TEST_P(TerminalColourTest, DrawsInTheColoursTheTerminalHas) {
  const std::string command = "cd '" + folder_.string() +
                              "' && env -u DISPLAY -u COLORTERM SDL_AUDIODRIVER=dummy " +
                              GetParam().environment + " " FMNOISE_BINARY " --terminal; sleep 60";
  Tmux("new-session -d -s run -x 120 -y 40 \"" + command + "\"");
  const std::string scene = WaitFor(GetParam().ground, true);
  EXPECT_NE(scene.find(GetParam().ground), std::string::npos) << GetParam().environment;
  EXPECT_EQ(scene.find(GetParam().never), std::string::npos) << GetParam().environment;
}

INSTANTIATE_TEST_SUITE_P(
    Settings, TerminalColourTest,
    ::testing::Values(ColourSetting{"TrueColour", "COLORTERM=truecolor TERM=xterm-256color",
                                    "[48;2;0;57;0m", "[48;5;"},
                      ColourSetting{"TwentyFourBit", "COLORTERM=24bit TERM=xterm", "[48;2;0;57;0m",
                                    "[48;5;"},
                      ColourSetting{"Xterm256", "TERM=xterm-256color", "[48;5;22m", "[48;2;"},
                      ColourSetting{"LinuxConsole", "TERM=linux", "[42m", "8;"}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a sound device the run says so where its user looks: on the bottom row below the
// picture while it runs, and once more after the terminal is restored.
TEST_F(TerminalTest, TheNoSoundLineShowsBelowThePictureAndAgainAfterTheEnd) {
  const std::string command = "cd '" + folder_.string() +
                              "' && env -u DISPLAY SDL_AUDIODRIVER=nonesuch " FMNOISE_BINARY
                              " --terminal 2> stderr.txt; echo status \\$? > status.txt; sleep 60";
  Tmux("new-session -d -s run -x 120 -y 40 \"" + command + "\"");
  const std::string line =
      "no audio device (Audio target 'nonesuch' not available): running silent";
  WaitFor("\u2580");
  std::istringstream rows(WaitFor(line));
  std::vector<std::string> lines;
  for (std::string row; std::getline(rows, row);) {
    lines.push_back(row);
  }
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_TRUE(lines.back().starts_with(line)) << lines.back();
  EXPECT_NE(lines[38].find("\u2580"), std::string::npos);  // the picture ends just above it
  Tmux("send-keys -t run X");
  WaitFor("ZORVAK - Simple FM Noise");
  Tmux("send-keys -t run q");
  for (int i = 0; i < 300 && !std::filesystem::exists(folder_ / "status.txt"); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(testing_support::ReadFile(folder_ / "stderr.txt"), "fmnoise: " + line + "\n");
  EXPECT_EQ(testing_support::ReadFile(folder_ / "status.txt"), "status 0\n");
}

// A sound server that stops in the middle of a run, and continues: the bottom row says that
// the device was lost and that it plays again, and both lines are said once more after the end.
TEST_F(TerminalTest, ADeviceLostAndBackIsSaidBelowThePictureAndAgainAfterTheEnd) {
  using testing_support::SoundServer;
  if (!SoundServer::Installed(SoundServer::Kind::kPulseAudio)) {
    GTEST_SKIP() << "needs PulseAudio and its tools";
  }
  SoundServer server(SoundServer::Kind::kPulseAudio, folder_);
  ASSERT_TRUE(server.Start()) << "the sound server did not start";
  std::string settings;
  for (const std::string& setting : server.Env()) {
    settings += " '" + setting + "'";
  }
  const std::string command = "cd '" + folder_.string() + "' && env -u DISPLAY" + settings +
                              " " FMNOISE_BINARY
                              " --terminal 2> stderr.txt; echo status \\$? > status.txt; sleep 60";
  Tmux("new-session -d -s run -x 120 -y 40 \"" + command + "\"");
  WaitFor("\u2580");
  std::this_thread::sleep_for(1s);  // playing
  server.Signal(SIGSTOP);
  const std::string lost = "audio device lost (it stopped answering): running silent";
  EXPECT_NE(WaitFor(lost).find(lost), std::string::npos);
  server.Signal(SIGCONT);
  const std::string back = "audio device back: playing";
  EXPECT_NE(WaitFor(back).find(back), std::string::npos);
  Tmux("send-keys -t run X");
  WaitFor("ZORVAK - Simple FM Noise");
  Tmux("send-keys -t run q");
  for (int i = 0; i < 300 && !std::filesystem::exists(folder_ / "status.txt"); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(testing_support::ReadFile(folder_ / "stderr.txt"),
            "fmnoise: " + lost + "\nfmnoise: " + back + "\n");
  EXPECT_EQ(testing_support::ReadFile(folder_ / "status.txt"), "status 0\n");
}

TEST_F(TerminalTest, AQuitSignalEndsTheRunAndStillRestoresTheTerminal) {
  const std::string command = "cd '" + folder_.string() +
                              "' && env -u DISPLAY SDL_AUDIODRIVER=dummy " FMNOISE_BINARY
                              " --terminal --vgm run.vgm; echo status \\$? > status.txt;"
                              " stty -a > stty.txt; sleep 60";
  Tmux("new-session -d -s run -x 120 -y 40 \"" + command + "\"");
  WaitFor("\u2580");
  // This pane's fmnoise alone, the child of its shell: other tests run theirs at the same time.
  const std::string shell = Tmux("display-message -p -t run '#{pane_pid}'");
  ASSERT_FALSE(shell.empty());
  std::system(("pkill -QUIT -P " + shell).c_str());
  for (int i = 0; i < 300 && !std::filesystem::exists(folder_ / "stty.txt"); ++i) {
    std::this_thread::sleep_for(100ms);
  }
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(testing_support::ReadFile(folder_ / "status.txt"), "status 131\n");
  const std::string stty = testing_support::ReadFile(folder_ / "stty.txt");
  EXPECT_NE(stty.find(" icanon"), std::string::npos) << stty;
  EXPECT_NE(stty.find(" echo "), std::string::npos) << stty;
  EXPECT_TRUE(std::filesystem::exists(folder_ / "run.vgm"));
}

}  // namespace
