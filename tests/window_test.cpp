// The window front end under a virtual X server: keys typed into the window with xdotool, the
// run checked through its own outputs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sndfile.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include "board_checks.h"
#include "host/interactive/hotkeys.h"
#include "host/sound/audio_stream.h"
#include "live_keys.h"
#include "png_reader.h"
#include "register_file_readers.h"
#include "run_binary.h"
#include "sound_server.h"
#include "trace_reader.h"
#include "x_window_close.h"
#include "x_window_levels.h"

namespace {

using namespace std::chrono_literals;
using testing_support::ReadFile;

bool OnPath(const char* program) {
  return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Held while a test's X server starts or stops. A server that is going away gives up its display
// number before its socket, and a server starting in that moment takes the number, finds the
// socket still there and runs without one ("server already running"): its clients then find no
// display. The tests run side by side, so their servers take turns at both ends.
class XServerTurn {
 public:
  XServerTurn() : fd_(::open("/tmp/fmnoise-tests-xvfb.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666)) {
    if (fd_ >= 0) {
      ::flock(fd_, LOCK_EX);
    }
  }
  ~XServerTurn() {
    if (fd_ >= 0) {
      ::close(fd_);  // and the lock with it
    }
  }
  XServerTurn(const XServerTurn&) = delete;
  XServerTurn& operator=(const XServerTurn&) = delete;

 private:
  int fd_;
};

// Where a grab of the window shows the picture and the panel: the picture found by its ground
// (the bottom quarter of the picture, dark green from edge to edge), the panel by its
// background. Nothing when the ground is not steady green (an impact's flash).
struct ShownPanel {
  host::PixelBox ground;
  host::PixelBox picture;  // the ground's width, 4:3, its bottom the ground's
  host::PixelBox panel;    // the panel's background's bounds
  int panel_pixels_over_picture = 0;
};
std::optional<ShownPanel> FindShownPanel(const host::Picture& grab) {
  using testing_support::Colour;
  using testing_support::PixelAt;
  const Colour ground{0, 0x39, 0};  // DAC level 14 of 63
  const Colour panel{0x10, 0x10, 0x18};
  const auto bounds = [&](const Colour& colour) {
    int left = grab.width, top = grab.height, right = -1, bottom = -1;
    for (int y = 0; y < grab.height; ++y) {
      for (int x = 0; x < grab.width; ++x) {
        if (PixelAt(grab, x, y) == colour) {
          left = std::min(left, x);
          right = std::max(right, x);
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
      }
    }
    return host::PixelBox{left, top, right - left + 1, bottom - top + 1};
  };
  ShownPanel shown{bounds(ground), {}, bounds(panel)};
  if (shown.ground.empty()) {
    return std::nullopt;
  }
  // The ground whole: every pixel of its box is the ground's (the object never falls into it).
  for (int y = shown.ground.y; y < shown.ground.y + shown.ground.height; ++y) {
    for (int x = shown.ground.x; x < shown.ground.x + shown.ground.width; ++x) {
      if (PixelAt(grab, x, y) != ground) {
        return std::nullopt;
      }
    }
  }
  const int height = shown.ground.width * 3 / 4;
  shown.picture = {shown.ground.x, shown.ground.y + shown.ground.height - height,
                   shown.ground.width, height};
  for (int y = std::max(0, shown.picture.y); y < shown.picture.y + shown.picture.height; ++y) {
    for (int x = shown.picture.x; x < shown.picture.x + shown.picture.width; ++x) {
      shown.panel_pixels_over_picture += PixelAt(grab, x, y) == panel;
    }
  }
  return shown;
}

// A virtual X server for the test, and fmnoise windows on it.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb") || !OnPath("xdotool")) {
      GTEST_SKIP() << "needs Xvfb and xdotool";
    }
    folder_ = testing_support::TestFolder("window");
    // The server picks a free display number itself and says which once it is ready.
    const XServerTurn turn;
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    xvfb_ = Spawn({"Xvfb", "-displayfd", "1", "-screen", "0", screen_, "-nolisten", "tcp"}, {},
                  ready[1]);
    ::close(ready[1]);
    std::string number;
    char c = 0;
    while (::read(ready[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    ::close(ready[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display_ = ":" + number;
  }
  void TearDown() override {
    if (xvfb_ > 0) {
      const XServerTurn turn;
      ::kill(xvfb_, SIGTERM);
      ::waitpid(xvfb_, nullptr, 0);
    }
    std::filesystem::remove_all(folder_);
  }

  // Starts a program with the test's display, in the test's folder; its standard output goes
  // to output_fd, or nowhere.
  pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env_extra,
              int output_fd = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (output_fd >= 0) {
      posix_spawn_file_actions_adddup2(&actions, output_fd, 1);
    } else {
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    }
    posix_spawn_file_actions_addopen(&actions, 2, (folder_ / "stderr.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    // An extra setting comes first, so that it stands over a default of the same name. The
    // leak checker's settings of the sanitizer build (the system libraries' own leaks that it
    // passes over) go on to the program.
    std::vector<std::string> env = env_extra;
    std::vector<std::string> defaults = {"DISPLAY=" + display_, "SDL_AUDIODRIVER=dummy",
                                         "PATH=" + std::string(std::getenv("PATH")),
                                         "XDG_RUNTIME_DIR=" + folder_.string()};
    if (const char* leak_options = std::getenv("LSAN_OPTIONS")) {
      defaults.push_back("LSAN_OPTIONS=" + std::string(leak_options));
    }
    env.insert(env.end(), defaults.begin(), defaults.end());
    std::vector<std::string> strings = args;
    std::vector<char*> argv = testing_support::NullTerminated(strings);
    std::vector<char*> envp = testing_support::NullTerminated(env);
    pid_t pid = -1;
    posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  int Wait(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // The id of the window titled fmnoise (or as the pattern says), once it is there (a loaded
  // machine may take a while).
  unsigned long FindWindow(const std::string& title = "^fmnoise$") {
    for (int i = 0; i < 600; ++i) {
      const std::string command = "DISPLAY=" + display_ + " xdotool search --name '" + title + "'";
      std::string output;
      if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, pipe) != nullptr) {
          output = line;
        }
        ::pclose(pipe);
      }
      if (!output.empty()) {
        return std::stoul(output);
      }
      std::this_thread::sleep_for(50ms);
    }
    return 0;
  }

  // What a command run with the test's display prints.
  std::string Output(const std::string& command) {
    std::string output;
    if (FILE* pipe = ::popen(("DISPLAY=" + display_ + " " + command).c_str(), "r")) {
      char chunk[256];
      while (std::fgets(chunk, sizeof chunk, pipe) != nullptr) {
        output += chunk;
      }
      ::pclose(pipe);
    }
    return output;
  }

  // What the server shows inside the window, grabbed from the screen.
  host::Picture Grab(unsigned long window) {
    std::map<std::string, int> geometry;
    std::istringstream lines(Output("xdotool getwindowgeometry --shell " + std::to_string(window)));
    for (std::string line; std::getline(lines, line);) {
      if (const auto equals = line.find('='); equals != std::string::npos) {
        geometry[line.substr(0, equals)] = std::stoi(line.substr(equals + 1));
      }
    }
    const std::string file = (folder_ / "grab.png").string();
    std::filesystem::remove(file);
    Output("ffmpeg -loglevel error -f x11grab -video_size " + std::to_string(geometry["WIDTH"]) +
           "x" + std::to_string(geometry["HEIGHT"]) + " -i " + display_ + "+" +
           std::to_string(geometry["X"]) + "," + std::to_string(geometry["Y"]) + " -frames:v 1 " +
           file);
    return testing_support::ReadPng(file).value_or(host::Picture{});
  }

  // A key that ends the run is only pressed: the window is gone before it could be released.
  void Key(unsigned long window, const char* keys, bool ends_run = false) {
    const std::string command = "DISPLAY=" + display_ + " xdotool " +
                                (ends_run ? "keydown" : "key") + " --window " +
                                std::to_string(window) + " " + keys;
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::this_thread::sleep_for(400ms);
  }

  void ExpectThePanelBesideThePictureAndTheWindowBackAfter(unsigned long window,
                                                           int picture_height);

  std::string screen_ = "1024x768x24";
  std::filesystem::path folder_;
  std::string display_;
  pid_t xvfb_ = -1;
};

// A display of 1280x1024, common on desks, and a wide one of 1920x1080.
class SquareDisplayTest : public WindowTest {
 protected:
  void SetUp() override {
    screen_ = "1280x1024x24";
    WindowTest::SetUp();
  }
};
class WideDisplayTest : public WindowTest {
 protected:
  void SetUp() override {
    screen_ = "1920x1080x24";
    WindowTest::SetUp();
  }
};

TEST_F(WindowTest, KeysTypedIntoTheWindowDriveTheProgramAndALastKeyEndsIt) {
  const pid_t fmnoise =
      Spawn({FMNOISE_BINARY, "--window", "--trace", "run.trace", "--record-keys", "run.keys"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(500ms);
  Key(window, "K");
  Key(window, "p");
  Key(window, "x");
  Key(window, "Up");
  Key(window, "alt+k");  // Alt and a letter: 0 and its scan code; Ctrl+Up: its own code
  Key(window, "ctrl+Up");
  Key(window, "ctrl+F5");  // hotkeys: a screenshot, an audio recording, a VGM capture, the panel
  Key(window, "ctrl+F6");
  Key(window, "ctrl+F7");
  Key(window, "ctrl+F8");
  Key(window, "ctrl+alt+minus");  // and the volume, down two steps and up one
  Key(window, "ctrl+alt+minus");
  Key(window, "ctrl+alt+equal");
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(Output("xdotool getwindowname " + std::to_string(window)),
            "fmnoise - volume 90% - recording audio - capturing VGM\n");
  Key(window, "ctrl+alt+equal");
  Key(window, "ctrl+F6");
  Key(window, "ctrl+F7");
  Key(window, "ctrl+F8");
  Key(window, "shift+x");
  std::this_thread::sleep_for(300ms);
  Key(window, "q", /*ends_run=*/true);
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");

  std::vector<std::string> keys;
  bool triggered_after_k = false;
  std::string last;
  const auto events = testing_support::ParseTrace(ReadFile(folder_ / "run.trace"));
  for (std::size_t i = 0; i < events.size(); ++i) {
    const std::string& text = events[i].text;
    if (text.starts_with("key ") || text.starts_with("keywait")) {
      keys.push_back(text);
    }
    if (text == "key 4B") {
      // After the pass's noise writes, the trigger's read-back of register 0xB0.
      for (std::size_t j = i + 1; j < events.size() && !events[j].text.starts_with("key"); ++j) {
        triggered_after_k = triggered_after_k || events[j].text == "in 0389 06";
      }
    }
    last = text;
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"key 4B", "key 70", "key 78", "key 00 48", "key 00 25",
                                            "key 00 8D", "key 58", "keywait 71"}));
  EXPECT_TRUE(triggered_after_k);
  EXPECT_EQ(last, "end 0");
  // X ended the demonstration with the help page.
  EXPECT_NE(std::find_if(events.begin(), events.end(),
                         [](const auto& e) { return e.text.starts_with("print ZORVAK"); }),
            events.end());
  const std::string recorded = ReadFile(folder_ / "run.keys");
  EXPECT_NE(recorded.find(":K\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find(":X\n"), std::string::npos) << recorded;
  EXPECT_NE(recorded.find(":Alt-k\n"), std::string::npos) << recorded;
  // Each hotkey's file is said when it starts and when it is complete.
  const std::string said = ReadFile(folder_ / "stderr.txt");
  for (const char* line :
       {"fmnoise: recording the sound to fmnoise-0000.wav\n",
        "fmnoise: fmnoise-0000.wav is complete\n", "fmnoise: fmnoise-0000.vgm is complete\n",
        "fmnoise: screenshot fmnoise-0000.png\n"}) {
    EXPECT_NE(said.find(line), std::string::npos) << said;
  }
  EXPECT_NE(recorded.find(":Ctrl-Up\n"), std::string::npos) << recorded;
  SF_INFO info{};
  SNDFILE* sound = sf_open((folder_ / "fmnoise-0000.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(sound, nullptr);
  EXPECT_GT(info.frames, 48000 / 2);
  sf_close(sound);
  const auto vgm = testing_support::ReadVgm(ReadFile(folder_ / "fmnoise-0000.vgm"));
  ASSERT_TRUE(vgm);
  ASSERT_GT(vgm->writes.size(), 256u);
  EXPECT_EQ(vgm->writes[255].at, 0u);  // the chip's state first, then the writes as they come
  EXPECT_EQ(vgm->samples_waited, vgm->total_samples);
  EXPECT_GT(vgm->total_samples, 44100u / 2);
  const auto screenshot = testing_support::ReadPng(folder_ / "fmnoise-0000.png");
  ASSERT_TRUE(screenshot);
  EXPECT_EQ(screenshot->width, 1280);
  EXPECT_EQ(screenshot->height, 960);
}

// The keys of the keyboard as xdotool names them (X's key symbols; the virtual server's NumLock
// is off, so the keypad's are its cursor keys').
std::string Keysym(const std::string& key) {
  static const std::map<std::string, std::string> keysyms = {
      {"Esc", "Escape"},
      {"PrtSc", "Print"},
      {"ScrollLock", "Scroll_Lock"},
      {"Pause", "Pause"},
      {"`", "grave"},
      {"-", "minus"},
      {"=", "equal"},
      {"Backspace", "BackSpace"},
      {"Tab", "Tab"},
      {"[", "bracketleft"},
      {"]", "bracketright"},
      {"\\", "backslash"},
      {";", "semicolon"},
      {"'", "apostrophe"},
      {"Enter", "Return"},
      {",", "comma"},
      {".", "period"},
      {"/", "slash"},
      {"Space", "space"},
      {"Ins", "Insert"},
      {"Home", "Home"},
      {"PgUp", "Prior"},
      {"Del", "Delete"},
      {"End", "End"},
      {"PgDn", "Next"},
      {"Up", "Up"},
      {"Left", "Left"},
      {"Down", "Down"},
      {"Right", "Right"},
      {"Keypad/", "KP_Divide"},
      {"Keypad*", "KP_Multiply"},
      {"Keypad-", "KP_Subtract"},
      {"Keypad+", "KP_Add"},
      {"KeypadEnter", "KP_Enter"},
      {"Keypad7", "KP_Home"},
      {"Keypad8", "KP_Up"},
      {"Keypad9", "KP_Prior"},
      {"Keypad4", "KP_Left"},
      {"Keypad5", "KP_Begin"},
      {"Keypad6", "KP_Right"},
      {"Keypad1", "KP_End"},
      {"Keypad2", "KP_Down"},
      {"Keypad3", "KP_Next"},
      {"Keypad0", "KP_Insert"},
      {"Keypad.", "KP_Delete"},
  };
  const auto found = keysyms.find(key);
  return found != keysyms.end() ? found->second : key;  // letters, digits, F1-F12
}

std::string XdotoolChord(const std::string& key, machine::Modifiers held) {
  return std::string(held.ctrl ? "ctrl+" : "") + (held.alt ? "alt+" : "") +
         (held.shift ? "shift+" : "") + Keysym(key);
}

machine::Modifiers Holding(testing_support::Held held) {
  using testing_support::Held;
  return {held == Held::Shift || held == Held::AltShift, held == Held::Ctrl,
          held == Held::Alt || held == Held::AltShift};
}

// Every chord of the BIOS's tables typed into the window, but for the window's hotkeys: each
// reaches the program with the BIOS's codes (the trace's key lines), the key recording names
// its whole key word, and the recording replays headless to the same trace, byte for byte.
TEST_F(WindowTest, EveryChordOfTheKeyboardReachesTheProgramWithTheBiosCodesAndReplaysExactly) {
  std::vector<testing_support::PcChord> chords;
  for (const testing_support::PcChord& chord : testing_support::PcChords()) {
    if (!host::HotkeyFor({chord.key, Holding(chord.held)}, host::LiveFrontEnd::Window)) {
      chords.push_back(chord);
    }
  }
  ASSERT_EQ(chords.size(), 384u - 5);  // Alt+Enter, Ctrl+F5 .. Ctrl+F8
  const std::vector<std::vector<testing_support::PcChord>> runs =
      testing_support::LiveRunsOf(chords);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    SCOPED_TRACE(r);
    const pid_t fmnoise = Spawn(
        {FMNOISE_BINARY, "--window", "--trace", "run.trace", "--record-keys", "run.keys"}, {});
    const unsigned long window = FindWindow();
    ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
    std::this_thread::sleep_for(500ms);
    // One chord each 40 ms: a pass reads one, and takes longer than that only in a flash.
    std::string typed;
    for (const testing_support::PcChord& chord : runs[r]) {
      typed += ' ';
      typed += XdotoolChord(chord.key, Holding(chord.held));
    }
    Output("xdotool key --window " + std::to_string(window) + " --delay 40" + typed +
           " 2>/dev/null");
    ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
    const std::string trace = ReadFile(folder_ / "run.trace");
    testing_support::ExpectTheChordsRead(runs[r], trace, ReadFile(folder_ / "run.keys"));
    const testing_support::RunResult replay = testing_support::RunFmnoise(
        {"--headless", "--keys", testing_support::KeysFrom(folder_ / "run.keys"), "--trace",
         (folder_ / "replay.trace").string()},
        folder_);
    ASSERT_EQ(replay.status, 0) << replay.err;
    EXPECT_TRUE(ReadFile(folder_ / "replay.trace") == trace);
  }
}

// What the window shows of what its hotkeys do: its title, its width, the screenshots made.
struct WindowSeen {
  std::string title;
  int width = 0;
  int screenshots = 0;
};

// Each row of the hotkeys' table that the window takes, its chord typed twice: each time it
// does what the row says, and never reaches the program. (Under a server without a window
// manager full screen shows nowhere, and SDL sizes the window to the display's at its next
// resize after it: its rows come last.)
TEST_F(WindowTest, EachHotkeyRowsChordDoesWhatTheRowSaysAndNeverReachesTheProgram) {
  using host::Hotkey;
  const auto has = [](const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
  };
  const auto volume = [](const std::string& title) {
    const std::size_t at = title.find("volume ");
    return at == std::string::npos ? 100 : std::stoi(title.substr(at + 7));
  };
  const auto toggles = [&](const char* part) {
    return [&has, part](const WindowSeen& before, const WindowSeen& after) {
      return has(before.title, part) != has(after.title, part);
    };
  };
  const std::map<Hotkey, std::function<bool(const WindowSeen&, const WindowSeen&)>> effects = {
      {Hotkey::FullScreen, [](const WindowSeen&, const WindowSeen&) { return true; }},
      {Hotkey::Screenshot,
       [](const WindowSeen& b, const WindowSeen& a) { return a.screenshots == b.screenshots + 1; }},
      {Hotkey::AudioRecording, toggles(" - recording audio")},
      {Hotkey::VgmCapture, toggles(" - capturing VGM")},
      {Hotkey::Inspector,
       [](const WindowSeen& b, const WindowSeen& a) { return a.width != b.width; }},
      {Hotkey::Pause, toggles(" - paused")},
      {Hotkey::VolumeUp,
       [&](const WindowSeen& b, const WindowSeen& a) {
         return volume(a.title) == volume(b.title) + 10;
       }},
      {Hotkey::VolumeDown,
       [&](const WindowSeen& b, const WindowSeen& a) {
         return volume(a.title) == volume(b.title) - 10;
       }},
  };
  const pid_t fmnoise = Spawn(
      {FMNOISE_BINARY, "--window", "--scale", "1", "--volume", "50", "--trace", "run.trace"}, {});
  const unsigned long window = FindWindow("^fmnoise - volume");
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(500ms);
  const auto seen = [&] {
    WindowSeen now;
    now.title = Output("xdotool getwindowname " + std::to_string(window));
    const std::string geometry = Output("xdotool getwindowgeometry " + std::to_string(window));
    now.width = std::stoi(geometry.substr(geometry.find("Geometry: ") + 10));
    for (const auto& file : std::filesystem::directory_iterator(folder_)) {
      now.screenshots += file.path().extension() == ".png";
    }
    return now;
  };
  std::vector<host::HotkeyRow> rows;
  for (const host::HotkeyRow& row : host::Hotkeys()) {
    if (host::TakesHotkey(row, host::LiveFrontEnd::Window)) {
      rows.push_back(row);
    }
  }
  std::stable_partition(rows.begin(), rows.end(), [](const host::HotkeyRow& row) {
    return row.hotkey != Hotkey::FullScreen;
  });
  for (const host::HotkeyRow& row : rows) {
    SCOPED_TRACE(host::HotkeyText(row));
    ASSERT_TRUE(effects.contains(row.hotkey)) << "what does it do?";
    for (int time = 0; time < 2; ++time) {
      const WindowSeen before = seen();
      Key(window, XdotoolChord(std::string(row.chord.key), row.chord.modifiers).c_str());
      std::this_thread::sleep_for(400ms);  // the PC's thread takes a recording's toggle
      const WindowSeen after = seen();
      EXPECT_TRUE(effects.at(row.hotkey)(before, after))
          << time << ": " << before.title << " -> " << after.title << ", " << before.width << " -> "
          << after.width;
    }
  }
  Key(window, "shift+x");
  Key(window, "q", /*ends_run=*/true);
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
  std::vector<std::string> read;
  for (const auto& event : testing_support::ParseTrace(ReadFile(folder_ / "run.trace"))) {
    if (event.text.starts_with("key ")) {
      read.push_back(event.text);
    }
  }
  EXPECT_EQ(read, std::vector<std::string>{"key 58"});
}

// The sky is a grey (black when dark), the ground green, the bars beside a 4:3 picture black.
TEST_F(WindowTest, TheWindowShowsTheSceneAtFourToThreeAndRedrawsItWhenResized) {
  if (!OnPath("ffmpeg")) {
    GTEST_SKIP() << "needs ffmpeg to grab the screen";
  }
  using testing_support::Colour;
  using testing_support::PixelAt;
  const auto grey = [](const Colour& c) { return c.r == c.g && c.g == c.b; };
  const auto green = [](const Colour& c) { return c.r == 0 && c.g > 0 && c.b == 0; };
  const pid_t fmnoise = Spawn({FMNOISE_BINARY, "--window"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(2500ms);  // the ground is drawn column by column at first

  const host::Picture whole = Grab(window);
  ASSERT_EQ(whole.width, 960);
  ASSERT_EQ(whole.height, 720);
  // Mode 13h pixel (x, y) lies at 3x, 3.6y in a 960x720 window.
  EXPECT_TRUE(grey(PixelAt(whole, 300, 360))) << "sky";
  EXPECT_TRUE(green(PixelAt(whole, 300, 648))) << "ground";
  EXPECT_TRUE(green(PixelAt(whole, 2, 717))) << "ground, bottom left corner";

  // A wide window: the picture 400x300 in its middle, black bars either side.
  Output("xdotool windowsize " + std::to_string(window) + " 800 300");
  std::this_thread::sleep_for(1000ms);
  const host::Picture wide = Grab(window);
  ASSERT_EQ(wide.width, 800);
  ASSERT_EQ(wide.height, 300);
  EXPECT_EQ(PixelAt(wide, 199, 270), (Colour{0, 0, 0})) << "left bar";
  EXPECT_TRUE(green(PixelAt(wide, 200 + 125, 270))) << "ground";
  EXPECT_TRUE(grey(PixelAt(wide, 200 + 125, 150))) << "sky";
  EXPECT_EQ(PixelAt(wide, 600, 270), (Colour{0, 0, 0})) << "right bar";

  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
}

// Ctrl+F8 and again: with the panel shown the picture is whole at the size it had (its ground
// all of its width, a quarter of its height), the panel beside or below it and nowhere over
// it; hidden, the window is where it was, as large as it was, the picture as it was.
void WindowTest::ExpectThePanelBesideThePictureAndTheWindowBackAfter(unsigned long window,
                                                                     int picture_height) {
  WindowTest& test = *this;
  const auto geometry = [&] {
    return test.Output("xdotool getwindowgeometry " + std::to_string(window));
  };
  // A grab of the window as it stands, taken again while an impact flashes.
  const auto steady = [&]() -> std::pair<host::Picture, ShownPanel> {
    for (int attempt = 0;; ++attempt) {
      host::Picture grab = test.Grab(window);
      if (auto shown = FindShownPanel(grab); shown || attempt == 20) {
        return {std::move(grab), shown.value_or(ShownPanel{})};
      }
      std::this_thread::sleep_for(150ms);
    }
  };
  const std::string before = geometry();
  const auto [alone, without] = steady();
  ASSERT_EQ(without.picture.height, picture_height) << "before the panel";
  test.Key(window, "ctrl+F8");
  std::this_thread::sleep_for(800ms);
  const auto [grab, shown] = steady();
  EXPECT_EQ(shown.picture.width, picture_height * 4 / 3) << "the ground's width";
  EXPECT_EQ(shown.picture.height, picture_height);
  EXPECT_GE(shown.picture.y, 0) << "the picture's top on screen";
  EXPECT_FALSE(shown.panel.empty()) << "no panel";
  EXPECT_EQ(shown.panel_pixels_over_picture, 0) << "the panel over the picture";
  const bool beside = shown.panel.x >= shown.picture.x + shown.picture.width;
  const bool below = shown.panel.y >= shown.picture.y + shown.picture.height;
  EXPECT_TRUE(beside || below) << "the panel at " << shown.panel.x << "," << shown.panel.y;
  EXPECT_LE(shown.panel.x + shown.panel.width, grab.width);
  EXPECT_LE(shown.panel.y + shown.panel.height, grab.height);
  test.Key(window, "ctrl+F8");
  std::this_thread::sleep_for(800ms);
  EXPECT_EQ(geometry(), before);
  const auto [again, hidden] = steady();
  EXPECT_EQ(again.width, alone.width);
  EXPECT_EQ(again.height, alone.height);
  EXPECT_EQ(hidden.picture, without.picture);
  EXPECT_EQ(hidden.panel, (host::PixelBox{again.width, again.height, -again.width, -again.height}))
      << "a panel left behind";
}

TEST_F(WindowTest, CtrlF8ShowsTheInspectorBesideThePictureAndAgainHidesIt) {
  if (!OnPath("ffmpeg")) {
    GTEST_SKIP() << "needs ffmpeg to grab the screen";
  }
  const pid_t fmnoise = Spawn({FMNOISE_BINARY, "--window", "--scale", "1"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(2500ms);  // the ground is drawn column by column at first
  ExpectThePanelBesideThePictureAndTheWindowBackAfter(window, 240);
  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
}

// On 1280x1024, common on desks, and on 1920x1080 the default window's picture keeps its
// 960x720 beside the panel.
TEST_F(SquareDisplayTest, ThePanelStandsBesideTheWholePicture) {
  if (!OnPath("ffmpeg")) {
    GTEST_SKIP() << "needs ffmpeg to grab the screen";
  }
  const pid_t fmnoise = Spawn({FMNOISE_BINARY, "--window"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(2500ms);
  ExpectThePanelBesideThePictureAndTheWindowBackAfter(window, 720);
  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
}

TEST_F(WideDisplayTest, ThePanelStandsBesideTheWholePicture) {
  if (!OnPath("ffmpeg")) {
    GTEST_SKIP() << "needs ffmpeg to grab the screen";
  }
  const pid_t fmnoise = Spawn({FMNOISE_BINARY, "--window"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(2500ms);
  ExpectThePanelBesideThePictureAndTheWindowBackAfter(window, 720);
  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
}

// At speed 4 the impact flash comes 5.4 times a second, and K four times a second keeps it
// coming: what the window shows, read back from the server, flashes at most three times in any
// second, and with --reduced-motion not at all, while a screenshot keeps the flash as drawn.
TEST_F(WindowTest, AtSpeedFourWithKTypedFourTimesASecondTheWindowFlashesAtMostThreeTimesASecond) {
  for (const bool reduced_motion : {false, true}) {
    SCOPED_TRACE(reduced_motion ? "--reduced-motion" : "as drawn");
    std::vector<std::string> args = {FMNOISE_BINARY, "--window", "--scale",       "1",
                                     "--speed",      "4",        "--record-keys", "run.keys"};
    if (reduced_motion) {
      args.push_back("--reduced-motion");
    }
    const pid_t fmnoise = Spawn(args, {});
    const unsigned long window = FindWindow();
    ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
    std::this_thread::sleep_for(500ms);
    std::vector<testing_support::LevelSample> samples;
    std::thread reader(
        [&] { samples = testing_support::SampleWindowLevels(display_, window, 5.0, 5); });
    for (int i = 0; i < 20; ++i) {
      const auto next = std::chrono::steady_clock::now() + 250ms;
      Output("xdotool key --window " + std::to_string(window) + " k");
      std::this_thread::sleep_until(next);
    }
    reader.join();
    ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
    ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
    const auto swings = testing_support::SwingTimes(samples);
    ASSERT_GT(samples.size(), 300u);
    const std::string keys = ReadFile(folder_ / "run.keys");
    EXPECT_GE(std::count(keys.begin(), keys.end(), 'k'), 15) << keys;
    if (reduced_motion) {
      EXPECT_EQ(swings.size(), 0u);
    } else {
      EXPECT_LE(testing_support::MostSwingsInASecond(swings), 6u);
      EXPECT_GE(swings.size(), 6u) << "no flash shown in full";
    }
  }
}

TEST_F(WindowTest, ClosingTheWindowMidRecordingLeavesAValidAudioFile) {
  const pid_t fmnoise = Spawn({FMNOISE_BINARY, "--window", "--audio", "run.wav"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(1500ms);
  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
  SF_INFO info{};
  SNDFILE* file = sf_open((folder_ / "run.wav").c_str(), SFM_READ, &info);
  ASSERT_NE(file, nullptr);
  EXPECT_GT(info.frames, 48000 / 2);
  EXPECT_EQ(info.samplerate, 48000);
  sf_close(file);
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
  }
}

// The samples a device played, followed through the headless run's: each is the next of the
// run's, or silence where the device had nothing to play (before the first sound and after
// the last, which are not counted, or where it ran dry). A server whose stream ran dry also
// drops what came late: the device's sound then goes on further into the run's, which is
// looked for within a second. Counts what matched and what was stepped over or dropped.
struct Followed {
  std::size_t matched = 0;
  std::size_t stepped_over = 0;
  std::size_t dropped = 0;
  std::string departed;  // where the device's sound is not the run's, if it is not
};

Followed Follow(std::span<const std::int16_t> device, std::span<const std::int16_t> run) {
  constexpr std::size_t kContext = 32;
  Followed followed;
  std::size_t at = 0;       // the run's next sample
  std::size_t silence = 0;  // silent samples since the last that matched
  for (std::size_t i = 0; i < device.size(); ++i) {
    if (at < run.size() && device[i] == run[at]) {
      followed.stepped_over += followed.matched > 0 ? silence : 0;
      silence = 0;
      ++at;
      ++followed.matched;
      continue;
    }
    if (device[i] == 0) {
      ++silence;
      continue;
    }
    const auto here = device.subspan(i, std::min(kContext, device.size() - i));
    const std::size_t last = std::min(run.size(), at + 48000 + kContext);
    const auto found =
        std::search(run.begin() + static_cast<std::ptrdiff_t>(at),
                    run.begin() + static_cast<std::ptrdiff_t>(last), here.begin(), here.end());
    if (here.size() < kContext || found == run.begin() + static_cast<std::ptrdiff_t>(last)) {
      followed.departed = "the device departs from the headless run after " +
                          std::to_string(followed.matched) + " of its samples";
      return followed;
    }
    const auto skipped = static_cast<std::size_t>(found - run.begin()) - at;
    followed.dropped += skipped;
    at += skipped;
    --i;
  }
  return followed;
}

// The sound the audio device plays is the headless run's of the same keys, sample for sample,
// through the device's own resampler and at the volume asked for, whichever way it goes out:
// SDL's disk driver stands in for the sound card and keeps what it was given; a PulseAudio
// server and a PipeWire server of the test's own play it to a null sink whose monitor is
// recorded, the second time on the device named as --list-audio-devices lists it, and show
// the stream in their mixer as fmnoise, with its icon and role. The headless run gives the
// chip's sound at its own rate, which the test resamples as the device's stream does. The
// device's sound ends before the run's, with what was queued when the window closed. The
// volume is the device's alone: the window's recording is the headless run's, byte for byte.
class DeviceTest : public WindowTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DeviceTest, PlaysTheSoundOfTheHeadlessRunOfTheSameKeys) {
  using testing_support::SoundServer;
  const std::map<std::string, SoundServer::Kind> kServers = {
      {"pulseaudio", SoundServer::Kind::kPulseAudio}, {"pipewire", SoundServer::Kind::kPipeWire}};
  std::optional<SoundServer> server;
  if (const auto kind = kServers.find(GetParam()); kind != kServers.end()) {
    if (!SoundServer::Installed(kind->second)) {
      GTEST_SKIP() << "needs the " << kind->first << " server and its tools";
    }
    server.emplace(kind->second, folder_);
    ASSERT_TRUE(server->Start()) << "the sound server did not start";
  }
  std::string device_name;
  if (server) {
    std::string list = "env";
    for (const std::string& setting : server->Env()) {
      list += " '" + setting + "'";
    }
    list = Output(list + " " + FMNOISE_BINARY + " --list-audio-devices");
    ASSERT_NE(list.find("Null Output\n"), std::string::npos) << list;
    device_name = "Null Output";
  }
  for (const int volume : {100, 35}) {
    SCOPED_TRACE(volume);
    std::vector<std::string> args = {
        FMNOISE_BINARY,         "--window", "--record-keys", "run.keys", "--volume",
        std::to_string(volume), "--audio",  "window.wav",    "--vgm",    "window.vgm"};
    if (volume != 100 && !device_name.empty()) {
      args.insert(args.end(), {"--audio-device", device_name});
    }
    if (server) {
      server->Record(folder_ / "device.raw");
    }
    const pid_t fmnoise =
        Spawn(args, server ? server->Env()
                           : std::vector<std::string>{
                                 "SDL_AUDIODRIVER=disk",
                                 "SDL_DISKAUDIOFILE=" + (folder_ / "device.raw").string()});
    const unsigned long window = FindWindow(volume == 100 ? "^fmnoise$" : "^fmnoise - volume");
    ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
    for (const char* key : {"K", "p", "K", "Return", "K", "shift+x"}) {
      Key(window, key);
    }
    if (server) {
      const std::string streams = server->Pactl("list sink-inputs");
      for (const char* property :
           {"application.name = \"fmnoise\"", "application.icon_name = \"fmnoise\"",
            "media.role = \"music\""}) {
        EXPECT_NE(streams.find(property), std::string::npos) << property << " in\n" << streams;
      }
    }
    Key(window, "q", /*ends_run=*/true);
    ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
    const testing_support::RunResult replay = testing_support::RunFmnoise(
        {"--headless", "--quiet", "--keys", testing_support::KeysFrom(folder_ / "run.keys"),
         "--rate", std::to_string(machine::kOplSampleRate), "--audio",
         (folder_ / "chip.wav").string()},
        folder_);
    ASSERT_EQ(replay.status, 0) << replay.err;
    const testing_support::RunResult recorded = testing_support::RunFmnoise(
        {"--headless", "--quiet", "--keys", testing_support::KeysFrom(folder_ / "run.keys"),
         "--audio", (folder_ / "headless.wav").string(), "--vgm",
         (folder_ / "headless.vgm").string()},
        folder_);
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    EXPECT_TRUE(ReadFile(folder_ / "window.wav") == ReadFile(folder_ / "headless.wav"));
    EXPECT_TRUE(ReadFile(folder_ / "window.vgm") == ReadFile(folder_ / "headless.vgm"));

    SF_INFO info{};
    SNDFILE* file = sf_open((folder_ / "chip.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr);
    std::vector<std::int16_t> chip(static_cast<std::size_t>(info.frames));
    sf_read_short(file, chip.data(), info.frames);
    sf_close(file);
    struct Collected final : host::HostAudioSink {
      void HostAudio(std::span<const std::int16_t> samples) override {
        all.insert(all.end(), samples.begin(), samples.end());
      }
      std::vector<std::int16_t> all;
    } headless;
    host::AudioStream live(48000, host::Resampling::kLive);
    live.AddSink(headless);
    live.AudioRendered(chip);
    for (std::int16_t& level : headless.all) {
      level = static_cast<std::int16_t>(level * volume / 100);
    }
    std::vector<std::int16_t> device;
    if (server) {
      device = server->Recorded(folder_ / "device.raw");
    } else {
      const std::string raw = ReadFile(folder_ / "device.raw");
      device.resize(raw.size() / 2);
      std::memcpy(device.data(), raw.data(), device.size() * 2);
    }
    const Followed followed = Follow(device, headless.all);
    ASSERT_EQ(followed.departed, "");
    EXPECT_GT(headless.all.size(), 48000u * 2);
    // Most of it heard: a sound server on a loaded machine may run dry and skip a few tenths of
    // a second of it (what it played is still the run's, sample for sample, as above).
    EXPECT_GT(followed.matched, headless.all.size() * 3 / 4)
        << followed.matched << " of " << headless.all.size();
    EXPECT_LT(followed.stepped_over + followed.dropped, device.size() / 10);
  }
}

INSTANTIATE_TEST_SUITE_P(Window, DeviceTest, ::testing::Values("disk", "pulseaudio", "pipewire"),
                         [](const auto& info) { return std::string(info.param); });

// The bytes a program writes into a pipe, read as they come: how far the program has got while
// it runs.
class PipeReader {
 public:
  PipeReader() { ::pipe2(fds_, O_CLOEXEC); }
  ~PipeReader() { Finish(); }
  PipeReader(const PipeReader&) = delete;
  PipeReader& operator=(const PipeReader&) = delete;

  // The end for the program's output, before Start.
  int write_end() const { return fds_[1]; }
  // Reading, once the program has its end.
  void Start() {
    ::close(fds_[1]);
    fds_[1] = -1;
    reader_ = std::thread([this] {
      char chunk[4096];
      for (ssize_t got; (got = ::read(fds_[0], chunk, sizeof chunk)) > 0;) {
        const std::lock_guard lock(mutex_);
        bytes_.append(chunk, static_cast<std::size_t>(got));
      }
    });
  }
  std::size_t size() {
    const std::lock_guard lock(mutex_);
    return bytes_.size();
  }
  // Everything, once the program has ended.
  std::string Finish() {
    if (reader_.joinable()) {
      reader_.join();
    }
    for (int& fd : fds_) {
      if (fd >= 0) {
        ::close(fd);
        fd = -1;
      }
    }
    return bytes_;
  }

 private:
  int fds_[2] = {-1, -1};
  std::thread reader_;
  std::mutex mutex_;
  std::string bytes_;
};

// A program the test started, killed when the test ends if it has not ended by then (a test
// that fails must not wait for it).
class Started {
 public:
  explicit Started(pid_t pid) : pid_(pid) {}
  ~Started() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  void Signal(int signal_number) const { ::kill(pid_, signal_number); }
  // Its exit status, once it has ended by itself within `longest`; none when it did not.
  std::optional<int> EndsWithin(std::chrono::milliseconds longest) {
    const auto deadline = std::chrono::steady_clock::now() + longest;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() >= deadline) {
        return std::nullopt;
      }
      std::this_thread::sleep_for(20ms);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_;
};

// Whether the file holds the text within `longest`, looked at as it grows.
bool ComesWithin(const std::filesystem::path& file, const std::string& text,
                 std::chrono::milliseconds longest) {
  const auto deadline = std::chrono::steady_clock::now() + longest;
  while (ReadFile(file).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) {
      return false;
    }
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

constexpr const char* kLostLine =
    "fmnoise: audio device lost (it stopped answering): running silent";
constexpr double kSoundBytesPerSecond = 48000 * 2;  // --audio - at the default rate, mono

// A sound server that dies or is stopped in the middle of a window's run.
struct ServerFault {
  const char* name;
  testing_support::SoundServer::Kind kind;
  int signal_number;  // SIGKILL or SIGSTOP
};

void PrintTo(const ServerFault& fault, std::ostream* out) {
  *out << fault.name;
}

// The run goes on without the device, paced by the wall clock: its virtual time, as the sound
// recorded to standard output shows it, keeps moving within a second of the fault (0.5 s is
// waited for the device). The loss is said once; a stopped server that continues is played
// through again, which is said once too. SIGTERM then ends the run with valid recordings.
class ServerFaultTest : public WindowTest, public ::testing::WithParamInterface<ServerFault> {};

TEST_P(ServerFaultTest, TheRunGoesOnWithoutTheDeviceAndPlaysAgainOnceItAnswers) {
  using testing_support::SoundServer;
  const ServerFault& fault = GetParam();
  if (!SoundServer::Installed(fault.kind)) {
    GTEST_SKIP() << "needs the sound server and its tools";
  }
  SoundServer server(fault.kind, folder_);
  ASSERT_TRUE(server.Start()) << "the sound server did not start";
  PipeReader sound;
  Started fmnoise(Spawn({FMNOISE_BINARY, "--window", "--audio", "-", "--vgm", "run.vgm"},
                        server.Env(), sound.write_end()));
  sound.Start();
  const auto stderr_file = folder_ / "stderr.txt";
  ASSERT_NE(FindWindow(), 0u) << ReadFile(stderr_file);
  const auto played = [&sound] { return static_cast<double>(sound.size()) / kSoundBytesPerSecond; };
  for (int i = 0; i < 400 && played() < 1; ++i) {
    std::this_thread::sleep_for(50ms);
  }
  ASSERT_GE(played(), 1) << ReadFile(stderr_file);
  EXPECT_EQ(Count(ReadFile(stderr_file), "fmnoise: "), 0u) << "before the fault";

  server.Signal(fault.signal_number);
  const double at_fault = played();
  std::this_thread::sleep_for(3s);
  EXPECT_GT(played() - at_fault, 1.5) << "virtual seconds in 3 s after the fault";
  EXPECT_EQ(Count(ReadFile(stderr_file), kLostLine), 1u) << ReadFile(stderr_file);
  if (fault.signal_number == SIGSTOP) {
    server.Signal(SIGCONT);
    EXPECT_TRUE(ComesWithin(stderr_file, "fmnoise: audio device back: playing\n", 15s))
        << ReadFile(stderr_file);
  }

  fmnoise.Signal(SIGTERM);
  EXPECT_EQ(fmnoise.EndsWithin(10s), 128 + SIGTERM) << ReadFile(stderr_file);
  const std::string wav = sound.Finish();
  EXPECT_TRUE(wav.starts_with("RIFF") && wav.substr(8, 4) == "WAVE");
  EXPECT_TRUE(testing_support::ReadVgm(ReadFile(folder_ / "run.vgm")));
  const std::string said = ReadFile(stderr_file);
  EXPECT_EQ(Count(said, "fmnoise: "), fault.signal_number == SIGSTOP ? 2u : 1u) << said;
}

INSTANTIATE_TEST_SUITE_P(
    Window, ServerFaultTest,
    ::testing::Values(
        ServerFault{"PulseAudioKilled", testing_support::SoundServer::Kind::kPulseAudio, SIGKILL},
        ServerFault{"PulseAudioStopped", testing_support::SoundServer::Kind::kPulseAudio, SIGSTOP},
        ServerFault{"PipeWireKilled", testing_support::SoundServer::Kind::kPipeWire, SIGKILL},
        ServerFault{"PipeWireStopped", testing_support::SoundServer::Kind::kPipeWire, SIGSTOP}),
    [](const auto& info) { return std::string(info.param.name); });

// SDL's opening of a device on a PipeWire server without the session manager that links a new
// stream waits for the server without end. A signal meanwhile ends the run within a second,
// its recordings finished.
TEST_F(WindowTest, ASignalEndsARunWhoseDeviceIsStillOpening) {
  using testing_support::SoundServer;
  if (!SoundServer::Installed(SoundServer::Kind::kPipeWireAlone)) {
    GTEST_SKIP() << "needs PipeWire and its tools";
  }
  SoundServer server(SoundServer::Kind::kPipeWireAlone, folder_);
  ASSERT_TRUE(server.Start()) << "the sound server did not start";
  Started fmnoise(Spawn({FMNOISE_BINARY, "--window", "--audio", "run.wav"}, server.Env()));
  ASSERT_NE(FindWindow(), 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(500ms);  // the window is there before its device is opened
  const auto signalled = std::chrono::steady_clock::now();
  fmnoise.Signal(SIGTERM);
  EXPECT_EQ(fmnoise.EndsWithin(10s), 128 + SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 1s);
  // The opening was still waited for: no line said that it was given up.
  EXPECT_EQ(Count(ReadFile(folder_ / "stderr.txt"), "fmnoise: "), 0u);
  SF_INFO info{};
  SNDFILE* wav = sf_open((folder_ / "run.wav").c_str(), SFM_READ, &info);
  EXPECT_NE(wav, nullptr);
  sf_close(wav);
}

// Without a signal, the run goes on silent once the opening has been waited for as long as it
// may (its virtual time moving on the wall clock), and plays through the device once the
// session manager comes and the opening ends.
TEST_F(WindowTest, ARunWhoseDeviceIsStillOpeningGoesOnAndPlaysOnceItOpens) {
  using testing_support::SoundServer;
  if (!SoundServer::Installed(SoundServer::Kind::kPipeWire)) {
    GTEST_SKIP() << "needs PipeWire, its session manager and its tools";
  }
  SoundServer server(SoundServer::Kind::kPipeWireAlone, folder_);
  ASSERT_TRUE(server.Start()) << "the sound server did not start";
  PipeReader sound;
  Started fmnoise(
      Spawn({FMNOISE_BINARY, "--window", "--audio", "-"}, server.Env(), sound.write_end()));
  sound.Start();
  const auto stderr_file = folder_ / "stderr.txt";
  ASSERT_TRUE(ComesWithin(stderr_file,
                          "fmnoise: no audio device (the sound server did not answer in 3 s): "
                          "running silent\n",
                          15s))
      << ReadFile(stderr_file);
  const std::size_t silent_from = sound.size();
  std::this_thread::sleep_for(1s);
  EXPECT_GT(static_cast<double>(sound.size() - silent_from) / kSoundBytesPerSecond, 0.5);
  ASSERT_TRUE(server.LinkStreams()) << "the session manager did not start";
  EXPECT_TRUE(ComesWithin(stderr_file, "fmnoise: audio device found: playing\n", 15s))
      << ReadFile(stderr_file);
  fmnoise.Signal(SIGTERM);
  EXPECT_EQ(fmnoise.EndsWithin(10s), 128 + SIGTERM) << ReadFile(stderr_file);
}

// The volume hotkeys of a window without an audio device say so in its title.
TEST_F(WindowTest, TheVolumeHotkeysWithoutADeviceShowThatThereIsNone) {
  const pid_t fmnoise = Spawn({FMNOISE_BINARY, "--window"}, {"SDL_AUDIODRIVER=none-such"});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  Key(window, "ctrl+alt+equal");
  EXPECT_NE(FindWindow("^fmnoise - no sound device$"), 0u);
  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
}

// A real chip is the run's sound: the window plays it on the wall clock and silences it when it
// is closed.
TEST_F(WindowTest, ARealChipPlaysOnTheWallClockAndIsSilencedWhenTheWindowCloses) {
  testing_support::SimulatedBoard board;
  ASSERT_TRUE(board.ready());
  const pid_t fmnoise = Spawn(
      {FMNOISE_BINARY, "--window", "--opl", "serial:" + board.device(), "--vgm", "run.vgm"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  ASSERT_TRUE(board.WaitFor(2000, 10s));
  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
  const std::vector<testing_support::BoardWrite> arrived = board.Finish();

  const auto vgm = testing_support::ReadVgm(ReadFile(folder_ / "run.vgm"));
  ASSERT_TRUE(vgm);
  const std::size_t first = testing_support::FindWrites(arrived, vgm->writes);
  ASSERT_LT(first, arrived.size()) << "the recorded writes did not arrive whole and in order";
  testing_support::ExpectSilenced(std::span(arrived).subspan(first + vgm->writes.size()),
                                  "after the window closed");
  const double wall_s =
      std::chrono::duration<double>(arrived[first + vgm->writes.size() - 1].arrived -
                                    arrived[first].arrived)
          .count();
  // As long on the wall clock as in virtual time, and longer by what a loaded host held the run
  // back, if it did (the line's longest lag and the board's reading aside).
  const double virtual_s = (vgm->writes.back().at - vgm->writes.front().at) / 44100.0;
  const std::string err = ReadFile(folder_ / "stderr.txt");
  const auto held = err.find("held back ");
  const double held_back_s = held == std::string::npos ? 0 : std::stod(err.substr(held + 10));
  EXPECT_GT(wall_s, virtual_s - 0.03);
  EXPECT_LT(wall_s, virtual_s + held_back_s + 0.03);
}

}  // namespace
