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
#include "host/sound/audio_stream.h"
#include "png_reader.h"
#include "register_file_readers.h"
#include "run_binary.h"
#include "sound_server.h"
#include "trace_reader.h"
#include "x_window_close.h"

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

  std::string screen_ = "1024x768x24";
  std::filesystem::path folder_;
  std::string display_;
  pid_t xvfb_ = -1;
};

// A display of 1280x1024, common on desks, too small for the panel beside or below the window.
class SquareDisplayTest : public WindowTest {
 protected:
  void SetUp() override {
    screen_ = "1280x1024x24";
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

// The sky is a grey (black when dark), the ground green, the bars beside a 4:3 picture black.
// The chords and keypad keys of the BIOS tables typed into the window: each reaches the program
// with the BIOS's codes (the trace's key lines), and the key recording names its whole key word.
TEST_F(WindowTest, TheBiosChordsAndTheKeypadReachTheProgramWithTheBiosCodes) {
  const struct {
    const char* typed;  // as xdotool names it; the virtual server's NumLock is off
    const char* read;   // the trace's key line
    const char* named;  // the key recording's item
  } keys[] = {
      {"ctrl+bracketright", "key 1D", "Ctrl-]"},
      {"ctrl+backslash", "key 1C", "Ctrl-\\"},
      {"ctrl+6", "key 1E", "Ctrl-6"},
      {"ctrl+2", "key 00 03", "Ctrl-2"},
      {"ctrl+minus", "key 1F", "Ctrl--"},
      {"ctrl+space", "key 20", "Space"},
      {"alt+space", "key 20", "Space"},
      {"ctrl+BackSpace", "key 7F", "Ctrl-Backspace"},
      {"ctrl+Return", "key 0A", "Ctrl-Enter"},
      {"alt+BackSpace", "key 00 0E", "Alt-Backspace"},
      {"alt+Tab", "key 00 A5", "Alt-Tab"},
      {"KP_Up", "key 00 48", "Up"},
      {"KP_Home", "key 00 47", "Home"},
      {"KP_Begin", "key 00 4C", "Keypad5"},
      {"ctrl+KP_Begin", "key 00 8F", "Ctrl-Keypad5"},
      {"KP_Insert", "key 00 52", "Ins"},
      {"KP_Delete", "key 00 53", "Del"},
      {"ctrl+bracketleft", "key 1B", "Ctrl-["},  // ESC: the demonstration ends
  };
  const pid_t fmnoise =
      Spawn({FMNOISE_BINARY, "--window", "--trace", "run.trace", "--record-keys", "run.keys"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(500ms);
  std::vector<std::string> read_expected;
  std::string named_expected;
  for (const auto& key : keys) {
    Key(window, key.typed);
    read_expected.push_back(key.read);
    named_expected += std::string(":") + key.named + "\n";
  }
  Key(window, "q", /*ends_run=*/true);
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
  std::vector<std::string> read;
  for (const auto& event : testing_support::ParseTrace(ReadFile(folder_ / "run.trace"))) {
    if (event.text.starts_with("key ")) {
      read.push_back(event.text);
    }
  }
  EXPECT_EQ(read, read_expected);
  // The items without their passes.
  std::string named;
  std::istringstream recorded(ReadFile(folder_ / "run.keys"));
  for (std::string line; std::getline(recorded, line);) {
    named += line.substr(line.find(':')) + "\n";
  }
  EXPECT_EQ(named, named_expected + ":q\n");
}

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

// Ctrl+F8: the inspector's panel beside the picture, the window as wide as the display lets it
// grow; again, and the window is as it was.
TEST_F(WindowTest, CtrlF8ShowsTheInspectorBesideThePicture) {
  if (!OnPath("ffmpeg")) {
    GTEST_SKIP() << "needs ffmpeg to grab the screen";
  }
  using testing_support::Colour;
  using testing_support::PixelAt;
  const pid_t fmnoise = Spawn({FMNOISE_BINARY, "--window", "--scale", "1"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(1500ms);
  Key(window, "ctrl+F8");
  std::this_thread::sleep_for(600ms);
  const host::Picture shown = Grab(window);
  // 320x240 and the panel (920x720) at 240 high: 307x240.
  ASSERT_EQ(shown.width, 320 + 307);
  ASSERT_EQ(shown.height, 240);
  EXPECT_TRUE(PixelAt(shown, 100, 220).g > 0 && PixelAt(shown, 100, 220).r == 0) << "ground";
  // The panel's background, and the lit cell of register A0 (row A, column 0) in amber.
  EXPECT_EQ(PixelAt(shown, 320 + 306, 239), (Colour{0x10, 0x10, 0x18}));
  // (At a third of its size the cell's amber mixes with its digits.)
  const Colour a0 = PixelAt(shown, 320 + (32 + 12) / 3, (36 + 16 + 10 * 16 + 8) / 3);
  EXPECT_GT(a0.r, a0.b + 0x30) << a0;
  Key(window, "ctrl+F8");
  std::this_thread::sleep_for(600ms);
  const host::Picture hidden = Grab(window);
  EXPECT_EQ(hidden.width, 320);
  EXPECT_EQ(hidden.height, 240);
  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
}

// On 1280x1024 there is room for the default window's picture (960x720) and the panel (920x720)
// neither side by side nor one above the other: the window grows to the display, the picture
// keeps its size in its top left, the panel covers its lower right; hidden, the window is as
// it was.
TEST_F(SquareDisplayTest, ShowingAndHidingThePanelKeepsThePicturesSize) {
  if (!OnPath("ffmpeg")) {
    GTEST_SKIP() << "needs ffmpeg to grab the screen";
  }
  using testing_support::Colour;
  using testing_support::PixelAt;
  const auto green = [](const Colour& c) { return c.r == 0 && c.g > 0 && c.b == 0; };
  const Colour black{0, 0, 0};
  const pid_t fmnoise = Spawn({FMNOISE_BINARY, "--window"}, {});
  const unsigned long window = FindWindow();
  ASSERT_NE(window, 0u) << ReadFile(folder_ / "stderr.txt");
  std::this_thread::sleep_for(2500ms);  // the ground is drawn column by column at first
  // The sky may be dark: the ground tells where the picture ends.
  const auto ground_ends_at_720 = [&](const host::Picture& grab) {
    EXPECT_TRUE(green(PixelAt(grab, 2, 717))) << "ground, bottom left corner";
    EXPECT_TRUE(green(PixelAt(grab, 300, 650))) << "ground";
    if (grab.height > 722) {
      EXPECT_EQ(PixelAt(grab, 2, 722), black) << "below the picture";
    }
  };
  // The window without the panel: the picture alone, at 960x720.
  const auto expect_picture_alone = [&](const char* when) {
    SCOPED_TRACE(when);
    const host::Picture grab = Grab(window);
    ASSERT_EQ(grab.width, 960);
    ASSERT_EQ(grab.height, 720);
    ground_ends_at_720(grab);
    EXPECT_TRUE(green(PixelAt(grab, 958, 717))) << "ground, bottom right corner";
  };
  expect_picture_alone("before the panel");

  Key(window, "ctrl+F8");
  std::this_thread::sleep_for(600ms);
  const host::Picture shown = Grab(window);
  ASSERT_EQ(shown.width, 1280);
  ASSERT_EQ(shown.height, 1024);
  ground_ends_at_720(shown);
  // The panel at 1:1 in the lower right: its corners are its background.
  EXPECT_EQ(PixelAt(shown, 1279, 1023), (Colour{0x10, 0x10, 0x18})) << "the panel's corner";
  EXPECT_EQ(PixelAt(shown, 360, 304), (Colour{0x10, 0x10, 0x18})) << "its top left";
  EXPECT_TRUE(green(PixelAt(shown, 358, 650))) << "the ground left of the panel";

  Key(window, "ctrl+F8");
  std::this_thread::sleep_for(600ms);
  expect_picture_alone("the panel hidden again");
  ASSERT_TRUE(testing_support::SendWindowClose(display_, window));
  ASSERT_EQ(Wait(fmnoise), 0) << ReadFile(folder_ / "stderr.txt");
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
    EXPECT_GT(followed.matched, headless.all.size() - 48000 / 10)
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
