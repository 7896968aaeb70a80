#include "host/window/window_session.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "host/inspector/panel.h"
#include "host/inspector/panel_arrangement.h"
#include "host/interactive/hotkey_recordings.h"
#include "host/interactive/live_panel.h"
#include "host/live/live_run.h"
#include "host/picture/picture.h"
#include "host/platform/captured_errors.h"
#include "host/platform/file_sink.h"
#include "host/platform/messages.h"
#include "host/platform/signals.h"
#include "host/recorders/outputs.h"
#include "host/recorders/picture_file.h"
#include "host/window/next_free_name.h"
#include "host/window/sdl_keys.h"
#include "host/window/window_picture.h"
#include "machine/bios_keys.h"

namespace host {
namespace {

constexpr const char* kTitle = "fmnoise";
constexpr int kDefaultScale = 3;  // 960x720
// With the inspector's panel the picture is made no smaller than this (or than it is).
constexpr int kLeastPictureHeight = 480;
// The panel has its legend where that leaves the picture as large, else the line that says
// what the name under the pointer means.
constexpr inspector::PanelNames kNamings[] = {inspector::PanelNames::Legend,
                                              inspector::PanelNames::Pointed};
// The window thread sleeps until an event: input, the window's own, or a new frame (which the
// PC's thread announces); this bounds the wait in case one is missed.
constexpr int kLongestWaitMs = 100;

// From another thread: an event for the window thread's wait, to look at what changed.
void WakeWindowThread() {
  SDL_Event wake{};
  wake.type = SDL_USEREVENT;
  SDL_PushEvent(&wake);
}

// The window's own pixels, scaled here and handed to SDL as the window's surface a changed box at
// a time. There is no renderer: on X11 SDL passes the box to the server through shared memory,
// which costs next to nothing on a display without a GPU, where a renderer would scale and send
// the whole window on the CPU for every frame.
class WindowScreen {
 public:
  explicit WindowScreen(SDL_Window* window) : window_(window) { Resize(); }
  ~WindowScreen() { SDL_FreeSurface(pixels_); }
  WindowScreen(const WindowScreen&) = delete;
  WindowScreen& operator=(const WindowScreen&) = delete;

  // The window changed size: a new surface, and everything drawn again on the next Show.
  void Resize() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    picture_.Resize(surface != nullptr ? surface->w : 0, surface != nullptr ? surface->h : 0);
    SDL_FreeSurface(pixels_);
    pixels_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(picture_.pixels()),
                                                 picture_.width(), picture_.height(), 32,
                                                 picture_.width() * 4, SDL_PIXELFORMAT_RGB888);
  }
  void Show(const Picture& picture) { pending_.push_back(picture_.Show(picture)); }
  // The picture and the inspector's panel where the arrangement puts them, or the picture
  // alone: everything is drawn again.
  void Place(const inspector::Arrangement* arrangement) { picture_.Place(arrangement); }
  int width() const { return picture_.width(); }
  int height() const { return picture_.height(); }
  int picture_height() const { return picture_.picture_area().height; }
  void ShowPanel(const Picture& panel, std::span<const PixelBox> changed) {
    const std::vector<PixelBox> boxes = picture_.ShowPanel(panel, changed);
    pending_.insert(pending_.end(), boxes.begin(), boxes.end());
  }
  std::optional<std::pair<int, int>> PanelPixelAt(int x, int y) const {
    return picture_.PanelPixelAt(x, y);
  }
  // The window was uncovered: what it showed, again.
  void ShowAgain() { pending_.push_back({0, 0, picture_.width(), picture_.height()}); }
  // What was shown since the last push, to the display at once: one request of the server for
  // the picture's and the panel's boxes together.
  void Push() {
    std::vector<PixelBox> boxes;
    boxes.swap(pending_);
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr || pixels_ == nullptr) {
      return;
    }
    std::vector<SDL_Rect> rects;
    for (const PixelBox& box : boxes) {
      if (!box.empty()) {
        SDL_Rect rect{box.x, box.y, box.width, box.height};
        SDL_Rect into = rect;
        SDL_BlitSurface(pixels_, &rect, surface, &into);
        rects.push_back(rect);
      }
    }
    if (!rects.empty()) {
      SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    }
  }

  SDL_Window* window_;
  WindowPicture picture_;
  SDL_Surface* pixels_ = nullptr;
  std::vector<PixelBox> pending_;
};

