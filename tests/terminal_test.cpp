// The terminal front end under tmux: keys sent with send-keys, the screen read with
// capture-pane.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <thread>

#include "flash_count.h"
#include "host/interactive/hotkeys.h"
#include "live_keys.h"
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
// in the first, in 24-bit colour, as xterm's nearest (cube entry 22, 0/95/0), or as the 16's
// green, 42, lit or dark (terminal_colours_test.cpp draws the dark one at each setting).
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

namespace {

using testing_support::LevelSample;

// What a terminal shows of what it is sent, as far as the terminal front end's drawing goes:
// the cursor's moves (CSI row;column H), the colours (SGR: 24-bit, xterm's 256, or the 16 at
// the PC's text levels), the screen cleared (CSI 2 J) and the characters written; everything
// else is passed over. The level is that of the picture's cells, half blocks whose upper half
// is the foreground colour and lower half the background.
class TerminalGrid {
 public:
  TerminalGrid(int columns, int rows) : columns_(columns), cells_(columns * rows) {}

  void Feed(std::string_view bytes) {
    for (const char byte : bytes) {
      Take(static_cast<unsigned char>(byte));
    }
  }

  // The mean relative luminance of the picture's cells, or nothing when none is shown.
  std::optional<double> PictureLevel() const {
    double sum = 0;
    int count = 0;
    for (const Cell& cell : cells_) {
      if (cell.glyph == kUpperHalfBlock) {
        sum += (Level(cell.foreground) + Level(cell.background)) / 2;
        ++count;
      }
    }
    return count == 0 ? std::nullopt : std::optional<double>(sum / count);
  }

 private:
  using Rgb = std::array<std::uint8_t, 3>;
  static constexpr char32_t kUpperHalfBlock = U'\u2580';
  struct Cell {
    char32_t glyph = U' ';
    Rgb foreground{};
    Rgb background{};
  };

  static double Level(const Rgb& c) { return testing_support::RelativeLuminance(c[0], c[1], c[2]); }
  // The 16 colours at the levels the terminal front end gives them (terminal_screen.cpp).
  static Rgb Sixteen(int index) {
    static constexpr Rgb kColours[16] = {
        {0, 0, 0},     {170, 0, 0},    {0, 170, 0},    {170, 85, 0},
        {0, 0, 170},   {170, 0, 170},  {0, 170, 170},  {170, 170, 170},
        {85, 85, 85},  {255, 85, 85},  {85, 255, 85},  {255, 255, 85},
        {85, 85, 255}, {255, 85, 255}, {85, 255, 255}, {255, 255, 255}};
    return kColours[index];
  }

  // xterm's 256 past the 16: a cube of six levels a component, then 24 greys.
  static Rgb Xterm256(int index) {
    static constexpr std::uint8_t kLevels[6] = {0, 95, 135, 175, 215, 255};
    if (index >= 232) {
      const auto grey = static_cast<std::uint8_t>(8 + 10 * (index - 232));
      return {grey, grey, grey};
    }
    const int cube = index - 16;
    return {kLevels[cube / 36], kLevels[cube / 6 % 6], kLevels[cube % 6]};
  }

  void Take(unsigned char byte) {
    switch (state_) {
      case State::Ground:
        if (byte == 0x1B) {
          state_ = State::Escape;
        } else if (byte >= 0xC0) {
          pending_ = byte & (byte >= 0xE0 ? 0x0F : 0x1F);
          continuations_ = byte >= 0xE0 ? 2 : 1;
        } else if (byte >= 0x80 && continuations_ > 0) {
          pending_ = pending_ << 6 | (byte & 0x3F);
          if (--continuations_ == 0) {
            Put(pending_);
          }
        } else if (byte >= 0x20) {
          Put(byte);
        }
        return;
      case State::Escape:
        state_ = byte == '[' ? State::Csi : byte == ']' ? State::Osc : State::Ground;
        parameters_.clear();
        return;
      case State::Osc:
        if (byte == 0x07) {
          state_ = State::Ground;
        }
        return;
      case State::Csi:
        if (byte >= 0x40 && byte <= 0x7E) {
          Control(static_cast<char>(byte));
          state_ = State::Ground;
        } else {
          parameters_ += static_cast<char>(byte);
        }
        return;
    }
  }

