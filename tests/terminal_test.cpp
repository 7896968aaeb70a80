// The terminal front end under tmux: keys sent with send-keys, the screen read with
// capture-pane.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "host/interactive/hotkeys.h"
#include "live_keys.h"
#include "run_binary.h"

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
  // One key by tmux's name for it, handed to tmux as it is (no shell reads it).
  void SendKey(const std::string& key) {
    std::vector<std::string> strings = {"tmux", "-L", socket_, "send-keys", "-t", "run", key};
    std::vector<char*> argv = testing_support::NullTerminated(strings);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawnp(&pid, "tmux", nullptr, nullptr, argv.data(), environ), 0);
    ::waitpid(pid, nullptr, 0);
  }
  void WaitForFile(const std::filesystem::path& file) {
    for (int i = 0; i < 300 && !std::filesystem::exists(file); ++i) {
      std::this_thread::sleep_for(100ms);
    }
    std::this_thread::sleep_for(200ms);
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

  // The keypad in its application mode while the PC runs, and numeric again after.
  EXPECT_EQ(Tmux("display-message -p -t run '#{keypad_flag}'"), "1\n");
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
  EXPECT_EQ(Tmux("display-message -p -t run '#{keypad_flag}'"), "0\n");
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

// A chord as tmux's send-keys names it: S-, C- and M- before its key, a character key as its
// character (shifted by Shift, and so with Alt and Shift), "\\;" for ';', which tmux would take
// for the end of its command.
std::string TmuxKey(const testing_support::PcChord& chord) {
  using testing_support::Held;
  static const std::map<std::string, std::string> names = {
      {"Esc", "Escape"},  {"Backspace", "BSpace"}, {"Tab", "Tab"},     {"Enter", "Enter"},
      {"Space", "Space"}, {"Ins", "IC"},           {"Home", "Home"},   {"PgUp", "PPage"},
      {"Del", "DC"},      {"End", "End"},          {"PgDn", "NPage"},  {"Up", "Up"},
      {"Left", "Left"},   {"Down", "Down"},        {"Right", "Right"}, {"Keypad/", "KP/"},
      {"Keypad*", "KP*"}, {"Keypad-", "KP-"},      {"Keypad+", "KP+"}, {"KeypadEnter", "KPEnter"},
      {"Keypad.", "KP."},
  };
  constexpr std::string_view kPlain = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
  constexpr std::string_view kShifted = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";
  std::string key = chord.key;
  if (key.size() == 1) {
    if (chord.held == Held::Shift || chord.held == Held::AltShift) {
      key = std::string(1, kShifted[kPlain.find(key[0])]);
    }
    if (key == ";") {
      key = "\\;";
    }
  } else if (key.starts_with("Keypad") && key.size() == 7) {
    key = "KP" + key.substr(6);
  }
  if (const auto named = names.find(key); named != names.end()) {
    key = named->second;
  }
  const bool character = chord.key.size() == 1;
  switch (chord.held) {
    case Held::None:
      return key;
    case Held::Shift:
      return character ? key : "S-" + key;
    case Held::Ctrl:
      return "C-" + key;
    case Held::Alt:
    case Held::AltShift:
      return "M-" + key;
  }
  return key;
}

// The chords a terminal under tmux cannot send the program, and why.
const std::map<std::string, std::string>& NotTypedInTmux() {
  static const std::map<std::string, std::string> chords = {
      {"Ctrl+PrtSc", "no terminal sends Print Screen, Scroll Lock or Pause"},
      {"Ctrl+ScrollLock", "no terminal sends Print Screen, Scroll Lock or Pause"},
      {"Ctrl+Pause", "no terminal sends Print Screen, Scroll Lock or Pause"},
      {"Ctrl+[", "the ESC byte, Esc's"},
      {"Ctrl+i", "the TAB byte, Tab's"},
      {"Ctrl+m", "the CR byte, Enter's"},
      {"Ctrl+Space", "the NUL byte, Ctrl+2's (Ctrl+@'s)"},
      {"Ctrl+\\", "the terminal's hotkey: it switches the PC off"},
  };
  return chords;
}

// Every chord of the BIOS's tables typed into a terminal as tmux sends it, where fmnoise has
// asked for the application keypad and extended keys: each reaches the program with the BIOS's
// codes but those that a terminal cannot tell from another's bytes (NotTypedInTmux), is recorded
// by its whole key word, and the recording replays headless to the same trace. With tmux's
// extended-keys option on, as without it.
class TerminalEveryChordTest : public TerminalTest, public ::testing::WithParamInterface<bool> {};

TEST_P(TerminalEveryChordTest, ReachesTheProgramWithTheBiosCodesAndReplaysExactly) {
  std::vector<testing_support::PcChord> chords;
  std::set<std::string> not_typed;
  for (const testing_support::PcChord& chord : testing_support::PcChords()) {
    const std::string name = HeldName(chord.held) + chord.key;
    if (NotTypedInTmux().contains(name)) {
      not_typed.insert(name);
    } else {
      chords.push_back(chord);
    }
  }
  ASSERT_EQ(not_typed.size(), NotTypedInTmux().size());  // each a chord of the table
  const std::vector<std::vector<testing_support::PcChord>> runs =
      testing_support::LiveRunsOf(chords);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE(r);
    std::filesystem::remove(folder_ / "status.txt");
    const std::string command = "cd '" + folder_.string() +
                                "' && env -u DISPLAY SDL_AUDIODRIVER=dummy " FMNOISE_BINARY
                                " --terminal --trace run.trace --record-keys run.keys 2> "
                                "stderr.txt; echo status \\$? > status.txt; sleep 60";
    Tmux("new-session -d -s run -x 120 -y 40 \"" + command + "\"");
    if (GetParam()) {
      Tmux("set-option -s extended-keys on");
    }
    WaitFor("\u2580");
    for (const testing_support::PcChord& chord : runs[r]) {
      const std::string key = TmuxKey(chord);
      SendKey(key);
      // ESC, ESC [ and ESC O (Esc, Alt+[, Alt+Shift+O) may begin a sequence: what follows
      // them within the terminal's next read is read with them.
      const bool opens =
          key == "Escape" || key == "S-Escape" || key == "C-Escape" || key == "M-[" || key == "M-O";
      std::this_thread::sleep_for(opens ? 150ms : 30ms);
    }
    WaitForFile(folder_ / "status.txt");
    ASSERT_EQ(testing_support::ReadFile(folder_ / "status.txt"), "status 0\n")
        << testing_support::ReadFile(folder_ / "stderr.txt");
    const std::string trace = testing_support::ReadFile(folder_ / "run.trace");
    testing_support::ExpectTheChordsRead(runs[r], trace,
                                         testing_support::ReadFile(folder_ / "run.keys"));
    const testing_support::RunResult replay = testing_support::RunFmnoise(
        {"--headless", "--keys", testing_support::KeysFrom(folder_ / "run.keys"), "--trace",
         (folder_ / "replay.trace").string()},
        folder_);
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(testing_support::ReadFile(folder_ / "replay.trace") == trace);
    Tmux("kill-server");
  }
}

INSTANTIATE_TEST_SUITE_P(Tmux, TerminalEveryChordTest, ::testing::Bool(), [](const auto& info) {
  return std::string(info.param ? "ExtendedKeysOn" : "Default");
});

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
