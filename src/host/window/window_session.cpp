#include "host/window/window_session.h"

#include <SDL.h>
#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>
#include <thread>

#include "host/inspector/panel.h"
#include "host/live/live_panel.h"
#include "host/live/live_run.h"
#include "host/picture/picture.h"
#include "host/picture/png_encoder.h"
#include "host/platform/file_sink.h"
#include "host/platform/signals.h"
#include "host/recorders/outputs.h"
#include "host/window/hotkey_recordings.h"
#include "host/window/sdl_keys.h"
#include "host/window/window_picture.h"
#include "machine/bios_keys.h"

namespace host {
namespace {

constexpr const char* kTitle = "fmnoise";
constexpr int kDefaultScale = 3;  // 960x720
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
  void Show(const Picture& picture) { Push({picture_.Show(picture)}); }
  // The inspector's panel beside the picture or not: everything is drawn again.
  void PlacePanel(bool beside) {
    picture_.PlacePanel(beside, inspector::kPanelWidth, inspector::kPanelHeight);
  }
  void ShowPanel(const Picture& panel, std::span<const PixelBox> changed) {
    Push(picture_.ShowPanel(panel, changed));
  }
  // The window was uncovered: what it showed, again.
  void ShowAgain() { Push({{0, 0, picture_.width(), picture_.height()}}); }

 private:
  void Push(const std::vector<PixelBox>& boxes) {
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
};

// Ctrl+F5: the picture shown now, on the file canvas (and the panel beside it when it is shown),
// to the next free name.
void SaveScreenshot(const Picture& picture, const Picture* panel, int scale) {
  const std::filesystem::path file =
      NextFreeName(OutputByOption("--screenshot")->extensions.front());
  const Picture canvas = ScaleToCanvas(picture, scale);
  const std::optional<std::string> png =
      EncodePng(panel != nullptr ? inspector::BesidePanel(canvas, *panel) : canvas);
  const std::unique_ptr<ByteSink> sink = OpenFileSink(file);
  if (png) {
    sink->Write(*png);
  }
  if (const auto error = png ? sink->Commit() : "the PNG encoder failed") {
    fmt::print(stderr, "fmnoise: cannot write {}: {}\n", file.string(), *error);
  }
}

}  // namespace

bool WindowAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((x11 == nullptr || *x11 == '\0') && (wayland == nullptr || *wayland == '\0')) {
    return false;
  }
  const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return opened;
}

int RunWindow(const RunPlan& plan) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fmt::print(stderr, "fmnoise: cannot open a window: {}\n", SDL_GetError());
    return kExitFailure;
  }
  // X11's own framebuffer (shared memory with the server), not SDL's emulation of it through a
  // renderer, which would send the whole window for every changed box.
  if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  LiveRun live(plan);
  Session& session = live.session;
  LiveLink& link = live.link;
  HotkeyRecordings hotkey_recordings(session, {{"--audio", "recording the sound to"},
                                               {"--vgm", "capturing the register writes to"}});

  const int scale = plan.window_scale.value_or(kDefaultScale);
  SDL_Window* window = SDL_CreateWindow(
      kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, scale * kCanvasUnitWidth,
      scale * kCanvasUnitHeight,
      SDL_WINDOW_RESIZABLE | (plan.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  if (window == nullptr) {
    fmt::print(stderr, "fmnoise: cannot open a window: {}\n", SDL_GetError());
    SDL_Quit();
    return kExitFailure;
  }
  WindowScreen screen(window);
  LivePanel panel(session, plan.rate);
  // The panel adds width: the window grows by it (as far as the display has room, moving left
  // if it must), and shrinks back to its width without it, unless it fills the screen.
  int width_without_panel = 0;
  const auto toggle_panel = [&](bool fullscreen) {
    panel.Toggle();
    screen.PlacePanel(panel.shown());
    if (fullscreen) {
      return;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (!panel.shown()) {
      SDL_SetWindowSize(window, width_without_panel, height);
      return;
    }
    width_without_panel = width;
    width += PanelColumnWidth(inspector::kPanelWidth, inspector::kPanelHeight, height);
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &usable) == 0) {
      width = std::min(width, usable.w);
      int x = 0;
      int y = 0;
      SDL_GetWindowPosition(window, &x, &y);
      if (x + width > usable.x + usable.w) {
        SDL_SetWindowPosition(window, std::max(usable.x, usable.x + usable.w - width), y);
      }
    }
    SDL_SetWindowSize(window, width, height);
  };

  link.OnFresh(WakeWindowThread);
  panel.OnFresh(WakeWindowThread);
  std::atomic<bool> done = false;
  int status = kExitOk;
  std::thread pc_thread([&] {
    status = session.Run();
    done = true;
    WakeWindowThread();
  });
  const auto switch_off = [&] {
    link.Stop();
    session.SwitchOff(kExitOk);
  };
  {
    PowerSwitchOnSignals power_switch(session);
    bool fullscreen = plan.fullscreen;
    bool resized = false;
    bool exposed = false;
    bool placed = false;  // the panel came or went
    while (!done) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, kLongestWaitMs)) {
        do {
          if (event.type == SDL_QUIT ||
              (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            switch_off();
          } else if (event.type == SDL_WINDOWEVENT) {
            resized |= event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED;
            exposed |= event.window.event == SDL_WINDOWEVENT_EXPOSED;
          } else if (event.type == SDL_KEYDOWN) {
            if (const auto hotkey = HotkeyFor(event.key)) {
              if (*hotkey == Hotkey::FullScreen) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
              } else if (*hotkey == Hotkey::Pause) {
                link.TogglePause();
              } else if (*hotkey == Hotkey::AudioRecording) {
                hotkey_recordings.Toggle("--audio");
              } else if (*hotkey == Hotkey::VgmCapture) {
                hotkey_recordings.Toggle("--vgm");
              } else if (*hotkey == Hotkey::Inspector) {
                toggle_panel(fullscreen);
                placed = true;
              } else {
                const Picture shown_panel = panel.shown() ? panel.Snapshot() : Picture{};
                SaveScreenshot(link.Latest().picture, panel.shown() ? &shown_panel : nullptr,
                               plan.scale);
              }
            } else if (const auto key = KeyForKeyDown(event.key)) {
              live.keyboard.Type(*key);
            }
          } else if (event.type == SDL_TEXTINPUT && !(SDL_GetModState() & KMOD_ALT)) {
            for (const char* c = event.text.text; *c != '\0'; ++c) {
              if (const auto key = machine::KeyForCharacter(*c)) {
                live.keyboard.Type(*key);
              }
            }
          }
        } while (SDL_PollEvent(&event));
      }
      if (resized) {
        screen.Resize();
      }
      if (const auto frame = link.TakeFresh()) {
        screen.Show(frame->picture);
      } else if (resized || placed) {
        screen.Show(link.Latest().picture);
      }
      if (panel.shown()) {
        panel.TakeChanges([&](const Picture& shown, std::span<const PixelBox> changed) {
          screen.ShowPanel(shown, changed);
        });
      }
      // A new size was drawn whole above; an uncovered window needs all of it again, not just
      // what a new frame changed.
      if (exposed && !resized) {
        screen.ShowAgain();
      }
      resized = false;
      exposed = false;
      placed = false;
    }
    pc_thread.join();
  }
  hotkey_recordings.Finish(session.pc().clock().now_ns());
  status = session.Finish(status);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

}  // namespace host
