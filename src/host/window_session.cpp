#include "host/window_session.h"

#include <SDL.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/hotkey_recordings.h"
#include "host/live_run.h"
#include "host/picture.h"
#include "host/png_writer.h"
#include "host/sdl_keys.h"
#include "host/signals.h"
#include "machine/bios_keys.h"

namespace host {
namespace {

constexpr const char* kTitle = "fmnoise";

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

int RunWindow(const WindowOptions& options) {
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    fmt::print(stderr, "fmnoise: cannot open a window: {}\n", SDL_GetError());
    return kExitFailure;
  }
  // The stream runs even without a device, for a Ctrl+F6 recording.
  LiveRun live(options.live, /*stream_always=*/true);
  Session& session = live.session;
  LiveLink& link = live.link;
  HotkeyRecordings hotkey_recordings(session.pc(), live.rate);
  session.pc().AddFrameObserver(hotkey_recordings);
  session.pc().AddFmWriteObserver(hotkey_recordings);
  session.recordings().audio_stream()->AddSink(hotkey_recordings);

  const int width = options.scale * kCanvasUnitWidth;
  const int height = options.scale * kCanvasUnitHeight;
  SDL_Window* window = SDL_CreateWindow(
      kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
      SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
  SDL_Renderer* renderer =
      window != nullptr ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
  if (renderer == nullptr) {
    fmt::print(stderr, "fmnoise: cannot open a window: {}\n", SDL_GetError());
    SDL_Quit();
    return kExitFailure;
  }
  // The picture fills a 4:3 area of the window, letterboxed whatever the window's shape.
  SDL_RenderSetLogicalSize(renderer, width, height);
  SDL_Texture* texture = nullptr;
  int texture_width = 0;
  int texture_height = 0;

  std::atomic<bool> done = false;
  int status = kExitOk;
  std::thread pc_thread([&] {
    status = session.Run();
    done = true;
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
  const auto switch_off = [&] {
    link.Stop();
    session.SwitchOff(kExitOk);
  };
  {
    PowerSwitchOnSignals power_switch(session);
    bool fullscreen = options.fullscreen;
    bool redraw = false;
    while (!done) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, 5)) {
        do {
          if (event.type == SDL_QUIT ||
              (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE)) {
            switch_off();
          } else if (event.type == SDL_WINDOWEVENT) {
            redraw = true;  // exposed, resized: the picture again
          } else if (event.type == SDL_KEYDOWN) {
            if (const auto hotkey = HotkeyFor(event.key)) {
              if (*hotkey == Hotkey::FullScreen) {
                fullscreen = !fullscreen;
                SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
              } else if (*hotkey == Hotkey::Pause) {
                link.TogglePause();
              } else if (*hotkey == Hotkey::AudioRecording) {
                hotkey_recordings.ToggleAudio();
              } else if (*hotkey == Hotkey::VgmCapture) {
                hotkey_recordings.ToggleVgm();
              } else {
                const auto file = NextFreeName("png");
                const Picture canvas =
                    ScaleToCanvas(link.Latest().picture, options.live.session.recordings.scale);
                if (const auto error = WritePng(canvas, file)) {
                  fmt::print(stderr, "fmnoise: cannot write {}: {}\n", file.string(), *error);
                }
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
      if (const auto frame = link.TakeFresh()) {
        const Picture* picture = &frame->picture;
        if (texture == nullptr || texture_width != picture->width ||
            texture_height != picture->height) {
          SDL_DestroyTexture(texture);
          texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                      picture->width, picture->height);
          texture_width = picture->width;
          texture_height = picture->height;
        }
        SDL_UpdateTexture(texture, nullptr, picture->rgb.data(), picture->width * 3);
        redraw = true;
      }
      // Only a new picture or the window's own events make a new presentation.
      if (redraw && texture != nullptr) {
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        redraw = false;
      }
    }
    pc_thread.join();
  }
  hotkey_recordings.Finish(session.pc().clock().now_ns());
  status = session.Finish(status);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return status;
}

}  // namespace host