// The window's icon: the scene drawn small, as the installed icons show it (the falling
// object's stripes in the palette's entries 4 and 7 over the dark sky, the ground below).
void SetIcon(SDL_Window* window) {
  constexpr int kSize = 32;
  constexpr int kGroundTop = 27;
  constexpr std::uint32_t kSky = 0x000000;
  constexpr std::uint32_t kGround = 0x003900;  // DAC level 14 of 63, as 8 bits
  constexpr std::uint32_t kStripes[] = {0xAA0000, 0xAAAAAA};
  std::vector<std::uint32_t> pixels(kSize * kSize, kSky);
  for (int y = kGroundTop; y < kSize; ++y) {
    std::fill_n(&pixels[y * kSize], kSize, kGround);
  }
  for (int y = 9; y < 23; ++y) {
    for (int x = 15; x < 17; ++x) {
      pixels[y * kSize + x] = kStripes[(y / 2) % 2];
    }
  }
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), kSize, kSize, 32, kSize * 4,
                                                         SDL_PIXELFORMAT_RGB888);
  if (icon != nullptr) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
}

// The step of the volume hotkeys, in percent.
constexpr int kVolumeStep = 10;

// The window's title: the program's name, and what the person has set going. The volume is
// none without a device to play at it.
std::string Title(bool paused, bool recording_audio, bool capturing_vgm,
                  std::optional<int> volume) {
  std::string title = kTitle;
  if (!volume) {
    title += " - no sound device";
  } else if (*volume != 100) {
    title += fmt::format(" - volume {}%", *volume);
  }
  if (paused) {
    title += " - paused";
  }
  if (recording_audio) {
    title += " - recording audio";
  }
  if (capturing_vgm) {
    title += " - capturing VGM";
  }
  return title;
}

// Ctrl+F5: the frame of now as the program drew it (whatever the flash guard softened on the
// screen), on the file canvas (and the panel beside it when it is shown), to the next free name.
void SaveScreenshot(const Picture& picture, const Picture* panel, int scale) {
  const std::filesystem::path file =
      NextFreeName(OutputOf(OutputKind::Screenshot).extensions.front());
  const Picture canvas = ScaleToCanvas(picture, scale);
  if (const auto error = WritePictureFile(
          panel != nullptr ? inspector::BesidePanel(canvas, *panel) : canvas, file, OpenFileSink)) {
    Say(*error);
  } else {
    Say(fmt::format("screenshot {}", file.string()));
  }
}

// SDL's video on a display that shows windows; the reason when there is none. SDL falls back
// to drivers that show nothing at all, which are no display.
std::optional<std::string> StartVideo() {
  // The probing of drivers prints what it tried (Wayland, X11) to standard error.
  bool started = false;
  CaptureStandardError([&started] { started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0; });
  if (!started) {
    return SDL_GetError();
  }
  const std::string_view driver = SDL_GetCurrentVideoDriver();
  if (driver == "offscreen" || driver == "dummy") {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return "no display to show it on (neither DISPLAY nor WAYLAND_DISPLAY leads to one)";
  }
  return std::nullopt;
}

// A run in an open window: the PC on a thread of its own, this thread taking the window's
// events and drawing what changed.
class WindowRun {
 public:
  WindowRun(const RunPlan& plan, SDL_Window* window)
      : plan_(plan),
        window_(window),
        screen_(window),
        live_(plan, signals_),
        hotkey_recordings_(live_.session, NextFreeName),
        panel_(live_.session, plan.rate),
        fullscreen_(plan.fullscreen) {
    if (!live_.no_sound.empty()) {
      Say(live_.no_sound);
    }
    signals_.Attach(live_.session);
    if (plan.volume != 100) {
      Retitle();
    }
    live_.link.OnFresh(WakeWindowThread);
  }