  void Control(char final_byte) {
    // A private sequence (CSI ? ..., CSI > ..., CSI < ..., CSI = ...) sets a mode of the
    // terminal's own, the keypad's and the key protocols' among them: it draws nothing.
    if (!parameters_.empty() &&
        std::string_view("?<=>").find(parameters_[0]) != std::string_view::npos) {
      return;
    }
    std::vector<int> numbers;
    std::istringstream items(parameters_);
    for (std::string item; std::getline(items, item, ';');) {
      numbers.push_back(item.empty() ? 0 : std::stoi(item));
    }
    if (final_byte == 'H') {
      row_ = numbers.size() > 0 ? numbers[0] - 1 : 0;
      column_ = numbers.size() > 1 ? numbers[1] - 1 : 0;
    } else if (final_byte == 'J' && !numbers.empty() && numbers[0] == 2) {
      cells_.assign(cells_.size(), Cell{});
    } else if (final_byte == 'm') {
      for (std::size_t i = 0; i < numbers.size(); ++i) {
        const int n = numbers[i];
        if ((n == 38 || n == 48) && i + 4 < numbers.size() && numbers[i + 1] == 2) {
          (n == 38 ? foreground_ : background_) = {static_cast<std::uint8_t>(numbers[i + 2]),
                                                   static_cast<std::uint8_t>(numbers[i + 3]),
                                                   static_cast<std::uint8_t>(numbers[i + 4])};
          i += 4;
        } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
          (n == 38 ? foreground_ : background_) = Xterm256(numbers[i + 2]);
          i += 2;
        } else if (n >= 30 && n <= 37) {
          foreground_ = Sixteen(n - 30);
        } else if (n >= 90 && n <= 97) {
          foreground_ = Sixteen(n - 90 + 8);
        } else if (n >= 40 && n <= 47) {
          background_ = Sixteen(n - 40);
        } else if (n >= 100 && n <= 107) {
          background_ = Sixteen(n - 100 + 8);
        } else if (n == 0) {
          foreground_ = background_ = {};
        }
      }
    }
  }

  void Put(char32_t glyph) {
    if (row_ >= 0 && column_ >= 0 && column_ < columns_ &&
        static_cast<std::size_t>(row_ * columns_ + column_) < cells_.size()) {
      cells_[row_ * columns_ + column_] = {glyph, foreground_, background_};
    }
    ++column_;
  }

  enum class State { Ground, Escape, Csi, Osc };
  int columns_;
  std::vector<Cell> cells_;
  State state_ = State::Ground;
  std::string parameters_;
  char32_t pending_ = 0;
  int continuations_ = 0;
  int row_ = 0;
  int column_ = 0;
  Rgb foreground_{};
  Rgb background_{};
};

// The terminal front end on a pseudo-terminal of 80x25 of the test's own, read as it writes.
class PseudoTerminalTest : public ::testing::Test {
 protected:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  void SetUp() override {
    folder_ = testing_support::TestFolder("pty-terminal");
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    const winsize size{kRows, kColumns, 0, 0};
    ASSERT_EQ(::ioctl(master_, TIOCSWINSZ, &size), 0);
  }
  void TearDown() override {
    if (fmnoise_ > 0) {
      ::kill(fmnoise_, SIGKILL);
      ::waitpid(fmnoise_, nullptr, 0);
    }
    ::close(master_);
    std::filesystem::remove_all(folder_);
  }

  void Start(const std::vector<std::string>& args, const std::vector<std::string>& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string terminal = ::ptsname(master_);
    posix_spawn_file_actions_addopen(&actions, 0, terminal.c_str(), O_RDWR, 0);
    posix_spawn_file_actions_adddup2(&actions, 0, 1);
    posix_spawn_file_actions_addopen(&actions, 2, (folder_ / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    std::vector<std::string> strings = args;
    std::vector<std::string> env = environment;
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back("PATH=" + std::string(std::getenv("PATH")));
    if (const char* leak_options = std::getenv("LSAN_OPTIONS")) {
      env.push_back("LSAN_OPTIONS=" + std::string(leak_options));
    }
    std::vector<char*> argv = testing_support::NullTerminated(strings);
    std::vector<char*> envp = testing_support::NullTerminated(env);
    ASSERT_EQ(posix_spawn(&fmnoise_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // What arrives until `until`, fed to the grid, the picture's level after each piece.
  void Read(TerminalGrid& grid, std::chrono::steady_clock::time_point until,
            std::vector<LevelSample>& levels) {
    char chunk[65536];
    for (auto now = std::chrono::steady_clock::now(); now < until;
         now = std::chrono::steady_clock::now()) {
      pollfd ready{master_, POLLIN, 0};
      if (::poll(&ready, 1, 10) <= 0) {
        continue;
      }
      const ssize_t got = ::read(master_, chunk, sizeof chunk);
      if (got <= 0) {
        return;
      }
      grid.Feed({chunk, static_cast<std::size_t>(got)});
      if (const auto level = grid.PictureLevel()) {
        levels.push_back(
            {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
                 .count(),
             *level});
      }
    }
  }

  void Type(std::string_view bytes) {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::filesystem::path folder_;
  int master_ = -1;
  pid_t fmnoise_ = -1;
};

struct FlashSetting {
  const char* name;
  const char* environment;  // the terminal's colours
  bool reduced_motion;
  // Whether the terminal's colours show the flash as a general flash at all: the 16 draw the
  // dark ground in their green, which the flash's grey is darker than, so that the picture's
  // level moves by less than a general flash's.
  bool flash_is_general = true;
};

void PrintTo(const FlashSetting& setting, std::ostream* out) {
  *out << setting.name;
}

class TerminalFlashTest : public PseudoTerminalTest,
                          public ::testing::WithParamInterface<FlashSetting> {};

// At speed 4 with K typed four times a second, what the terminal shows flashes at most three
// times in any second, in each of the colour sets, whose nearest colours may be brighter than
// the dimmed ones, and not at all with --reduced-motion.
TEST_P(TerminalFlashTest,
       AtSpeedFourWithKTypedFourTimesASecondTheTerminalFlashesAtMostThreeTimesASecond) {
  std::vector<std::string> args = {FMNOISE_BINARY,  "--terminal", "--speed", "4",
                                   "--record-keys", "run.keys"};
  if (GetParam().reduced_motion) {
    args.push_back("--reduced-motion");
  }
  Start(args, {GetParam().environment});
  TerminalGrid grid(kColumns, kRows);
  std::vector<LevelSample> levels;
  using Clock = std::chrono::steady_clock;
  Read(grid, Clock::now() + 700ms, levels);
  levels.clear();
  for (int i = 0; i < 20; ++i) {
    Type("k");
    Read(grid, Clock::now() + 250ms, levels);
  }
  Type("\x1c");  // Ctrl+\\ switches the PC off
  std::vector<LevelSample> after;
  Read(grid, Clock::now() + 2s, after);
  int status = 0;
  ASSERT_EQ(::waitpid(fmnoise_, &status, 0), fmnoise_);
  fmnoise_ = -1;
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << testing_support::ReadFile(folder_ / "stderr.txt");
  const std::string keys = testing_support::ReadFile(folder_ / "run.keys");
  EXPECT_GE(std::count(keys.begin(), keys.end(), 'k'), 15) << keys;
  ASSERT_GT(levels.size(), 60u);
  const auto swings = testing_support::SwingTimes(levels);
  if (GetParam().reduced_motion) {
    EXPECT_EQ(swings.size(), 0u);
  } else {
    EXPECT_LE(testing_support::MostSwingsInASecond(swings), 6u);
    if (GetParam().flash_is_general) {
      EXPECT_GE(swings.size(), 6u) << "no flash shown in full";
    } else {
      const auto [darkest, lightest] = std::minmax_element(
          levels.begin(), levels.end(),
          [](const LevelSample& a, const LevelSample& b) { return a.level < b.level; });
      EXPECT_GE(lightest->level - darkest->level, 0.05) << "no flash shown";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Colours, TerminalFlashTest,
    ::testing::Values(FlashSetting{"TrueColour", "COLORTERM=truecolor", false},
                      FlashSetting{"Xterm256", "TERM=xterm-256color", false},
                      FlashSetting{"Sixteen", "TERM=linux", false, false},
                      FlashSetting{"TrueColourReducedMotion", "COLORTERM=truecolor", true},
                      FlashSetting{"SixteenReducedMotion", "TERM=linux", true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