  // Until the PC is switched off: the program's end, the window closed, a signal.
  int Run() {
    int status = kExitOk;
    std::thread pc_thread([&] {
      status = live_.session.Run();
      done_ = true;
      WakeWindowThread();
    });
    while (!done_) {
      if (signals_.signalled_status() != 0) {
        live_.link.Stop();  // a paused PC must hear the switch too
      }
      SayNews();
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, kLongestWaitMs)) {
        do {
          Handle(event);
        } while (SDL_PollEvent(&event));
      }
      Draw();
    }
    pc_thread.join();
    SayNews();
    signals_.Finishing();
    hotkey_recordings_.Finish(live_.session.pc().clock().now_ns());
    return live_.Finish(status);
  }

 private:
  void Handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT ||
        (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
      live_.link.Stop();
      live_.session.SwitchOff(kExitOk);
    } else if (event.type == SDL_WINDOWEVENT) {
      resized_ |= event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
      exposed_ |= event.window.event == SDL_WINDOWEVENT_EXPOSED;
      if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
        panel_.Point(std::nullopt);
      }
    } else if (event.type == SDL_MOUSEMOTION) {
      if (panel_.shown()) {
        panel_.Point(screen_.PanelPixelAt(event.motion.x, event.motion.y));
      }
    } else if (event.type == SDL_KEYDOWN) {
      // The text a key press makes comes after it, and is typed only for a character key
      // pressed without Ctrl or Alt: every other key press is its whole key (a chord's code, a
      // keypad key's, a hotkey). Its own modifiers say so, not those held when its text is
      // taken, which may have been let go by then.
      const std::optional<KeyPress> press = KeyPressOf(event.key);
      text_typed_ = press && TypedAsText(*press);
      if (!press || text_typed_) {
        return;
      }
      if (const auto hotkey = HotkeyFor(*press, LiveFrontEnd::Window)) {
        Perform(*hotkey);
      } else if (const auto key = machine::KeyForName(press->key, press->modifiers)) {
        live_.keyboard.Type(*key);
      }
    } else if (event.type == SDL_TEXTINPUT && text_typed_) {
      for (const char* c = event.text.text; *c != '\0'; ++c) {
        if (const auto key = machine::KeyForCharacter(*c)) {
          live_.keyboard.Type(*key);
        }
      }
    }
  }

  // What each hotkey of the hotkeys' table does in the window.
  void Perform(Hotkey hotkey) {
    struct HotkeyAction {
      Hotkey hotkey;
      void (WindowRun::*action)();
    };
    static constexpr HotkeyAction kHotkeyActions[] = {
        {Hotkey::FullScreen, &WindowRun::ToggleFullScreen},
        {Hotkey::Screenshot, &WindowRun::SaveShown},
        {Hotkey::AudioRecording, &WindowRun::ToggleAudioRecording},
        {Hotkey::VgmCapture, &WindowRun::ToggleVgmCapture},
        {Hotkey::Inspector, &WindowRun::TogglePanel},
        {Hotkey::Pause, &WindowRun::TogglePause},
        {Hotkey::VolumeUp, &WindowRun::VolumeUp},
        {Hotkey::VolumeDown, &WindowRun::VolumeDown},
    };
    for (const HotkeyAction& row : kHotkeyActions) {
      if (row.hotkey == hotkey) {
        (this->*row.action)();
      }
    }
  }

  // What changed since the last look: a new size, the panel (moved or changed), a new frame, an
  // uncovered window.
  void Draw() {
    if (resized_) {
      screen_.Resize();
      if (panel_.shown()) {
        ArrangePanel();
      }
    }
    if (panel_.shown()) {
      panel_.ShowChanges([&](const Picture& shown, const inspector::Arrangement& arrangement,
                             bool moved, std::span<const PixelBox> changed) {
        if (moved) {
          screen_.Place(&arrangement);
          placed_ = true;
        }
        screen_.ShowPanel(shown, changed);
      });
    }
    if (const auto frame = live_.link.TakeFresh()) {
      screen_.Show(frame->picture);
    } else if (resized_ || placed_) {
      screen_.Show(live_.link.Latest().picture);
    }
    // A new size was drawn whole above; an uncovered window needs all of it again, not just
    // what a new frame changed.
    if (exposed_ && !resized_) {
      screen_.ShowAgain();
    }
    screen_.Push();
    resized_ = false;
    exposed_ = false;
    placed_ = false;
  }

  // The audio device lost, or playing again.
  void SayNews() {
    if (live_.output) {
      for (const std::string& line : live_.output->TakeNews()) {
        Say(line);
      }
    }
  }

  void Retitle() {
    std::optional<int> volume = 100;
    if (live_.output) {
      volume = live_.output->volume();
    } else if (volume_asked_) {
      volume.reset();
    }
    SDL_SetWindowTitle(window_, Title(paused_, recording_audio_, capturing_vgm_, volume).c_str());
  }

  void ToggleFullScreen() {
    fullscreen_ = !fullscreen_;
    SDL_SetWindowFullscreen(window_, fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }

  void SaveShown() {
    const Picture shown_panel = panel_.shown() ? panel_.FileSnapshot() : Picture{};
    SaveScreenshot(ComposePicture(live_.link.Latest().screen.view()),
                   panel_.shown() ? &shown_panel : nullptr, plan_.scale);
  }

  void ToggleAudioRecording() {
    hotkey_recordings_.Toggle(OutputKind::Audio);
    recording_audio_ = !recording_audio_;
    Retitle();
  }

  void ToggleVgmCapture() {
    hotkey_recordings_.Toggle(OutputKind::Vgm);
    capturing_vgm_ = !capturing_vgm_;
    Retitle();
  }

  void TogglePause() {
    live_.link.TogglePause();
    paused_ = !paused_;
    Retitle();
  }

  // The device's volume only: the recordings keep the run's sound as it is. Without a device
  // the title says that there is none.
  void ChangeVolume(int step) {
    if (live_.output) {
      live_.output->SetVolume(std::clamp(live_.output->volume() + step, 0, 100));
    }
    volume_asked_ = true;
    Retitle();
  }
  void VolumeUp() { ChangeVolume(kVolumeStep); }
  void VolumeDown() { ChangeVolume(-kVolumeStep); }

  // The panel and the picture share the window by the inspector's arrangement, the picture no
  // smaller than least_picture_height_; in a window too small for that, both made smaller.
  void ArrangePanel() {
    const int width = screen_.width();
    const int height = screen_.height();
    const int least = least_picture_height_;
    panel_.Arrange([width, height, least](const inspector::PanelContents& in_use) {
      if (auto arrangement = inspector::Arrange(in_use, kNamings, width, height, least)) {
        return *arrangement;
      }
      return inspector::Squeeze(in_use, inspector::PanelNames::Pointed, width, height);
    });
  }

  // The window grows by the panel beside the picture, or below it, as far as the display has
  // room (moving left or up if it must), the picture keeping its scale or, where the display
  // has no room for that, the largest below it down to 640x480. Hidden, the window is as it
  // was, unless it fills the screen.
  void TogglePanel() {
    panel_.Toggle();
    placed_ = true;
    if (!panel_.shown()) {
      screen_.Place(nullptr);
      if (before_panel_ && !fullscreen_) {
        SDL_SetWindowSize(window_, before_panel_->w, before_panel_->h);
        SDL_SetWindowPosition(window_, before_panel_->x, before_panel_->y);
      }
      before_panel_.reset();
      return;
    }
    least_picture_height_ = std::min(screen_.picture_height(), kLeastPictureHeight);
    ArrangePanel();
    if (fullscreen_) {
      return;
    }
    SDL_Rect without_panel{};
    SDL_GetWindowPosition(window_, &without_panel.x, &without_panel.y);
    SDL_GetWindowSize(window_, &without_panel.w, &without_panel.h);
    SDL_Rect usable{0, 0, INT_MAX / 2, INT_MAX / 2};
    SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window_), &usable);
    const auto room = inspector::RoomForPanel(
        panel_.in_use(), kNamings, screen_.picture_height() / kCanvasUnitHeight,
        kLeastPictureHeight / kCanvasUnitHeight, usable.w, usable.h);
    if (!room) {
      return;  // the display has no room: the panel shares the window as it is
    }
    before_panel_ = without_panel;
    SDL_Rect grown{0, 0, room->width, room->height};
    grown.x =
        std::clamp(without_panel.x, usable.x, std::max(usable.x, usable.x + usable.w - grown.w));
    grown.y =
        std::clamp(without_panel.y, usable.y, std::max(usable.y, usable.y + usable.h - grown.h));
    SDL_SetWindowPosition(window_, grown.x, grown.y);
    SDL_SetWindowSize(window_, grown.w, grown.h);
  }

  const RunPlan& plan_;
  SDL_Window* window_;
  WindowScreen screen_;
  // The handlers stand before the first output is made and until the last is finished.
  PowerSwitchOnSignals signals_;
  LiveRun live_;
  HotkeyRecordings hotkey_recordings_;
  LivePanel panel_;
  std::atomic<bool> done_ = false;
  bool fullscreen_;
  bool paused_ = false;
  bool recording_audio_ = false;
  bool capturing_vgm_ = false;
  bool volume_asked_ = false;             // a volume hotkey was pressed
  std::optional<SDL_Rect> before_panel_;  // the window's place and size, if the panel grew it
  bool resized_ = false;
  bool exposed_ = false;
  int least_picture_height_ = kLeastPictureHeight;
  bool placed_ = false;      // the panel came, went or moved
  bool text_typed_ = false;  // the last key press types the text that follows it
};

}  // namespace

bool WindowAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    return false;
  }
  const bool opened = !StartVideo();
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return opened;
}

int RunWindow(const RunPlan& plan) {
  if (const auto error = StartVideo()) {
    Say("cannot open a window: " + *error);
    SDL_Quit();
    return kExitFailure;
  }
  // X11's own framebuffer (shared memory with the server), not SDL's emulation of it through a
  // renderer, which would send the whole window for every changed box.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  const int scale = plan.window_scale.value_or(kDefaultScale);
  SDL_Window* window = SDL_CreateWindow(
      kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * kCanvasUnitWidth,
      scale * kCanvasUnitHeight,
      SDL_WINDOW_RESIZABLE | (plan.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (window == nullptr) {
    Say(fmt::format("cannot open a window: {}", SDL_GetError()));
    SDL_Quit();
    return kExitFailure;
  }
  SetIcon(window);
  int status = kExitFailure;
  {
    WindowRun run(plan, window);
    status = run.Run();
  }
  SDL_DestroyWindow(window);
  // SDL's audio is not shut down under an opening of a device that never came back: the
  // process ends with it.
  if (SoundLibraryHeld()) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  } else {
    SDL_Quit();
  }
  return status;
}

}  // namespace host
